// Typing into a text field as a person types: keys pressed through the X server of the test's own
// display (XTest by xdotool) under a keyboard layout set with setxkbmap, read back from the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/messagePump.hpp"
#include "testing/tempDir.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/window.hpp"

// Last: libX11's names would meet the toolkit's.
#include "testing/freeKeys.hpp"

namespace {

using namespace vistral::ui;

bool haveTools() {
    return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                       "command -v setxkbmap >/dev/null 2>&1") == 0;
}

// Runs an X client to its end on the display this process uses; whether it succeeded.
bool runClient(const std::vector<std::string>& argv, const testsupport::TempDir& folder) {
    const auto outcome = testsupport::runToEnd({.argv = argv}, folder.path(), argv.front());
    EXPECT_EQ(outcome.exitCode, 0) << argv.front() << ": " << outcome.err;
    return outcome.exitCode == 0;
}

struct Typing {
    const char* layout;
    std::vector<std::string> xdotool;  // the arguments after "xdotool"
    std::string expected;
    const char* modifiers = "";  // XMODIFIERS: set where the desktop names an input method framework
    std::vector<std::string> bound = {};  // keysyms put on empty keys before typing
};

// The child half: one layout, one field with the focus, the keys, then Enter; the field's text
// once the Enter has arrived, on standard output after "field text", between brackets.
TEST(TypingChild, DISABLED_TypeIntoAField) {
    const char* layout = std::getenv("PELMOR_TEST_LAYOUT");
    const char* keys = std::getenv("PELMOR_TEST_KEYS");
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(keys, nullptr);
    // Without -noreset the server forgets the layout when setxkbmap, its only client, leaves.
    const testsupport::VirtualDisplay server({"-screen", "0", "640x480x24", "-noreset"});
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    testsupport::TempDir folder;
    ASSERT_TRUE(runClient({"setxkbmap", layout}, folder));
    ASSERT_TRUE(testsupport::bindKeysTheParentNamed());

    testsupport::ToolkitApplication app{"typing tests"};
    vistral::ui::Window window{Rect(0, 0, 400, 100), "typing"};
    auto* field = window.addChild(std::make_unique<TextField>(Rect(10, 10, 380, 30), ""));
    bool entered = false;
    window.keyInterceptor = [&](Key key, KeyModifier, const std::string&) {
        if (key == Key::Enter) entered = true;
        return false;
    };
    window.setVisible(true);
    testsupport::pump();
    field->setFocused(true);
    ASSERT_TRUE(runClient({"xdotool", "search", "--name", "^typing$", "windowfocus", "--sync"}, folder));
    // The keys come while the window waits for input, one after another as a person types them.
    std::vector<std::string> argv{"sh", "-c", "xdotool \"$@\" && xdotool key Return", "sh"};
    for (std::string rest = keys; !rest.empty();) {
        const auto end = rest.find('\n');
        argv.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    const pid_t typist = testsupport::spawn({.argv = argv});
    ASSERT_GT(typist, 0);
    testsupport::pumpUntil([&] { return entered; }, "the Enter typed after the keys");
    EXPECT_EQ(testsupport::exitCodeOf(typist, "xdotool"), 0);
    std::printf("field text: [%s]\n", field->text().c_str());
}

void PrintTo(const Typing& typing, std::ostream* out) {
    *out << typing.layout << " layout, " << typing.expected;
    if (*typing.modifiers != 0) *out << ", XMODIFIERS " << typing.modifiers;
}

class TypingTest : public ::testing::TestWithParam<Typing> {};

TEST_P(TypingTest, TheFieldHoldsWhatTheLayoutTypes) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool and setxkbmap";
    const Typing& typing = GetParam();
    std::string keys;
    for (const auto& word : typing.xdotool) keys += (keys.empty() ? "" : "\n") + word;
    std::vector<std::string> environment{std::string("PELMOR_TEST_LAYOUT=") + typing.layout, "PELMOR_TEST_KEYS=" + keys,
                                         "SDL_VIDEODRIVER=x11", std::string("XMODIFIERS=") + typing.modifiers};
    if (!typing.bound.empty()) environment.push_back(testsupport::boundKeysVariable(typing.bound));
    testsupport::TempDir folder;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(), "TypingChild.DISABLED_TypeIntoAField",
                                                 folder.path(), environment);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const std::string marker = "field text: [";
    const auto open = child.out.rfind(marker);
    const auto close = child.out.find("]\n", open);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << child.out;
    EXPECT_EQ(child.out.substr(open + marker.size(), close - open - marker.size()), typing.expected) << child.err;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TypingTest,
    ::testing::Values(
        // Letters a German keyboard has keys for.
        Typing{"de", {"key", "odiaeresis", "adiaeresis", "udiaeresis", "ssharp", "Odiaeresis", "a"}, "öäüßÖa"},
        // AltGr gives the braces and the at sign; the file-name pattern as a German user types it.
        Typing{"de",
               {"key", "ISO_Level3_Shift+7", "n", "a", "m", "e", "ISO_Level3_Shift+0", "minus", "g", "r", "udiaeresis",
                "ssharp", "e", "ISO_Level3_Shift+q"},
               "{name}-grüße@"},
        // A dead key and the letter after it make one letter.
        Typing{"de", {"key", "dead_acute", "e", "n"}, "én"},
        // A character the layout has no key for comes as text alone, one outside the Basic
        // Multilingual Plane too. Each is on a key of its own for the display's life, which xdotool
        // then types without a key of the moment.
        Typing{"us", {"type", "ñ"}, "ñ", "", {"ntilde"}},
        Typing{"us", {"type", "😀"}, "😀", "", {"U1F600"}},
        // AltGr's dead circumflex, then a letter.
        Typing{"de", {"key", "dead_circumflex", "a"}, "â"},
        // The letters of a French keyboard, whose digit row types letters and marks unshifted.
        Typing{"fr", {"key", "eacute", "egrave", "agrave", "ccedilla", "ugrave", "a"}, "éèàçùa"},
        // The same where the desktop names an input method framework and SDL keeps its own method.
        Typing{"de",
               {"key", "odiaeresis", "ISO_Level3_Shift+7", "n", "ISO_Level3_Shift+0", "dead_acute", "e"},
               "ö{n}é", "@im=none"}));

}  // namespace
