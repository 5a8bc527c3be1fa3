/*
 * Runs the metadata action on small solid images, saves them as JPEG and reads the EXIF fields
 * back from the saved file, so a check covers what reaches the disk and not just the header in
 * memory. The fixture starts libvips and gives savedAndRead its folder. Two readers turn libvips'
 * display text back into the value: a simple one that cuts at the first bracket, and one that uses
 * the stored length for texts with brackets of their own. A last test checks the parameter
 * descriptions without an image.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/editMetadataAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::solidImage;

std::string fieldText(const vips::VImage& image, const char* field) {
    if (image.get_typeof(field) == 0) {
        return {};
    }
    // libvips shows an EXIF field as "value (details)".
    const std::string text = image.get_string(field);
    // "Ada (Ada, ASCII, ...)" gives "Ada". The cut is at the first " (", so a value holding that
    // itself comes back short; "(c) 2026 Pelmor" is whole because no space precedes its bracket.
    return text.substr(0, text.find(" ("));
}

class EditMetadata : public ::testing::Test {
protected:
    void SetUp() override { ensureVipsStarted(); }

    vips::VImage savedAndRead(const vips::VImage& image) {
        // A file per call: an image read earlier may still be reading its own file lazily.
        const std::filesystem::path file = folder.path() / ("out" + std::to_string(++saved) + ".jpg");
        image.write_to_file(file.c_str());
        return *loadImage(file);
    }

    // A member, so it outlives the images a test body holds, which may still read from it lazily.
    testsupport::TempDir folder;
    int saved = 0;
};

TEST_F(EditMetadata, WritesTheThreeFieldsIntoTheSavedExif) {
    auto action = EditMetadataAction::create(ParamMap{{"copyright", std::string("(c) 2026 Pelmor")},
                                                      {"artist", std::string("Ada")},
                                                      {"description", std::string("A test card")}});
    ASSERT_TRUE(action);
    vips::VImage image = solidImage(8, 8, {1, 2, 3});

    // The error code converts to false on success; the edit is made on the image passed in.
    ASSERT_FALSE((*action)->perform(image));

    const vips::VImage written = savedAndRead(image);
    EXPECT_EQ(fieldText(written, "exif-ifd0-Copyright"), "(c) 2026 Pelmor");
    EXPECT_EQ(fieldText(written, "exif-ifd0-Artist"), "Ada");
    EXPECT_EQ(fieldText(written, "exif-ifd0-ImageDescription"), "A test card");
    EXPECT_EQ(image.get_typeof("xmp-data"), 0u);
}

TEST_F(EditMetadata, EmptyTextsClearWhatTheSourceCarried) {
    vips::VImage source = solidImage(8, 8, {1, 2, 3}).copy();
    source.set("exif-ifd0-Artist", "Old");
    source.set("exif-ifd0-Copyright", "Old");
    // After the round trip the fields come from a file's EXIF block, as a loaded photo's do. The
    // assertion below proves they got there; without it, the checks for absence could pass for
    // nothing.
    source = savedAndRead(source);
    ASSERT_EQ(fieldText(source, "exif-ifd0-Artist"), "Old");
    // Both handles share one libvips image, so an edit made in place would show in source too; the
    // check of source's Artist below rules that out.
    vips::VImage image = source;

    ASSERT_FALSE(editMetadata(image, "", "", ""));

    EXPECT_EQ(image.get_typeof("exif-ifd0-Artist"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd0-Copyright"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd0-ImageDescription"), 0u);
    EXPECT_EQ(fieldText(source, "exif-ifd0-Artist"), "Old");
    EXPECT_EQ(fieldText(savedAndRead(image), "exif-ifd0-Artist"), "");
}

// The text of an EXIF field of a saved file exactly as it is stored: libvips shows an ASCII field
// as "text (text, ASCII, n components, n bytes)", where n counts the closing zero.
std::string storedText(const vips::VImage& image, const char* field) {
    if (image.get_typeof(field) == 0) {
        return {};
    }
    const std::string shown = image.get_string(field);
    // The last match, as the text may hold ", ASCII, " itself. The 9 added below is the length of
    // that marker.
    const std::size_t details = shown.rfind(", ASCII, ");
    const std::size_t components = shown.find(' ', details + 9);
    if (details == std::string::npos || components == std::string::npos) {
        return "unreadable: " + shown;
    }
    // "Ada (Ada, ASCII, 4 components, 4 bytes)" gives 4 - 1 = 3, and " (" must then stand at index
    // 3. The count is in bytes, so "©" counts as two.
    const std::size_t length = std::stoul(shown.substr(details + 9, components - details - 9)) - 1;
    if (shown.size() < 2 * length + 2 || shown.compare(length, 2, " (") != 0) {
        return "unreadable: " + shown;
    }
    return shown.substr(0, length);
}

TEST_F(EditMetadata, TextsEndingInParenthesesReadBackAsTyped) {
    // Stored byte for byte, as UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Sunset (Lisbon, 2024)", "Sunset (Lisbon, 2024)"},
        {"A (B) C (D)", "A (B) C (D)"},
        {"(c) Jane (Studio)", "(c) Jane (Studio)"},
        {"Plain words", "Plain words"},
        {"Ends in (", "Ends in ("},
        {"Ends in )", "Ends in )"},
        {"x (y) z", "x (y) z"},
        {"()", "()"},
        {" (x)", " (x)"},
        {"© Jane (Studio)", "© Jane (Studio)"},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        vips::VImage image = solidImage(8, 8, {1, 2, 3});
        // One text goes into the three fields, so a mix-up between them is left to the first test,
        // which uses different texts.
        ASSERT_FALSE(editMetadata(image, typed, typed, typed));
        const vips::VImage written = savedAndRead(image);
        EXPECT_EQ(storedText(written, "exif-ifd0-Copyright"), stored);
        EXPECT_EQ(storedText(written, "exif-ifd0-Artist"), stored);
        EXPECT_EQ(storedText(written, "exif-ifd0-ImageDescription"), stored);
    }
}

TEST(EditMetadataAction, MetaAndParams) {
    const ActionMeta meta = EditMetadataAction::actionMeta();
    ASSERT_EQ(meta.params.size(), 3u);
    EXPECT_EQ(meta.params[1].name, "artist");
    EXPECT_EQ(meta.params[1].label, std::optional<std::string>("Author"));
    const ParamMap params{{"copyright", std::string("c")}, {"artist", std::string("a")}, {"description", std::string("d")}};
    EXPECT_EQ((*EditMetadataAction::create(params))->params(), params);
}

}  // namespace
}  // namespace pelmor::image
