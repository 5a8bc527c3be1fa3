#pragma once

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class Window;

// A root widget drawn above its window's tree; its rectangle is in window coordinates.
class Popup : public Widget {
public:
    explicit Popup(Widget* anchor, const Rect& rect = {});
    ~Popup() override;

    // Takes the popup off its window's stack when it is open there; otherwise does nothing.
    virtual void close();

    Widget* anchor() const { return anchor_; }
    bool isOpen() const { return openIn_ != nullptr; }

protected:
    // Sets the rectangle and the absolute origin, which for a popup is its own top-left corner.
    void place(const Rect& rect);

private:
    friend class Window;

    Widget* anchor_;
    Window* openIn_ = nullptr;
};

}  // namespace vistral::ui
