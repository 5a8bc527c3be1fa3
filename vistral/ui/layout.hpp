#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vistral/ui/rect.hpp"

namespace vistral::ui {

class Widget;

// Places the visible children of the widget that owns it.
class Layout {
public:
    struct Padding {
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        std::int32_t left = 0;
    };

    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    virtual ~Layout();

    virtual void setWidget(Widget* owner) { owner_ = owner; }
    // Gives each listed child its geometry inside the area.
    virtual void apply(const Rect& area, Widget* const* children, std::size_t count) = 0;
    // Called for a child before it leaves the owner.
    virtual void removeWidget(Widget*) {}

    Widget* widget() const { return owner_; }
    // Scratch list refilled by the owner before each pass; its capacity is kept.
    std::vector<Widget*>& visibleChildren() { return visibleChildren_; }

protected:
    Widget* owner_ = nullptr;

public:
    Padding padding;

private:
    std::vector<Widget*> visibleChildren_;
};

}  // namespace vistral::ui
