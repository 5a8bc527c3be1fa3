/*
 * Toggles a flag on the button's own click and slides a progress value after it. setChecked()
 * changes the flag at once and starts the animation, whose updates store the progress and repaint.
 * Drawing is left to the style, which comes from the current theme when the caller gives none.
 */
#include "vistral/ui/controls/checkBox.hpp"

#include <chrono>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/checkBoxStyle.hpp"

namespace vistral::ui {

CheckBox::CheckBox(const Rect& rect, const std::string& text, std::shared_ptr<CheckBoxStyle> style)
    : Button(rect, text), style_(std::move(style)) {
    if (!style_)
        if (Theme* theme = currentTheme()) style_ = theme->checkBoxStyle();
    // Connected first, so the owners' click callbacks already read the new value.
    onClick().connect([this](ButtonClickEvent&) { setChecked(!isChecked()); });
}

CheckBox::~CheckBox() = default;

void CheckBox::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->checkBoxStyle();
}

void CheckBox::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(*this, &canvas, clip);
}

void CheckBox::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    // Starting from the progress now shown avoids a jump: unchecked at 0.4, it slides from 0.4
    // down to 0.
    checkAnimation_.from = checkProgress_;
    checkAnimation_.to = checked ? 1.0 : 0.0;
    checkAnimation_.duration = std::chrono::milliseconds(150);
    checkAnimation_.easing = Animation::Easing::EaseInOutCubic;
    checkAnimation_.easingFunction = nullptr;
    checkAnimation_.onUpdate = [this](double value) {
        checkProgress_ = static_cast<float>(value);
        update();
    };
    checkAnimation_.start();
}

}  // namespace vistral::ui
