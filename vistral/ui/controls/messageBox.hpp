#pragma once

#include <string>
#include <vector>

#include "vistral/ui/dialog.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

class PushButton;

// A modal box: the title in its caption, the message wrapped at the box's width less 60 px (a word
// wider than that is broken between its characters) and a centred row of buttons 50 px above the
// bottom edge. The message is set through the font fallback, as every text of the toolkit. It is
// 400 x 180 unless the message needs more room, and then grows to fit it within the screen's work
// area.
class MessageBox : public Dialog {
public:
    enum class Buttons : int { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3 };
    // The button pressed, as the dialog's result: closing the window counts as Cancel.
    enum class Answer : int { Cancel = 0, Ok = 1, Yes = 1, No = 2 };

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 180;
    // The width the message wraps at in the smallest box.
    static constexpr int kTextWidth = kWidth - 60;
    static const Font& messageFont();

    // Centred on the owner, or at (100, 100) without one; hidden until exec.
    MessageBox(Window* owner, const std::string& title, const std::string& message, Buttons buttons);
    ~MessageBox() override;

    // Each builds a box, runs it and returns the answer; they differ only in name.
    static Answer information(Window* parent, const std::string& title, const std::string& message, Buttons buttons);
    static Answer question(Window* parent, const std::string& title, const std::string& message, Buttons buttons);
    static Answer warning(Window* parent, const std::string& title, const std::string& message, Buttons buttons);

    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    const std::string& message() const { return message_; }
    const std::vector<PushButton*>& buttons() const { return buttons_; }
    // The message split into the lines it is drawn as.
    std::vector<std::string> wrappedLines() const;

private:
    void setupButtons(Buttons buttons);

    std::string message_;
    std::vector<PushButton*> buttons_;
};

}  // namespace vistral::ui
