/*
 * Checks the assets folder against what the front end needs from it: an SVG for each icon key, the
 * application icon and the licence texts. The keys come from a fixed list and from the catalogue
 * of actions, which the fixture refills with the built-in ones for each test and puts back
 * afterwards. Icons are rendered and judged by their pixels, whose top byte is alpha. The last
 * test blends them all into one RGB sheet and writes it out only on request.
 */
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/tests/testSupport.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "testing/colour.hpp"
#include "vistral/gfx/image.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = PELMOR_ASSETS_DIR;

// Icon files the front end names itself; the actions' icon keys come from the catalogue.
const std::vector<std::string> kNamedIcons{
    "plus", "close", "grip", "chevron-up", "chevron-down", "search", "bookmark", "trash-2",
    "sun",  "moon",  "play", "stop",       "folder",       "file",   "edit-2",   "copy",
};

class IconFiles : public ::testing::Test {
protected:
    // The registry is shared by the whole process, so its contents are set aside. The clear is
    // needed because a moved-from object may still hold something, and the key count below must
    // see the built-in actions alone.
    void SetUp() override {
        saved = std::move(image::actionRegistry());
        image::actionRegistry().clear();
        image::registerBuiltinActions();
    }
    void TearDown() override { image::actionRegistry() = std::move(saved); }

    // Keeps duplicates on purpose: the test below finds a key used twice by comparing this list's
    // size with that of a set.
    static std::vector<std::string> everyIconKey() {
        std::vector<std::string> keys = kNamedIcons;
        for (const auto& meta : image::listActions()) keys.push_back(meta.icon);
        return keys;
    }

    image::ActionRegistry saved;
};

// Pixels of the icon with some ink.
int inkedPixels(const vistral::ui::Image& icon) {
    int count = 0;
    // Counts pixels more than half opaque, so faint anti-aliased edges do not pass for a drawing.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) count += (icon.gfxImage()->pixel(x, y) >> 24) > 128;
    return count;
}

// Equal but for rounding where anti-aliased edges overlap.
bool nearColour(std::uint32_t a, std::uint32_t b) { return testsupport::near(a, b, 2, 2); }

TEST_F(IconFiles, EveryIconTheFrontEndNamesHasAFileThatTakesTheColour) {
    const auto keys = everyIconKey();
    // The 26 built-in actions are pinned here, so adding or removing one means changing this
    // number and the assets together.
    EXPECT_EQ(keys.size(), kNamedIcons.size() + 26);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "one file per key";
    for (const auto& key : keys) {
        const fs::path file = kAssets / (key + ".svg");
        ASSERT_TRUE(fs::is_regular_file(file)) << "no icon file for the key \"" << key << "\": " << file;
        const std::string text = testsupport::readFile(file);
        // In SVG, currentColor stands for the colour supplied from outside; a shape with a fixed
        // fill would ignore the one asked for.
        EXPECT_NE(text.find("currentColor"), std::string::npos) << key;
        // The grip is the one narrow icon, 16 by 24, and the sheet below asks for it in that
        // shape.
        EXPECT_NE(text.find(key == "grip" ? R"(viewBox="0 0 16 24")" : R"(viewBox="0 0 24 24")"), std::string::npos)
            << key;
        // A 16 by 16 icon comes back 32 pixels wide, which is why the pixel loops run to 32.
        const auto icon = loadSvgIcon(file, 16, 16, 0xFF2563EB);
        ASSERT_TRUE(icon.isValid()) << key;
        ASSERT_EQ(icon.width(), 32) << key;
        // Some ink, all of it in the given colour: nothing is drawn in a colour of its own.
        EXPECT_GT(inkedPixels(icon), 20) << key;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const auto pixel = icon.gfxImage()->pixel(x, y);
                // Partly covered edge pixels are skipped; only fully opaque ones have to match the
                // colour.
                if ((pixel >> 24) == 0xFF) {
                    ASSERT_TRUE(nearColour(pixel, 0xFF2563EB)) << key << " at " << x << "," << y << ": " << std::hex << pixel;
                }
            }
    }
}

