/*
 * Checks how a Shortcut becomes display text and which key presses it matches. Each of the two
 * tests fills a local table of rows and runs them through one loop. EXPECT_EQ lets the loop go on
 * after a failing row, so one run reports every wrong row. Rows do not depend on each other, and a
 * new rule needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "vistral/ui/menus/shortcut.hpp"

using namespace vistral::ui;

namespace {

constexpr KeyModifier None = KeyModifier::None;
constexpr KeyModifier Shift = KeyModifier::Shift;
constexpr KeyModifier Ctrl = KeyModifier::Ctrl;
constexpr KeyModifier Alt = KeyModifier::Alt;
constexpr KeyModifier Meta = KeyModifier::Meta;

struct TextCase {
    Shortcut shortcut;
    std::string expected;
};

TEST(Shortcut, DisplayText) {
    // The modifier order in the text is fixed: Meta | Shift | Alt | Ctrl on F5 still reads
    // Ctrl+Alt+Shift+Meta+F5. One ASCII letter is shown in upper case, while "é" and the
    // two-letter "ab" stay as given. Key::None gives an empty text even with Ctrl set, and NumLock
    // as a modifier adds no prefix.
    const TextCase cases[] = {
        {{}, ""},
        {{Key::None, Ctrl, ""}, ""},
        {{Key::Character, Ctrl, "o"}, "Ctrl+O"},
        {{Key::Character, Ctrl | Shift, "s"}, "Ctrl+Shift+S"},
        {{Key::Character, None, "1"}, "1"},
        {{Key::Character, Alt, "é"}, "Alt+é"},
        {{Key::Character, Ctrl, "ab"}, "Ctrl+ab"},
        {{Key::Character, Ctrl, ""}, "Ctrl+"},
        {{Key::F5, Meta | Shift | Alt | Ctrl, ""}, "Ctrl+Alt+Shift+Meta+F5"},
        {{Key::Escape, None, ""}, "Esc"},
        {{Key::PageUp, None, ""}, "Page Up"},
        {{Key::PageDown, Alt, ""}, "Alt+Page Down"},
        {{Key::Backspace, None, ""}, "Backspace"},
        {{Key::Delete, Ctrl, ""}, "Ctrl+Delete"},
        {{Key::F1, None, ""}, "F1"},
        {{Key::F12, None, ""}, "F12"},
        {{Key::Shift, Shift, ""}, "Shift+"},
        {{Key::NumLock, KeyModifier::NumLock, ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.toString(), c.expected) << "expected " << c.expected;
}

// The shortcut is the stored side; key, modifiers and text describe the press, in the order in
// which matches() takes them.
struct MatchCase {
    Shortcut shortcut;
    Key key;
    KeyModifier modifiers;
    std::string text;
    bool matches;
};

TEST(Shortcut, MatchingRules) {
    const Shortcut ctrlO{Key::Character, Ctrl, "o"};
    const Shortcut ctrlS{Key::Character, Ctrl, "s"};
    // Stored with a small "s" although a press with Shift delivers "S", so this one matches only
    // because ASCII case is ignored.
    const Shortcut ctrlShiftS{Key::Character, Ctrl | Shift, "s"};
    // Empty text accepts any character typed with exactly Ctrl, even a press that carries no text.
    const Shortcut anyCtrlCharacter{Key::Character, Ctrl, ""};
    const Shortcut f5{Key::F5, None, ""};
    const MatchCase cases[] = {
        {ctrlO, Key::Character, Ctrl, "o", true},
        {ctrlO, Key::Character, Ctrl, "O", true},
        {ctrlO, Key::Character, Ctrl | KeyModifier::CapsLock | KeyModifier::NumLock, "o", true},
        // Another character with the same modifiers is another shortcut.
        {ctrlO, Key::Character, Ctrl, "p", false},
        {ctrlO, Key::Character, Ctrl, "", false},
        {ctrlO, Key::Character, Ctrl, "oo", false},
        {ctrlO, Key::Character, Ctrl | Shift, "O", false},
        {ctrlO, Key::Character, Ctrl | Alt, "o", false},
        {ctrlO, Key::Character, None, "o", false},
        // The character key only: a named key with the same text is not the character.
        {ctrlO, Key::Enter, Ctrl, "o", false},
        {ctrlO, Key::None, Ctrl, "o", false},
        {ctrlS, Key::Character, Ctrl | Shift, "S", false},
        {ctrlShiftS, Key::Character, Ctrl | Shift, "S", true},
        {ctrlShiftS, Key::Character, Ctrl, "s", false},
        // Only ASCII letters compare without case.
        {Shortcut{Key::Character, Ctrl, "é"}, Key::Character, Ctrl, "É", false},
        {Shortcut{Key::Character, Ctrl, "é"}, Key::Character, Ctrl, "é", true},
        {anyCtrlCharacter, Key::Character, Ctrl, "x", true},
        {anyCtrlCharacter, Key::Character, Ctrl, "", true},
        {anyCtrlCharacter, Key::Character, Ctrl | Shift, "X", false},
        {anyCtrlCharacter, Key::F5, Ctrl, "", false},
        {f5, Key::F5, None, "", true},
        {f5, Key::F5, KeyModifier::CapsLock, "", true},
        {f5, Key::F5, Meta, "", false},
        {f5, Key::F6, None, "", false},
        {Shortcut{}, Key::None, None, "", false},
        {Shortcut{Key::None, Ctrl, ""}, Key::None, Ctrl, "", false},
    };
    // Counts from 0 in table order, so "row 3" in a failure message is the fourth entry, the one
    // with the text "p".
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortcut.matches(c.key, c.modifiers, c.text), c.matches)
            << "row " << row << ": " << c.shortcut.toString() << " against text '" << c.text << "'";
        ++row;
    }
}

}  // namespace
