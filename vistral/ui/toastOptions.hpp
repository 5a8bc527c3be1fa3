#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vistral/ui/image.hpp"

namespace vistral::ui {

// A button along a toast's bottom; clicking it runs the callback (may be empty) and dismisses the toast.
struct ToastAction {
    std::string label;
    std::function<void()> callback;
};

// What a toast shows. A duration of 0 or less keeps it until dismissed, without a countdown strip.
struct ToastOptions {
    std::string title;
    std::string message;
    Image icon;
    std::vector<ToastAction> actions;
    std::int64_t duration = 0;  // milliseconds
};

}  // namespace vistral::ui
