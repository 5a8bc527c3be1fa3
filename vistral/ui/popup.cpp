#include "vistral/ui/popup.hpp"

#include "vistral/ui/window.hpp"

namespace vistral::ui {

Popup::Popup(Widget* anchor, const Rect& rect) : Widget(rect), anchor_(anchor) {}

Popup::~Popup() { close(); }

void Popup::close() {
    if (Window* window = openIn_) {
        openIn_ = nullptr;
        window->removePopup(this);
    }
}

void Popup::place(const Rect& rect) {
    setGeometry(rect);
    setAbsoluteOrigin(rect.topLeft());
    updateChildOrigins(std::nullopt);
}

}  // namespace vistral::ui
