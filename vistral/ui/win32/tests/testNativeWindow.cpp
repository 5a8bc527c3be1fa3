#include <memory>

#include "vistral/ui/windowImpl.hpp"

namespace vistral::ui {
namespace {

// Windows in these tests need no native half beyond counting repaints.
class CountingImpl final : public Window::Impl {
public:
    using Impl::Impl;
    void setVisible(bool) override {}
    void destroy() override {}
    void setTitle(const std::string&) override {}
    void setGeometry(const Rect&) override {}
    void update(std::optional<Rect>) override { ++updates; }
    void setEnabled(bool enabled) override { this->enabled = enabled; }

    int updates = 0;
    bool enabled = true;
};

}  // namespace

std::unique_ptr<Window::Impl> Window::Impl::create(Window* window, const Rect& geometry, const std::string& title,
                                                   Callbacks&& callbacks) {
    return std::make_unique<CountingImpl>(window, geometry, title, std::move(callbacks));
}

}  // namespace vistral::ui
