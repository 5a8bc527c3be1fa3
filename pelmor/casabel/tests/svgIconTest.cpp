#include <unistd.h>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/testSupport.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/gfx/image.hpp"

namespace pelmor::casabel {
namespace {

using test::LogCapture;
using testsupport::TempDir;

struct RecolourCase {
    const char* what;
    std::string text;
    std::uint32_t color;
    std::string expected;
};

TEST(RecolourSvg, ReplacesEveryExactOccurrenceAndNothingElse) {
    const std::vector<RecolourCase> cases{
        {"lower-case hex of red, green, blue", R"(<path stroke="currentColor"/>)", 0xFFC2410C,
         R"(<path stroke="#c2410c"/>)"},
        {"alpha is ignored", R"(<path stroke="currentColor"/>)", 0x00C2410C, R"(<path stroke="#c2410c"/>)"},
        {"fill and stroke", R"(<rect fill="currentColor" stroke="currentColor"/>)", 0xFF0000FF,
         R"(<rect fill="#0000ff" stroke="#0000ff"/>)"},
        {"back to back", "currentColorcurrentColor", 0xFF010203, "#010203#010203"},
        {"other letter cases stay", R"(<path fill="currentcolor" stroke="CURRENTCOLOR"/>)", 0xFF123456,
         R"(<path fill="currentcolor" stroke="CURRENTCOLOR"/>)"},
        {"a cut word stays", "currentColo", 0xFF123456, "currentColo"},
        {"no word, no change", R"(<path fill="#000"/>)", 0xFFFFFFFF, R"(<path fill="#000"/>)"},
        {"empty text", "", 0xFFFFFFFF, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(recolourSvg(c.text, c.color), c.expected) << c.what;
}

class SvgIcons : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& text) {
        testsupport::writeFile(dir / name, text);
        return dir / name;
    }
    TempDir dir{"svg-icons"};
};

// A square filled and a frame stroked, both in the icon colour, over a transparent ground.
const std::string kFillAndStroke =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<rect x="8" y="8" width="8" height="8" fill="currentColor"/>)"
    R"(<rect x="2" y="2" width="20" height="20" fill="none" stroke="currentColor" stroke-width="2"/></svg>)";

TEST_F(SvgIcons, RendersAtTwiceTheSizeInTheGivenColour) {
    const auto file = write("box.svg", kFillAndStroke);
    const auto icon = loadSvgIcon(file, 16, 16, 0x80C2410C);
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.height(), 32);
    const auto& pixels = *icon.gfxImage();
    // Centre of the filled square, and a point on the frame's stroke (2 units = 4 pixels wide at x 2).
    EXPECT_EQ(pixels.pixel(16, 16), 0xFFC2410Cu);
    EXPECT_EQ(pixels.pixel(2, 16), 0xFFC2410Cu);
    // Between the frame and the square, and outside the frame: nothing.
    EXPECT_EQ(pixels.pixel(9, 16) >> 24, 0u);
    EXPECT_EQ(pixels.pixel(0, 0) >> 24, 0u);

    const auto wide = loadSvgIcon(file, 16, 24, 0xFF2563EB);
    ASSERT_TRUE(wide.isValid());
    EXPECT_EQ(wide.width(), 32);
    EXPECT_EQ(wide.height(), 48);
    EXPECT_EQ(wide.gfxImage()->pixel(16, 24), 0xFF2563EBu);
}

TEST_F(SvgIcons, EmptyForMissingBrokenOrSizelessIcons) {
    const auto good = write("good.svg", kFillAndStroke);
    EXPECT_FALSE(loadSvgIcon(dir / "missing.svg", 16, 16, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(write("text.svg", "not an svg at all"), 16, 16, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(write("empty.svg", ""), 16, 16, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(dir.path(), 16, 16, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(good, 0, 16, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(good, 16, -1, 0xFF000000).isValid());
    EXPECT_FALSE(loadSvgIcon(good, 0x40000000, 16, 0xFF000000).isValid());
    EXPECT_TRUE(loadSvgIcon(good, 1, 1, 0xFF000000).isValid());
}

// With no assets folder callers are left with a bare file name: it must not be read from the
// current folder, and the log says why icons are missing, once.
TEST_F(SvgIcons, ABareFileNameIsNotLookedUpInTheCurrentFolder) {
    write("plus.svg", kFillAndStroke);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    LogCapture log;
    const bool loaded = loadSvgIcon("plus.svg", 16, 16, 0xFF000000).isValid();
    const bool loadedAgain = loadSvgIcon("plus.svg", 16, 16, 0xFF000000).isValid();
    const bool absoluteLoaded = loadSvgIcon(dir / "plus.svg", 16, 16, 0xFF000000).isValid();
    std::filesystem::current_path(previous);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(loadedAgain);
    EXPECT_TRUE(absoluteLoaded);
    // Once per process: another test may have used up the line already, but never twice.
    EXPECT_LE(log.linesContaining("loadSvgIcon: no assets folder").size(), 1u);
}

TEST(SvgIconsOnce, TheMissingFolderIsLoggedAtWarningLevel) {
    // Runs alone under ctest, so the first relative path of the process is this one.
    LogCapture log;
    loadSvgIcon("close.svg", 16, 16, 0xFF000000);
    loadSvgIcon("grip.svg", 16, 16, 0xFF000000);
    const auto lines = log.linesContaining("loadSvgIcon: no assets folder, icons are left out: ");
    if (lines.empty()) GTEST_SKIP() << "another test of this process logged it first";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::hasLevel(lines[0], "warning")) << lines[0];
    EXPECT_NE(lines[0].find("close.svg"), std::string::npos);
}

}  // namespace
}  // namespace pelmor::casabel
