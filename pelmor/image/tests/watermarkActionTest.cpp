/*
 * Checks the watermark step from its parameters to the pixels it leaves. Most tests fill the
 * action's own defaults with a few changes, validate the map, build the action, run it on a plain
 * image and then count bright pixels or sample single ones. A few call the drawing functions
 * directly, where opacity is a fraction rather than a percentage. The rest look at what creation
 * refuses and at the error code, reason or log line it gives. libvips has to be started before the
 * first image is made, which the fixture does for its tests and the plain tests do for themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::pixelAt;
using test::solidImage;

// Starts from the default of each declared parameter, so a test names only what it changes and a
// new parameter needs no edit here. A name the action does not declare is added to the map, not
// refused.
ParamMap watermarkParams(ParamMap changes) {
    ParamMap params;
    for (const ParamMeta& param : WatermarkAction::actionMeta().params) {
        params[param.name] = param.defaultValue;
    }
    for (auto& [name, value] : changes) {
        params[name] = std::move(value);
    }
    return params;
}

// Expectations are used here because the fatal assertions return nothing and cannot stand in a
// function with a result. A failed creation therefore comes back as null.
std::unique_ptr<Action> createValid(const ParamMap& params) {
    EXPECT_FALSE(validateParams(WatermarkAction::actionMeta(), params));
    auto action = WatermarkAction::create(params);
    EXPECT_TRUE(action) << action.error().message();
    return action ? std::move(*action) : nullptr;
}

// Number of pixels whose first band is above the level.
double litPixels(const vips::VImage& image, double level = 100) {
    // A libvips comparison gives 255 where it holds and 0 elsewhere, so the average over 255 is
    // the lit share. With 100 lit pixels on 100 × 80 the average is 3.1875, the share 0.0125 and
    // the result 100.
    const vips::VImage lit = image.extract_band(0) > level;
    return lit.avg() / 255.0 * image.width() * image.height();
}

class Watermark : public ::testing::Test {
protected:
    // Runs afresh for each test. Pure red has its first band at 255, which is the band litPixels
    // looks at.
    void SetUp() override {
        ensureVipsStarted();
        redSquare = folder.path() / "red.png";
        solidImage(10, 10, {255, 0, 0}).write_to_file(redSquare.c_str());
    }

    testsupport::TempDir folder;
    std::filesystem::path redSquare;
};

struct Placement {
    const char* anchor;
    ParamValue offsetX, offsetY;
    const char* unit;
    int left, top;  // expected top-left corner of the 10 × 10 mark on a 100 × 80 image
};

// GoogleTest finds this by argument-dependent lookup and names a failing row with it. Without it
// the row could be shown as raw bytes.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.anchor << " " << c.unit << " -> " << c.left << "," << c.top; }

// Deriving from the fixture gives each row of the table its own folder and red square.
class WatermarkPlacement : public Watermark, public ::testing::WithParamInterface<Placement> {};

TEST_P(WatermarkPlacement, PutsTheMarkAtTheAnchorPlusTheOffset) {
    const Placement& c = GetParam();
    auto action = createValid(watermarkParams({{"kind", std::string("Image")},
                                               {"imageFile", redSquare.string()},
                                               {"imageScale", 12.5},  // 10 px is 12.5 % of 80 px: no resize
                                               {"opacity", 100.0},
                                               {"anchor", std::string(c.anchor)},
                                               {"offsetUnit", std::string(c.unit)},
                                               {"offsetX", c.offsetX},
                                               {"offsetY", c.offsetY}}));
    // Stops here when creation failed, as the pointer is null then and is used below.
    ASSERT_TRUE(action);
    vips::VImage image = solidImage(100, 80, {0, 0, 0});

    // The image is changed in place through the reference, and a result that tests false means
    // success.
    ASSERT_FALSE(action->perform(image));

    ASSERT_EQ(image.width(), 100);
    ASSERT_EQ(image.height(), 80);
    // Exactly 10 × 10 lit pixels mean that the mark was neither clipped nor resized. The two
    // opposite corners below then fix where it lies.
    EXPECT_EQ(litPixels(image), 100.0);
    EXPECT_GT(pixelAt(image, c.left, c.top)[0], 250);
    EXPECT_GT(pixelAt(image, c.left + 9, c.top + 9)[0], 250);
    // A mark at the left edge has no pixel beside it to look at. The check below is guarded
    // likewise: a mark at 70 ends at row 80, just outside the image.
    if (c.left > 0) {
        EXPECT_EQ(pixelAt(image, c.left - 1, c.top)[0], 0);
    }
    if (c.top + 10 < 80) {
        EXPECT_EQ(pixelAt(image, c.left, c.top + 10)[0], 0);
    }
}

// Centred marks start at (100 - 10) / 2 = 45 and (80 - 10) / 2 = 35. Offsets are added to that
// corner whatever the anchor, so negative ones move left and up: 90 - 7 = 83 and 70 - 2 = 68.
// Percentages are of the image's own width and height: 10 % of 100 moves 45 to 55, and -12.5 % of
// 80 moves 35 to 25. In the last row 12.4 % of 80 is 9.92, which rounds to 10.
INSTANTIATE_TEST_SUITE_P(
    Watermark, WatermarkPlacement,
    ::testing::Values(Placement{"TopLeft", 0, 0, "Pixels", 0, 0},
                      Placement{"TopCenter", 0, 0, "Pixels", 45, 0},
                      Placement{"TopRight", 0, 0, "Pixels", 90, 0},
                      Placement{"CenterLeft", 0, 0, "Pixels", 0, 35},
                      Placement{"Center", 0, 0, "Pixels", 45, 35},
                      Placement{"CenterRight", 0, 0, "Pixels", 90, 35},
                      Placement{"BottomLeft", 0, 0, "Pixels", 0, 70},
                      Placement{"BottomCenter", 0, 0, "Pixels", 45, 70},
                      Placement{"BottomRight", 0, 0, "Pixels", 90, 70},
                      Placement{"TopLeft", 5, 3, "Pixels", 5, 3},
                      Placement{"BottomRight", -7, -2, "Pixels", 83, 68},
                      Placement{"Center", 10.0, -12.5, "Percent", 55, 25},
                      Placement{"TopLeft", 20, 12.4, "Percent", 20, 10}));

// The default anchor puts the corner at 90, 70 and the offset moves it to 95, 75. Only 5 × 5
// pixels remain inside, and the canvas must not grow to hold the others.
TEST_F(Watermark, MarkPushedPastTheEdgeIsClipped) {
    auto action = createValid(watermarkParams({{"kind", std::string("Image")},
                                               {"imageFile", redSquare.string()},
                                               {"imageScale", 12.5},
                                               {"opacity", 100.0},
                                               {"offsetX", 5},
                                               {"offsetY", 5}}));
    vips::VImage image = solidImage(100, 80, {0, 0, 0});
    ASSERT_FALSE(action->perform(image));
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(litPixels(image), 25.0);
}

TEST_F(Watermark, PictureIsScaledToThePercentOfTheShorterSide) {
    const std::filesystem::path wide = folder.path() / "wide.png";
    solidImage(50, 20, {255, 0, 0}).write_to_file(wide.c_str());
    vips::VImage image = solidImage(400, 300, {0, 0, 0});
    // 20 % of 300 is 60, so the picture is scaled by 3 to 150 × 60.
    ASSERT_FALSE(watermarkImage(image, vips::VImage::new_from_file(wide.c_str()), Anchor::TopLeft, 0, 0, 20.0, 1.0));
    // The samples stay three pixels away from the edges at 150 and 60, since enlarging blurs the
    // border.
    EXPECT_GT(pixelAt(image, 147, 57)[0], 250);
    EXPECT_EQ(pixelAt(image, 153, 30)[0], 0);
    EXPECT_EQ(pixelAt(image, 75, 63)[0], 0);
}

// Over black the red band is 255 times the opacity. Half gives 127.5, so a tolerance of 1 accepts
// rounding either way, and zero is a valid setting that leaves the image black.
TEST_F(Watermark, OpacityScalesTheMark) {
    for (const auto& [opacity, expected] : {std::pair{100.0, 255.0}, std::pair{50.0, 127.0}, std::pair{0.0, 0.0}}) {
        auto action = createValid(watermarkParams({{"kind", std::string("Image")},
                                                   {"imageFile", redSquare.string()},
                                                   {"imageScale", 12.5},
                                                   {"opacity", opacity},
                                                   {"anchor", std::string("TopLeft")}}));
        vips::VImage image = solidImage(100, 80, {0, 0, 0});
        ASSERT_FALSE(action->perform(image));
        EXPECT_NEAR(pixelAt(image, 5, 5)[0], expected, 1.0) << opacity;
    }
}

TEST_F(Watermark, TextIsDrawnAsWrittenInWhite) {
    // An ampersand opens an entity in Pango markup, so this text draws only if it is not taken as
    // markup. The file also mixes both kinds of line end.
    const auto file = testsupport::writeFile(folder / "mark.txt", "Tom & Jerry\r\n\n");
    auto action = createValid(watermarkParams({{"textFile", file.string()}, {"opacity", 100.0}}));
    vips::VImage image = solidImage(300, 100, {0, 0, 0});

    ASSERT_FALSE(action->perform(image));

    EXPECT_GT(litPixels(image), 50.0);
    // The text sits in the bottom-right corner (the default anchor), the top-left stays dark.
    EXPECT_EQ(image.crop(0, 0, 100, 50).extract_band(0).max(), 0.0);
    // The count above read the red band. Blue must be bright too, which coloured text such as red
    // or yellow would fail.
    EXPECT_GT(image.crop(150, 50, 150, 50).extract_band(2).max(), 200.0);
}

TEST_F(Watermark, MarkupInTheTextIsNotObeyed) {
    // Draws on a new black image each time, so a count is the ink of that text alone.
    auto inked = [&](const std::string& text) {
        vips::VImage image = solidImage(400, 100, {0, 0, 0});
        EXPECT_FALSE(watermarkText(image, text, 24, Anchor::Center, 0, 0, 1.0));
        return litPixels(image);
    };
    // As markup "<b>x</b>" would be one bold letter; drawn literally it is eight characters.
    EXPECT_GT(inked("<b>x</b>"), 3 * inked("x"));
    // If the entity were decoded, both texts would draw the same and the counts would be equal.
    // Drawn literally, the first has four more characters.
    EXPECT_GT(inked("a < b &amp; c"), inked("a < b & c"));
}

TEST_F(Watermark, TextThatIsNotUtf8IsStillDrawn) {
    vips::VImage image = solidImage(300, 60, {0, 0, 0});
    // A lone E9 byte and the bytes FF and FE are not valid UTF-8. The space after E9 also ends the
    // hex escape in the literal.
    ASSERT_FALSE(watermarkText(image, "caf\xE9 \xFF\xFE", 20, Anchor::Center, 0, 0, 1.0));
    EXPECT_GT(litPixels(image), 50.0);
}

TEST_F(Watermark, GreyImageStaysGrey) {
    const auto file = testsupport::writeFile(folder / "mark.txt", "grey");
    auto action = createValid(watermarkParams({{"textFile", file.string()}}));
    // One band only: drawing white text must not turn the image into a colour one.
    vips::VImage image = solidImage(200, 80, {30}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W);
    ASSERT_FALSE(action->perform(image));
    EXPECT_EQ(image.interpretation(), VIPS_INTERPRETATION_B_W);
}

TEST_F(Watermark, BlankTextLeavesTheImageAlone) {
    // The second content holds spaces and tabs, so blank covers white space as well as empty
    // lines.
    for (const char* content : {"\n\r\n", "  \t\n  \n"}) {
        const auto file = testsupport::writeFile(folder / "blank.txt", content);
        auto action = createValid(watermarkParams({{"textFile", file.string()}}));
        vips::VImage image = solidImage(50, 50, {0, 0, 0});
        // Comparing the underlying pointer is stricter than comparing pixels, because a libvips
        // operation would put a new image in its place.
        const VipsImage* before = image.get_image();
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.get_image(), before);
    }
}

TEST_F(Watermark, CreateFailsForFilesThatCannotBeRead) {
    auto& log = test::LogCapture::instance();
    // Creation itself must fail here, so a bad file is reported before an image is processed.
    const std::string missing = (folder.path() / "none.txt").string();
    auto text = WatermarkAction::create(watermarkParams({{"textFile", missing}}));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), make_error_code(ErrorCode::ReadFileFailed));
    EXPECT_NE(log.text().find("WatermarkAction::create: failed to read text file " + missing), std::string::npos);

    // The extension promises a PNG, but the content is plain text.
    const auto notAnImage = testsupport::writeFile(folder / "fake.png", "not an image");
    auto image = WatermarkAction::create(
        watermarkParams({{"kind", std::string("Image")}, {"imageFile", notAnImage.string()}}));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), make_error_code(ErrorCode::LoadFailed));
    EXPECT_NE(log.text().find("WatermarkAction::create: failed to load image file " + notAnImage.string()),
              std::string::npos);
}

// The reason of a text file that cannot be opened names it, with the system's cause.
TEST_F(Watermark, ATextFileThatCannotBeReadIsNamedWithItsCause) {
    const std::string missing = (folder.path() / "none.txt").string();
    std::string reason;
    // This overload also hands back a reason for people to read, while the error code stays that
    // of the shorter one.
    auto made = WatermarkAction::create(watermarkParams({{"textFile", missing}}), reason);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), make_error_code(ErrorCode::ReadFileFailed));
    EXPECT_EQ(reason, "The text file \"" + missing + "\" cannot be read: No such file or directory");
}

// What a watermark's text file may be: a regular file of at most 64 KiB. Anything else is refused
// at once, never read on and on or waited for.
TEST_F(Watermark, TextFilesThatAreNoRegularFileOrTooLargeAreRefused) {
    auto& log = test::LogCapture::instance();
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    const std::filesystem::path fifo = folder / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.txt");
    // One byte over the bound. With the file of exactly the bound's length at the end, it fixes
    // the limit as inclusive.
    const auto oversized = testsupport::writeFile(folder / "big.txt", std::string(kWatermarkTextBytes + 1, 'a'));

    struct Case {
        std::filesystem::path file;
        ErrorCode error;
        const char* why;
    };
    for (const Case& c : {Case{"/dev/zero", ErrorCode::NotRegularFile, ": not a regular file"},
                          Case{fifo, ErrorCode::NotRegularFile, ": not a regular file"},
                          Case{folder / "folder.txt", ErrorCode::NotRegularFile, ": not a regular file"},
                          Case{oversized, ErrorCode::TextFileTooLarge, ": larger than 64 KiB"}}) {
        SCOPED_TRACE(c.file.string());
        auto made = WatermarkAction::create(watermarkParams({{"textFile", c.file.string()}}));
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), make_error_code(c.error));
        // The log is shared and keeps earlier lines, so the search includes this case's own path.
        EXPECT_NE(log.text().find("WatermarkAction::create: failed to read text file " + c.file.string() + c.why),
                  std::string::npos);
    }
    EXPECT_EQ(make_error_code(ErrorCode::NotRegularFile).message(), "Not a regular file");
    EXPECT_EQ(make_error_code(ErrorCode::TextFileTooLarge).message(), "Text file is larger than 64 KiB");

    // A file of the bound's length is taken.
    const auto largest = testsupport::writeFile(folder / "largest.txt", std::string(kWatermarkTextBytes, 'b'));
    EXPECT_TRUE(createValid(watermarkParams({{"textFile", largest.string()}})));
}

// The text (or image) file is required: the bare defaults are not a valid step.
TEST(WatermarkAction, DefaultsNeedAFileAndParamsRoundTrip) {
    ensureVipsStarted();
    EXPECT_EQ(validateParams(WatermarkAction::actionMeta(), watermarkParams({})),
              make_error_code(ErrorCode::RequiredParameterEmpty));

    testsupport::TempDir folder;
    const auto file = testsupport::writeFile(folder / "t.txt", "hi");
    // The whole map must come back equal, defaults included. An offset of 2.5 would not survive
    // being rounded to whole pixels.
    const ParamMap percent = watermarkParams({{"textFile", file.string()},
                                              {"offsetUnit", std::string("Percent")},
                                              {"offsetX", -10.0},
                                              {"offsetY", 2.5},
                                              {"anchor", std::string("TopCenter")}});
    EXPECT_EQ(createValid(percent)->params(), percent);
    const ParamMap pixels = watermarkParams({{"textFile", file.string()}, {"offsetX", -3}, {"offsetY", 4}});
    EXPECT_EQ(createValid(pixels)->params(), pixels);
}

}  // namespace
}  // namespace pelmor::image

namespace pelmor::image {
namespace {

TEST(WatermarkImage, SixteenBitPictureIsStampedAtItsOwnScale) {
    ensureVipsStarted();
    for (const auto& [bands, opacity, expected] :
         {std::tuple{3, 1.0, 255.0}, std::tuple{3, 0.5, 127.0}, std::tuple{4, 1.0, 255.0}, std::tuple{4, 0.5, 127.0}}) {
        // Full red and full alpha are 65535 at this depth, and must land on 255 in the 8-bit
        // image. As 12.5 % of 80 is 10, the picture is not resized.
        std::vector<double> red{65535, 0, 0};
        if (bands == 4) {
            red.push_back(65535);
        }
        const vips::VImage picture = test::solidImage(10, 10, red, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16);
        vips::VImage image = test::solidImage(100, 80, {0, 0, 0});
        ASSERT_FALSE(watermarkImage(image, picture, Anchor::TopLeft, 0, 0, 12.5, opacity));
        EXPECT_NEAR(test::pixelAt(image, 5, 5)[0], expected, 1.5) << bands << " bands, opacity " << opacity;
        // The image being stamped keeps its 8-bit format whatever the depth of the picture.
        EXPECT_EQ(image.format(), VIPS_FORMAT_UCHAR);
    }
}

}  // namespace
}  // namespace pelmor::image
