#pragma once

#include <cstdint>
#include <string>

#include "vistral/ui/controls/buttonState.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

// A clickable control: a left press and release on it, or Space while it has the focus, clicks.
// It draws nothing itself.
class Button : public Control {
public:
    using State = ButtonState;

    Button(const Rect& rect, const std::string& text);
    Button(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text)
        : Button(Rect(x, y, width, height), text) {}
    explicit Button(const std::string& text) : Button(Rect(), text) {}
    ~Button() override = default;

    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) override;
    void mouseEnterDefault(MouseEnterEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;

    Signal<ButtonClickEvent&>& onClick() { return onClick_; }
    // Normal when enabled, Disabled when not; repaints either way.
    void setEnabled(bool enabled);

    State state() const { return state_; }
    const std::string& text() const { return text_; }
    // Stores the text alone; the owner repaints.
    void setText(std::string text) { text_ = std::move(text); }

private:
    void setState(State state);
    // The last thing a handler does with the button: a callback may destroy it.
    void emitClick();

    std::string text_;
    State state_ = State::Normal;
    State stateBeforePress_ = State::Normal;
    bool pressed_ = false;
    Signal<ButtonClickEvent&> onClick_;
};

}  // namespace vistral::ui
