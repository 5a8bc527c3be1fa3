/*
 * Turns mouse, key and enabling calls into a visual state and click events. A left press records
 * the state before it; leaving with the press held restores that state, and a release clicks only
 * if the state is still Pressed. State changes go through setState(), which repaints.
 */
#include "vistral/ui/controls/button.hpp"

namespace vistral::ui {

Button::Button(const Rect& rect, const std::string& text) : Control(rect), text_(text) {}

void Button::setState(State state) {
    // An unchanged state draws the same: no repaint, which would join distant areas in one box.
    if (state == state_) return;
    state_ = state;
    update();
}

void Button::emitClick() {
    if (!onClick_.hasSlots()) return;
    ButtonClickEvent click(this);
    onClick_.emit(click);
}

void Button::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (event.button != MouseButton::Left || state_ == State::Disabled) return;
    stateBeforePress_ = state_;
    pressed_ = true;
    setState(State::Pressed);
    event.accept();
}

void Button::mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) {
    if (event.button != MouseButton::Left || !pressed_) return;
    pressed_ = false;
    event.accept();
    // Disabled while the press was held: the press ends without a click.
    if (state_ == State::Disabled) return;
    if (state_ == State::Pressed) {
        setState(State::Hovered);
        emitClick();
    } else {
        // The pointer left during the press, so there is no click, and a Hovered state restored by
        // the leave is reset.
        setState(State::Normal);
    }
}

void Button::mouseEnterDefault(MouseEnterEvent& event) {
    event.accept();
    if (state_ == State::Normal)
        setState(State::Hovered);
    else if (pressed_ && state_ != State::Pressed && state_ != State::Disabled)
        setState(State::Pressed);
}

void Button::mouseLeaveDefault(MouseLeaveEvent& event) {
    event.accept();
    if (state_ == State::Hovered && !pressed_)
        setState(State::Normal);
    else if (pressed_ && state_ == State::Pressed)
        setState(stateBeforePress_);
}

void Button::keyPressDefault(KeyPressEvent& event) {
    if (state_ == State::Disabled) return;
    // Space arrives as a character key whose text is exactly one blank; other keys stay
    // unaccepted.
    if (event.key != Key::Character || event.text != " ") return;
    event.accept();
    emitClick();
}

// Enabling a hovered or pressed button also puts it back to Normal.
void Button::setEnabled(bool enabled) { setState(enabled ? State::Normal : State::Disabled); }

}  // namespace vistral::ui
