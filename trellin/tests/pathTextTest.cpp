/*
 * Checks that a path becomes the expected UTF-8 bytes and that those bytes give back an equal
 * path, from empty text up to four-byte characters.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trellin/common/pathText.hpp"

namespace {

TEST(PathText, PathsTurnIntoUtf8TextAndBack) {
    struct Case {
        std::u8string path;
        std::string text;
    };
    // One literal is split after \x9F because a hex escape would swallow the e that follows.
    const std::vector<Case> cases = {
        {u8"", ""},
        {u8"/tmp/photos/a.jpg", "/tmp/photos/a.jpg"},
        {u8"Grüße/Ärger.png", "Gr\xC3\xBC\xC3\x9F" "e/\xC3\x84rger.png"},
        {u8"写真/夏.webp", "\xE5\x86\x99\xE7\x9C\x9F/\xE5\xA4\x8F.webp"},
        {u8"out/🌅 (1).tif", "out/\xF0\x9F\x8C\x85 (1).tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::filesystem::path path(c.path);
        EXPECT_EQ(trellin::pathToUtf8(path), c.text);
        EXPECT_EQ(trellin::pathFromUtf8(c.text), path);
        EXPECT_TRUE(trellin::pathFromUtf8(c.text).u8string() == c.path);
    }
}

}  // namespace
