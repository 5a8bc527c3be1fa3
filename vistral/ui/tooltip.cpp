/*
 * Sizes and paints a text panel through a TooltipStyle, taken from the current theme unless one is
 * passed in; without a style it keeps its size and paints nothing.
 */
#include "vistral/ui/tooltip.hpp"

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"

namespace vistral::ui {

Tooltip::Tooltip(Widget* anchor, std::string text, std::shared_ptr<TooltipStyle> style)
    : Popup(anchor, 0, 0), text_(std::move(text)), style_(resolveStyle(std::move(style))) {
    // The popup starts out 0 by 0, since its size can be measured only once text and style are
    // set.
    resize();
}

Tooltip::~Tooltip() = default;

std::shared_ptr<TooltipStyle> Tooltip::resolveStyle(std::shared_ptr<TooltipStyle> style) {
    if (style) return style;
    Theme* theme = currentTheme();
    return theme ? theme->tooltipStyle() : nullptr;
}

void Tooltip::resize() {
    if (style_) setRectOnly(Rect(rect().topLeft(), style_->sizeFor(text_)));
}

void Tooltip::paint(gfx::Canvas& canvas, const Rect&) {
    if (style_) style_->paint(&canvas, Rect(0, 0, width(), height()), text_);
}

void Tooltip::themeChanged() {
    // Replaces a style passed to the constructor as well; the text is then measured again.
    if (Theme* theme = currentTheme()) style_ = theme->tooltipStyle();
    resize();
}

}  // namespace vistral::ui
