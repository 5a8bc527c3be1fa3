// The platform factory lives alone in this file, so that a program that brings its own native
// halves (the toolkit's tests do) links without it.
#include "vistral/ui/win32/nativeWindow.hpp"

namespace vistral::ui {

std::unique_ptr<Window::Impl> Window::Impl::create(Window* window, const Rect& geometry, const std::string& title,
                                                   Callbacks&& callbacks) {
    return win32::createWindowImpl(window, geometry, title, std::move(callbacks));
}

}  // namespace vistral::ui
