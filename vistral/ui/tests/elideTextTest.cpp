/*
 * Checks that shortening a text in its middle keeps both ends, fits the given width and does not
 * cut through a UTF-8 sequence. Each result is split at the ellipsis, and the two parts are
 * compared with the original text and measured with the layout used for styled text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vistral/ui/styles/elideText.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

class ElideText : public vistral::ui::testing::WindowFixture {};

// A name loses its middle: what is left starts as the name starts and ends as it ends, fits the
// width and is cut only between code points.
TEST_F(ElideText, InTheMiddleKeepsTheStartAndTheEndOfAName) {
    const Font font("", 400, 0, 5, 14);
    const std::string name =
        "2024-07-05 Sommerurlaub in den Bergen mit Oma und Opa - Wanderung zum See am Morgen (bearbeitet, "
        "Endfassung) 05.jpg";
    const std::string ellipsis = "\u2026";
    const float whole = styleTextLayout(name, font).width;
    // The half unit of slack keeps rounding from forcing a cut; a text that fits comes back
    // unchanged.
    EXPECT_EQ(elideTextMiddle(name, font, whole + 0.5f), name);
    // One unit less than the full width is the narrowest miss and must already shorten the name.
    for (const float width : {340.0f, 600.0f, whole - 1}) {
        SCOPED_TRACE(width);
        const std::string cut = elideTextMiddle(name, font, width);
        const auto at = cut.find(ellipsis);
        ASSERT_NE(at, std::string::npos) << cut;
        const std::string head = cut.substr(0, at), tail = cut.substr(at + ellipsis.size());
        EXPECT_TRUE(name.starts_with(head)) << cut;
        EXPECT_TRUE(name.ends_with(tail)) << cut;
        EXPECT_LE(styleTextLayout(cut, font).width, width) << cut;
        // Both ends are kept, about equally wide.
        EXPECT_TRUE(head.starts_with("2024-07-05 Sommer")) << cut;
        EXPECT_TRUE(tail.ends_with(") 05.jpg")) << cut;
        EXPECT_LT(std::abs(styleTextLayout(head, font).width - styleTextLayout(tail, font).width), 20.0f) << cut;
    }
    // Letters of two and four bytes are never split.
    const std::string letters = "\xc3\xa4\xf0\x9f\x8c\x84\xc3\xb6\xc3\xbc\xf0\x9f\x8c\x84\xc3\x9f\xc3\xa4";
    // Starting at 0 covers widths too small for any letter: the ellipsis must be there even then,
    // so fitting is not checked in this loop.
    for (float width = 0; width < styleTextLayout(letters, font).width; width += 2) {
        const std::string cut = elideTextMiddle(letters, font, width);
        const auto at = cut.find(ellipsis);
        ASSERT_NE(at, std::string::npos) << width;
        EXPECT_TRUE(letters.starts_with(cut.substr(0, at))) << width;
        EXPECT_TRUE(letters.ends_with(cut.substr(at + ellipsis.size()))) << width;
        // Bytes after the ellipsis, counted back from the end. With 2 bytes kept at each end of
        // these 18, `cut` has 7 bytes and the tail starts at 18 - 2 = 16.
        const std::size_t tailStart = letters.size() - (cut.size() - at - ellipsis.size());
        EXPECT_NE(static_cast<unsigned char>(letters[tailStart < letters.size() ? tailStart : 0]) & 0xc0, 0x80) << width;
        // UTF-8 continuation bytes have 10 as their top bits. `at` is also the length of the head,
        // so this is the first byte dropped; index 0 stands in when the position is past the end.
        EXPECT_NE(static_cast<unsigned char>(letters[at < letters.size() ? at : 0]) & 0xc0, 0x80) << width;
    }
}

}  // namespace
