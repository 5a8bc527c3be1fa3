#pragma once

#include <memory>
#include <utility>

namespace trellin {

// The life of an object, or of one piece of work it started, as the tasks it sent to other threads
// see it: a task carries an observer and drops its result once the lifetime has ended. A lifetime
// ends when it is destroyed, moved from, ended or renewed; once ended it never comes back, so a
// renewed one leaves the tasks of its earlier life behind. The owner's thread alone ends it and
// checks its observers; observers may be copied and carried on any thread.
class Lifetime {
public:
    class Observer {
    public:
        // Observes no lifetime: expired from the start.
        Observer() = default;
        // Implicit, as a weak pointer is made from a shared one.
        Observer(const Lifetime& lifetime) : token_(lifetime.token_) {}

        bool expired() const { return token_.expired(); }

        // The callable, run with the arguments it is called with only while the lifetime lasts.
        template <class F>
        auto guard(F f) const {
            return [observer = *this, f = std::move(f)](auto&&... args) mutable {
                if (!observer.expired()) {
                    f(std::forward<decltype(args)>(args)...);
                }
            };
        }

    private:
        std::weak_ptr<const void> token_;
    };

    Lifetime() = default;
    ~Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    // The observers follow the lifetime to its new owner; the moved-from one has ended.
    Lifetime(Lifetime&&) noexcept = default;
    Lifetime& operator=(Lifetime&&) noexcept = default;

    bool ended() const { return !token_; }
    // Expires every observer made so far; none made afterwards lasts either, until renew().
    void end() { token_.reset(); }
    // Ends the current life and starts a new one: only observers made from now on see it.
    void renew() { token_ = std::make_shared<char>(); }

    template <class F>
    auto guard(F f) const {
        return Observer(*this).guard(std::move(f));
    }

private:
    std::shared_ptr<const void> token_ = std::make_shared<char>();
};

}  // namespace trellin
