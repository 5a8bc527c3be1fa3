#pragma once

#include <memory>
#include <string>

#include "vistral/ui/controls/button.hpp"
#include "vistral/ui/image.hpp"

namespace vistral::ui {

class PushButtonStyle;

// A button with an optional icon before its text, drawn by its style.
class PushButton : public Button {
public:
    // Without a style the current theme's push-button style is used.
    PushButton(const std::string& text, std::shared_ptr<PushButtonStyle> style)
        : PushButton(Rect(), text, std::move(style)) {}
    PushButton(const Rect& rect, const std::string& text, std::shared_ptr<PushButtonStyle> style);
    PushButton(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
               std::shared_ptr<PushButtonStyle> style)
        : PushButton(Rect(x, y, width, height), text, std::move(style)) {}
    ~PushButton() override;

    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    void setIcon(const Image& icon);
    void setStyle(std::shared_ptr<PushButtonStyle> style) { style_ = std::move(style); }
    const Image& icon() const { return icon_; }
    const std::shared_ptr<PushButtonStyle>& style() const { return style_; }

private:
    Image icon_;
    std::shared_ptr<PushButtonStyle> style_;
};

}  // namespace vistral::ui
