#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/fittedText.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {
namespace {

// In the monospaced font every letter, "…" included, is one advance wide: each case's width is
// that of the text it expects, and a letter short of the next longer one.
float widthOf(const std::string& text) { return vistral::ui::styleTextLayout(text, monoFont(11)).width + 0.5f; }

class FittedText : public ::testing::Test {
protected:
    test::TestApplication app;
};

TEST_F(FittedText, AListEndsAtItsLastWholeItemOrTheFirstOnesLastWholeLetter) {
    const std::vector<std::string> items = {"remove exif", "remove iptc", "remove xmp"};
    struct Case {
        std::string width;  // the text whose width is given
        std::string shown;
    };
    const Case cases[] = {
        {"remove exif, remove iptc, remove xmp", "remove exif, remove iptc, remove xmp"},
        {"remove exif, remove iptc, remove xm", "remove exif, remove iptc\u2026"},
        {"remove exif, remove iptc\u2026", "remove exif, remove iptc\u2026"},
        {"remove exif, remove ipt", "remove exif\u2026"},
        {"remove exif\u2026", "remove exif\u2026"},
        {"remove exif", "remove exi\u2026"},
        // No space left before the ellipsis.
        {"remove \u2026", "remove\u2026"},
        {"\u2026", "\u2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(fitItems(items, monoFont(11), widthOf(c.width)), c.shown) << c.width;
    // A comma inside the first item is not left hanging either.
    EXPECT_EQ(fitItems({"\u00a9 2024 Sommer, alle Rechte", "Anna"}, monoFont(11), widthOf("\u00a9 2024 Sommer, \u2026")),
              "\u00a9 2024 Sommer\u2026");
}

TEST_F(FittedText, APathLosesItsMiddleAndKeepsItsLastName) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/home/anna/Exports 2024/Familie/Sommer", "/home/anna/Exports 2024/Familie/Sommer"},
        {"/home/anna/Exports 2024/Familie/Sommer", "/home/an\u2026/Sommer"},
        {"/home/anna/Exports 2024/Familie/", "/home/\u2026/Familie/"},
        {"C:\\Users\\anna\\Exports 2024\\Familie", "C:\\Us\u2026\\Familie"},
        // The last name alone leaves no room: the path ends with the ellipsis.
        {"/home/anna/Sommerurlaub in den Bergen", "/home/anna/Som\u2026"},
        {"Sommerurlaub in den Bergen", "Sommerurlaub\u2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(fitPath(c.path, monoFont(11), widthOf(c.shown)), c.shown) << c.path;
}

}  // namespace
}  // namespace pelmor::casabel
