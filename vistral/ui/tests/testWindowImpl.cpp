#include "vistral/ui/tests/testWindowImpl.hpp"

namespace vistral::ui {

// The tests stand in for the platform backend.
std::unique_ptr<Window::Impl> Window::Impl::create(Window* window, const Rect& geometry, const std::string& title,
                                                   Callbacks&& callbacks) {
    return std::make_unique<testing::RecordingImpl>(window, geometry, title, std::move(callbacks));
}

}  // namespace vistral::ui
