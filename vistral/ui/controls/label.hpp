#pragma once

#include <memory>
#include <string>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class LabelStyle;

// One or more lines of text in its style's colour and font; takes no focus and no input.
class Label : public Widget {
public:
    // Without a style the current theme's label style is used.
    Label(const std::string& text, std::shared_ptr<LabelStyle> style) : Label(Rect(), text, std::move(style)) {}
    Label(const Rect& rect, const std::string& text, std::shared_ptr<LabelStyle> style);
    Label(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
          std::shared_ptr<LabelStyle> style)
        : Label(Rect(x, y, width, height), text, std::move(style)) {}
    ~Label() override;

    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    // Repaints only when the text changes; never relays out.
    void setText(std::string text);
    // Neither repaints nor relays out.
    void setStyle(std::shared_ptr<LabelStyle> style) { style_ = std::move(style); }
    const std::string& text() const { return text_; }
    const std::shared_ptr<LabelStyle>& style() const { return style_; }

private:
    std::string text_;
    std::shared_ptr<LabelStyle> style_;
};

}  // namespace vistral::ui
