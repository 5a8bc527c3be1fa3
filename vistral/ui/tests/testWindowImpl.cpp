#include "vistral/ui/tests/testWindowImpl.hpp"

namespace vistral::ui::testing {
namespace {

// The tests stand in for the platform's windows, from before the first test.
[[maybe_unused]] const bool recordingWindows = [] {
    Window::Impl::setFactory([](Window* window, const Rect& geometry, const std::string& title,
                                Window::Impl::Callbacks&& callbacks) -> std::unique_ptr<Window::Impl> {
        return std::make_unique<RecordingImpl>(window, geometry, title, std::move(callbacks));
    });
    return true;
}();

}  // namespace
}  // namespace vistral::ui::testing
