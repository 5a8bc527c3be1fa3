#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vistral/ui/dialog.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

class PushButton;

// A modal box: the title in its caption, the message wrapped at the box's width less 60 px (a word
// wider than that is broken between its characters) and a centred row of buttons 50 px above the
// bottom edge. The message is set through the font fallback, as every text of the toolkit. It is
// 400 x 180 unless the message needs more room, and then grows to fit it within its room: the work
// area of the owner's screen below the owner's menu bar. Centred on the owner; a grown box is kept
// inside its room, and centred on it when taller than the owner.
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

    // A list shown as the message: each entry is its parts in a row, those `shortened` (a name, a
    // path) losing their middle to "…" when wider than a line, the others whole and wrapped. The
    // box, wider in steps up to its room's width while entries are left out, shows as many whole
    // entries as its room has lines for, each ended by a line break, then `more(n)` for the n of
    // `count` it does not show, the entries never given included.
    struct ListPart {
        std::string text;
        bool shortened = false;
    };
    using ListEntry = std::vector<ListPart>;
    struct List {
        std::vector<ListEntry> entries;
        std::uint64_t count = 0;
        std::function<std::string(std::uint64_t)> more;
    };

    // At (100, 100) without an owner; hidden until exec.
    MessageBox(Window* owner, const std::string& title, const std::string& message, Buttons buttons);
    MessageBox(Window* owner, const std::string& title, const List& list, Buttons buttons);
    ~MessageBox() override;

    // Each builds a box, runs it and returns the answer; they differ only in name.
    static Answer information(Window* parent, const std::string& title, const std::string& message, Buttons buttons);
    static Answer question(Window* parent, const std::string& title, const std::string& message, Buttons buttons);
    static Answer warning(Window* parent, const std::string& title, const std::string& message, Buttons buttons);
    static Answer warning(Window* parent, const std::string& title, const List& list, Buttons buttons);

    void paint(gfx::Canvas& canvas, const Rect& clip) override;

    const std::string& message() const { return message_; }
    const std::vector<PushButton*>& buttons() const { return buttons_; }
    // The message split into the lines it is drawn as.
    std::vector<std::string> wrappedLines() const;
    // How many entries of its list the box shows; zero for a box made with a message.
    std::size_t shownEntries() const { return shownEntries_; }

private:
    struct Layout;
    MessageBox(Window* owner, const std::string& title, Layout layout, Buttons buttons);
    void setupButtons(Buttons buttons);

    std::string message_;
    std::size_t shownEntries_ = 0;
    std::vector<PushButton*> buttons_;
};

}  // namespace vistral::ui
