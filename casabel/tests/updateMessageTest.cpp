/*
 * Pins the exact text of the update offer and the byte limit on its release notes. Expected
 * strings are built from a literal heading, the notes and one shared block of answers, so a change
 * in wording or blank lines fails here. The last test checks the prefix function on its own, with
 * limits before, inside and after a multi-byte character.
 */
#include <gtest/gtest.h>

#include <string>

#include "casabel/updateMessage.hpp"

namespace {

using casabel::update::AppcastEntry;
using casabel::update::SemanticVersion;

AppcastEntry entry(const std::string& version, std::string notes) {
    AppcastEntry e;
    // The version text must parse: the optional is dereferenced without a check.
    e.version = *SemanticVersion::parse(version);
    e.releaseNotes = std::move(notes);
    return e;
}

const std::string kChoices =
    "Yes \u2014 install now (Tool will restart)\nNo \u2014 install when you quit Tool\nCancel \u2014 remind me later";

TEST(UpdateMessageTest, NamesTheVersionTheNotesAndTheThreeAnswers) {
    EXPECT_EQ(casabel::updateAvailableMessage("Tool", entry("2.1.0", "Fixes.")),
              "Tool 2.1.0 is available.\n\nFixes.\n\n" + kChoices);
    // Empty notes take their blank line with them, so the answers follow the heading directly.
    EXPECT_EQ(casabel::updateAvailableMessage("Tool", entry("2.1.0", "")), "Tool 2.1.0 is available.\n\n" + kChoices);
    EXPECT_EQ(casabel::updateAvailableMessage("Tool", entry("2.1.0-beta.2", "")),
              "Tool 2.1.0-beta.2 is available.\n\n" + kChoices);
}

TEST(UpdateMessageTest, LongNotesAreCutAtSixHundredBytesOnACharacterBoundary) {
    const std::string exact(600, 'a');
    const struct {
        std::string notes;
        std::string shown;
    } cases[] = {
        {exact, exact},
        {exact + "b", exact + "\u2026"},
        // A two-byte character across the cut goes whole to the far side.
        {std::string(599, 'a') + "\u00e9" + "z", std::string(599, 'a') + "\u2026"},
        // A four-byte one ending at byte 600 stays.
        {std::string(596, 'a') + "\U0001F600" + "z", std::string(596, 'a') + "\U0001F600\u2026"},
        {std::string(598, 'a') + "\U0001F600", std::string(598, 'a') + "\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.size());
        EXPECT_EQ(casabel::updateAvailableMessage("Tool", entry("2.1.0", c.notes)),
                  "Tool 2.1.0 is available.\n\n" + c.shown + "\n\n" + kChoices);
    }
}

TEST(UpdateMessageTest, Utf8PrefixNeverSplitsACharacter) {
    EXPECT_EQ(casabel::utf8Prefix("abc", 5), "abc");
    // The euro sign takes three bytes, here bytes 3 to 5. Limits 3 and 4 fall inside it and leave
    // "ab"; in the next text a limit of 5 just includes it.
    EXPECT_EQ(casabel::utf8Prefix("ab\u20ac", 3), "ab");
    EXPECT_EQ(casabel::utf8Prefix("ab\u20ac", 4), "ab");
    EXPECT_EQ(casabel::utf8Prefix("ab\u20acd", 5), "ab\u20ac");
    EXPECT_EQ(casabel::utf8Prefix("\u20ac", 0), "");
}

}  // namespace
