#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>

namespace trellin {

// An execution context for the UI thread. It does not know how that thread receives work: every
// task goes to the posting callback given at construction, which must be callable from any thread.
class UiExecutionContext : public boost::asio::execution_context {
public:
    using PostFunction = std::function<void(std::function<void()>)>;

    explicit UiExecutionContext(PostFunction post);
    ~UiExecutionContext();
    UiExecutionContext(const UiExecutionContext&) = delete;
    UiExecutionContext& operator=(const UiExecutionContext&) = delete;

    // Hands tasks to the context's posting callback; never runs one inside execute, not even on
    // the UI thread itself. Must not outlive its context.
    class Executor {
    public:
        explicit Executor(UiExecutionContext* context) noexcept : context_(context) {}

        bool operator==(const Executor& other) const noexcept { return context_ == other.context_; }
        bool operator!=(const Executor& other) const noexcept { return context_ != other.context_; }

        boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept {
            return *context_;
        }

        // Never blocking: the caller always hands over an owning task.
        static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept {
            return boost::asio::execution::blocking.never;
        }

        Executor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
        Executor prefer(boost::asio::execution::blocking_t::possibly_t) const noexcept { return *this; }
        Executor prefer(boost::asio::execution::outstanding_work_t::tracked_t) const noexcept { return *this; }
        Executor prefer(boost::asio::execution::outstanding_work_t::untracked_t) const noexcept { return *this; }
        Executor prefer(boost::asio::execution::relationship_t::fork_t) const noexcept { return *this; }
        Executor prefer(boost::asio::execution::relationship_t::continuation_t) const noexcept { return *this; }

        template <class Function>
        void execute(Function&& task) const {
            // std::function needs a copyable callable; the task itself is move-only. The cell runs
            // it at most once, however many copies of the wrapper exist.
            using Task = std::decay_t<Function>;
            auto cell = std::make_shared<std::optional<Task>>(std::forward<Function>(task));
            std::function<void()> wrapper = [cell] {
                if (!cell->has_value()) return;
                Task run = std::move(**cell);
                cell->reset();
                run();
            };
            if (!context_->post_) throw std::bad_function_call();
            context_->post_(std::move(wrapper));
        }

    private:
        UiExecutionContext* context_;
    };

private:
    PostFunction post_;
};

}  // namespace trellin
