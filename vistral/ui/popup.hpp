#pragma once

#include <cstdint>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class Window;

// A root widget drawn above its window's tree; its rectangle and its absolute origin are both in
// window coordinates and always name the same top-left corner.
class Popup : public Widget {
public:
    // Relative to the anchor's rectangle in window coordinates, except Centered, which centres the
    // popup in its window and needs no anchor.
    enum class Placement : std::int32_t { BelowLeft = 0, BelowRight = 1, Above = 2, LeftOf = 3, RightOf = 4, Centered = 5 };

    // The popup takes its window from the anchor; it is neither shown nor open until its window opens it.
    Popup(Widget* anchor, std::int32_t width, std::int32_t height);
    ~Popup() override;

    // Moves the popup to the placement, keeping its size; not clamped to the window.
    void reposition(Placement placement);
    // Takes the popup off its window's open list; subclasses add their own clean-up and call this.
    virtual void close();

    Widget* anchor() const { return anchor_; }
    // True while a close or the destructor would take the popup off its window.
    bool isAttached() const { return attached_; }

protected:
    // Moves the top-left corner to a window point, keeping the size; repaints nothing.
    void moveTopLeft(const Point& windowPoint);

private:
    friend class Window;

    Widget* anchor_;
    // The anchor's window, which detaches the popup as it goes, opened or not.
    Window* anchorWindow_ = nullptr;
    bool attached_ = false;
};

}  // namespace vistral::ui
