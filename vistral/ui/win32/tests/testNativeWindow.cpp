#include <memory>

#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/win32/tests/testNativeWindow.hpp"
#include "vistral/ui/windowImpl.hpp"

namespace vistral::ui {

std::vector<std::string>& testing::nativeLog() {
    static std::vector<std::string> log;
    return log;
}

bool& testing::realNativeWindows() {
    static bool real = false;
    return real;
}

namespace {

// Windows in these tests need no native half beyond a record of their repaints.
class CountingImpl final : public Window::Impl {
public:
    using Impl::Impl;
    void setVisible(bool) override {}
    void destroy() override {}
    void setTitle(const std::string&) override {}
    void setGeometry(const Rect&) override {}
    void update(std::optional<Rect>) override { testing::nativeLog().push_back("update " + title); }
    void setEnabled(bool on) override { enabled = on; }

    bool enabled = true;
};

// Installed from before the first test, in place of the platform's windows.
[[maybe_unused]] const bool countingWindows = [] {
    Window::Impl::setFactory([](Window* window, const Rect& geometry, const std::string& title,
                                Window::Impl::Callbacks&& callbacks) -> std::unique_ptr<Window::Impl> {
        if (testing::realNativeWindows()) return win32::createWindowImpl(window, geometry, title, std::move(callbacks));
        return std::make_unique<CountingImpl>(window, geometry, title, std::move(callbacks));
    });
    return true;
}();

}  // namespace

}  // namespace vistral::ui