TEST(AssetFiles, TheApplicationIconAndTheLicencesAreThere) {
    const auto logo = vistral::ui::Image::fromSvgFile((kAssets / "pelmor-icon.svg").string(), 64, 64);
    ASSERT_TRUE(logo.isValid());
    // A point near the middle of the top edge must be opaque, which an empty or much smaller
    // drawing would fail.
    EXPECT_EQ(logo.gfxImage()->pixel(32, 4) >> 24, 0xFFu);
    const std::string licences = testsupport::readFile(kAssets / "THIRD-PARTY-LICENSES.txt");
    for (const char* name : {"Inter", "JetBrains Mono", "SIL OPEN FONT LICENSE", "Apache License", "libvips", "SDL2",
                             "Cairo", "FreeType", "HarfBuzz", "fontconfig", "librsvg", "SQLite",
                             "Boost Software License", "spdlog", "fmt", "RE2", "libcurl", "OpenSSL", "libsodium",
                             "GLib", "GNU LESSER GENERAL PUBLIC LICENSE"})
        EXPECT_NE(licences.find(name), std::string::npos) << name;
}

// Every icon on one sheet, in a light and a dark row pair, written to the PNG file named by
// PELMOR_ICON_SHEET (when set) for a person to look at.
TEST_F(IconFiles, SheetOfEveryIconInLightAndDark) {
    const auto keys = everyIconKey();
    // With 16 named and 26 action icons, 42 keys fill three rows of 14 exactly. The application
    // icon makes 43, and (43 + 13) / 14 = 4 rows.
    constexpr int cell = 64, icon = 24, perRow = 14;
    // The application icon, drawn as it is, closes each half.
    const int rows = static_cast<int>((keys.size() + 1 + perRow - 1) / perRow);
    struct Mode {
        std::uint32_t ground, ink;
    };
    const Mode modes[] = {{0xFFFAFAF9, 0xFF44403C}, {0xFF1C1917, 0xFFC9C5C2}};
    const int width = perRow * cell, height = 2 * rows * cell;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // Paints each half in its ground colour. The shifts 16, 8 and 0 pick red, green and blue, so
    // 0xFFFAFAF9 is stored as FA, FA, F9 and its alpha is dropped.
    for (int m = 0; m < 2; ++m)
        for (int y = m * rows * cell; y < (m + 1) * rows * cell; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[static_cast<std::size_t>((y * width + x) * 3 + c)] =
                        static_cast<std::uint8_t>(modes[m].ground >> (16 - 8 * c));
    // Runs one past the last key on purpose: that extra index stands for the application icon. It
    // is requested at twice the size because loadSvgIcon doubles the size itself.
    for (int m = 0; m < 2; ++m)
        for (std::size_t i = 0; i <= keys.size(); ++i) {
            const auto image =
                i == keys.size()
                    ? vistral::ui::Image::fromSvgFile((kAssets / "pelmor-icon.svg").string(), 2 * icon, 2 * icon)
                    : loadSvgIcon(kAssets / (keys[i] + ".svg"), keys[i] == "grip" ? 16 : icon, icon, modes[m].ink);
            ASSERT_TRUE(image.isValid()) << i;
            // Centres the image in its cell: 48 pixels leave a margin of (64 - 48) / 2 = 8, and
            // the 32 wide grip gets 16.
            const int left = static_cast<int>(i % perRow) * cell + (cell - image.width()) / 2;
            const int top = (m * rows + static_cast<int>(i / perRow)) * cell + (cell - image.height()) / 2;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const auto pixel = image.gfxImage()->pixel(x, y);
                    const unsigned alpha = pixel >> 24;
                    auto* out = &rgb[static_cast<std::size_t>(((top + y) * width + left + x) * 3)];
                    // Blends the icon over the ground by its alpha; adding 127 rounds to the
                    // nearest value. Ink 68 at alpha 128 over 250 gives (8704 + 31750 + 127) / 255
                    // = 159, where plain division would give 158.
                    for (int c = 0; c < 3; ++c) {
                        const unsigned ink = (pixel >> (16 - 8 * c)) & 0xFF;
                        out[c] = static_cast<std::uint8_t>((ink * alpha + out[c] * (255 - alpha) + 127) / 255);
                    }
                }
        }
    // Without a file name the test ends here, having still loaded and drawn every icon.
    const char* sheet = std::getenv("PELMOR_ICON_SHEET");
    if (sheet == nullptr || *sheet == '\0') return;
    if (VIPS_INIT("iconSheet") != 0) FAIL() << "libvips did not start";
    // libvips does not copy this buffer, so rgb has to stay alive and unchanged until pngsave
    // returns.
    vips::VImage::new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR).pngsave(sheet);
}

}  // namespace
}  // namespace pelmor::casabel
