#pragma once

#include <memory>
#include <string>

#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class TooltipStyle;

// The small text panel a window's tooltip controller paints next to the pointer; it is never
// opened as one of the window's popups and takes no input.
class Tooltip : public Popup {
public:
    Tooltip(Widget* anchor, std::string text, std::shared_ptr<TooltipStyle> style);
    ~Tooltip() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void themeChanged() override;
    // Moves the top-left corner to a window point, keeping the size.
    void move(const Point& windowPoint) { moveTopLeft(windowPoint); }

    const std::string& text() const { return text_; }
    const std::shared_ptr<TooltipStyle>& style() const { return style_; }

private:
    static std::shared_ptr<TooltipStyle> resolveStyle(std::shared_ptr<TooltipStyle> style);
    void resize();

    std::string text_;
    std::shared_ptr<TooltipStyle> style_;
};

}  // namespace vistral::ui
