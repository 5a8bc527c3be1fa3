#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vistral/ui/animation.hpp"
#include "vistral/ui/controls/button.hpp"

namespace vistral::ui {

class CheckBoxStyle;

// A button that toggles a checked flag on every click. The check progress follows the flag in
// 150 ms so a switch look can slide; the plain box look ignores it.
class CheckBox : public Button {
public:
    // Without a style the current theme's check-box style is used.
    CheckBox(const std::string& text, std::shared_ptr<CheckBoxStyle> style) : CheckBox(Rect(), text, std::move(style)) {}
    CheckBox(const Rect& rect, const std::string& text, std::shared_ptr<CheckBoxStyle> style);
    CheckBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
             std::shared_ptr<CheckBoxStyle> style)
        : CheckBox(Rect(x, y, width, height), text, std::move(style)) {}
    ~CheckBox() override;

    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    // Emits nothing; a change restarts the slide from the current progress.
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    float checkProgress() const { return checkProgress_; }
    const std::shared_ptr<CheckBoxStyle>& style() const { return style_; }
    // An owner's own look, kept until the next theme change; repaints.
    void setStyle(std::shared_ptr<CheckBoxStyle> style) {
        style_ = std::move(style);
        update();
    }

private:
    bool checked_ = false;
    float checkProgress_ = 0;
    Animation checkAnimation_;
    std::shared_ptr<CheckBoxStyle> style_;
};

}  // namespace vistral::ui
