#pragma once

// The controller's observable signals. They are the toolkit's signals wherever the toolkit is
// part of the build; a minimal observer list with the same connect/emit use stands in otherwise.
#if __has_include("vistral/ui/signal.hpp")
#include "vistral/ui/signal.hpp"

namespace casabel::update {
template <class... Args>
using UpdateSignal = vistral::ui::Signal<Args...>;
}  // namespace casabel::update
#else
#include <functional>
#include <deque>

namespace casabel::update {

template <class... Args>
class UpdateSignal {
public:
    template <class F>
    void connect(F&& callable) {
        slots_.emplace_back(std::forward<F>(callable));
    }
    void emit(Args... args) {
        const std::size_t n = slots_.size();  // slots connected while emitting wait for the next emit
        for (std::size_t i = 0; i < n; ++i) slots_[i](args...);
    }

private:
    std::deque<std::function<void(Args...)>> slots_;  // stable while a slot connects another
};

}  // namespace casabel::update
#endif
