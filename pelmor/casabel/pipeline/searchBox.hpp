#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "vistral/ui/image.hpp"
#include "vistral/ui/key.hpp"
#include "vistral/ui/keyModifier.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/timer.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class Spinner;
class TextField;
}  // namespace vistral::ui

namespace pelmor::casabel {

// The filter field of a list: a rounded box with a magnifier, a borderless text field and room for
// a busy spinner. Typing ends in one query after the debounce interval, never synchronously; Up,
// Down, Enter and Escape become signals of their own and never reach the field.
class SearchBox : public vistral::ui::Widget {
public:
    SearchBox(const std::filesystem::path& assetsDir, std::int32_t preferredHeight,
              std::chrono::milliseconds debounce);
    ~SearchBox() override;

    vistral::ui::Size sizeHint() const override { return {0, preferredHeight_}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
    // A click on the icon, the padding or the placeholder starts typing.
    void mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) override;

    void focus();
    // Dispatches a key press to the inner field (bubbling up from it); whether it was accepted.
    bool forwardKey(vistral::ui::Key key, vistral::ui::KeyModifier modifiers, const std::string& text);
    const std::string& text() const;
    void setBusy(bool busy);

    vistral::ui::TextField* field() const { return field_; }
    vistral::ui::Spinner* spinner() const { return spinner_; }
    vistral::ui::Timer& debounceTimer() { return timer_; }

    vistral::ui::Signal<const std::string&>& queryChanged() { return queryChanged_; }
    vistral::ui::Signal<>& upPressed() { return upPressed_; }
    vistral::ui::Signal<>& downPressed() { return downPressed_; }
    vistral::ui::Signal<>& enterPressed() { return enterPressed_; }
    vistral::ui::Signal<>& escapePressed() { return escapePressed_; }

private:
    void layoutChildren();

    std::int32_t preferredHeight_;
    vistral::ui::Image icon_;
    vistral::ui::TextField* field_ = nullptr;
    vistral::ui::Spinner* spinner_ = nullptr;
    std::chrono::milliseconds debounce_;
    vistral::ui::Timer timer_;
    vistral::ui::Signal<const std::string&> queryChanged_;
    vistral::ui::Signal<> upPressed_;
    vistral::ui::Signal<> downPressed_;
    vistral::ui::Signal<> enterPressed_;
    vistral::ui::Signal<> escapePressed_;
};

}  // namespace pelmor::casabel
