/*
 * Checks the Convert action on three levels: the output format and save options it reports, the
 * file a Job writes because of it, and what its perform does to the pixels. Two parameterised
 * suites carry the tables, one with a case per output format and one with a case per pixel layout
 * that has to lose its alpha. The single tests cover two Convert steps in a row, formats that must
 * leave the image alone, and validation.
 */
#include <future>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::pixelAt;
using test::solidImage;

// Fills in all four parameters whatever the format, so the cases can show that options foreign to
// a format are dropped.
ParamMap convertParams(const std::string& format, int quality = 85, bool lossless = false, int compression = 6) {
    return ParamMap{{"format", format}, {"quality", quality}, {"lossless", lossless}, {"pngCompression", compression}};
}

// The parameters given, then what must come out of them. An empty optional means that the format
// does not carry that option.
struct FormatCase {
    ParamMap params;
    ImageFormat format;
    std::optional<int> quality;
    bool lossless;
    std::optional<int> pngCompression;
    const char* extension;
    const char* loader;  // what libvips reads the written file back with
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the case in failure
// messages instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.extension; }

class OutputFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

TEST_P(OutputFormats, CarryOnlyTheirOwnSaveOptions) {
    const FormatCase& c = GetParam();
    ASSERT_FALSE(validateParams(ConvertAction::actionMeta(), c.params));
    auto action = ConvertAction::create(c.params);
    ASSERT_TRUE(action);

    const std::optional<OutputFormat> output = (*action)->outputFormat();

    ASSERT_TRUE(output);
    EXPECT_EQ(output->format, c.format);
    EXPECT_EQ(output->options.quality, c.quality);
    EXPECT_EQ(output->options.lossless, c.lossless);
    EXPECT_EQ(output->options.pngCompression, c.pngCompression);
    EXPECT_EQ(extensionFor(output->format), c.extension);
    // The action hands back the whole map, including the options its output format left out.
    EXPECT_EQ((*action)->params(), c.params);
}

// A job with the Convert step names every output after the format and writes it in that format.
TEST_P(OutputFormats, JobWritesTheFormatUnderItsExtension) {
    const FormatCase& c = GetParam();
    testsupport::TempDir folder;
    const std::filesystem::path input = folder.path() / "photo.png";
    // The alpha of 128 makes the band count at the end meaningful: four bands go in, and only JPEG
    // may come out with three.
    solidImage(16, 12, {200, 100, 50}).bandjoin_const({128.0}).write_to_file(input.c_str());
    std::vector<std::unique_ptr<Action>> actions;
    actions.push_back(std::move(*ConvertAction::create(c.params)));
    boost::asio::thread_pool pool(2);
    std::promise<JobSummary> done;
    std::vector<JobFileResult> results;

    Job job({input}, std::move(actions), folder.path() / "out", "{name}", ConflictPolicy::Skip, pool.get_executor());
    // No lock is needed around the results: there is a single input, and the vector is read only
    // after the summary has made the future ready.
    job.start([&](JobFileResult result) { results.push_back(std::move(result)); },
              [&](JobSummary summary) { done.set_value(summary); });
    ASSERT_EQ(done.get_future().get().succeeded, 1u);

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].output, folder.path() / "out" / (std::string("photo") + c.extension));
    auto written = loadImage(results[0].output);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->get_string("vips-loader"), std::string(c.loader));
    EXPECT_EQ(written->width(), 16);
    EXPECT_EQ(written->bands(), c.format == ImageFormat::JPEG ? 3 : 4);
}

// Several cases pass options that must not get through. PNG is given quality 85 and lossless true,
// yet expects no quality and lossless false, keeping just compression 9; TIFF expects none of its
// three.
INSTANTIATE_TEST_SUITE_P(
    Convert, OutputFormats,
    ::testing::Values(
        FormatCase{convertParams("JPEG", 70), ImageFormat::JPEG, 70, false, std::nullopt, ".jpg",
                   "jpegload_source"},
        FormatCase{convertParams("PNG", 85, true, 9), ImageFormat::PNG, std::nullopt, false, 9, ".png",
                   "pngload_source"},
        FormatCase{convertParams("WEBP", 85, true), ImageFormat::WEBP, 85, true, std::nullopt, ".webp",
                   "webpload_source"},
        FormatCase{convertParams("TIFF", 40, true, 3), ImageFormat::TIFF, std::nullopt, false, std::nullopt, ".tiff",
                   "tiffload_source"}));

// JPEG flattens where its step stands; the later Convert step decides the file.
TEST(ConvertAction, LaterStepDecidesTheFormatOfAFlattenedImage) {
    ensureVipsStarted();
    testsupport::TempDir folder;
    const std::filesystem::path input = folder.path() / "photo.png";
    solidImage(16, 12, {0, 0, 0, 0}).write_to_file(input.c_str());
    std::vector<std::unique_ptr<Action>> actions;
    actions.push_back(std::move(*ConvertAction::create(convertParams("JPEG"))));
    actions.push_back(std::move(*ConvertAction::create(convertParams("PNG", 85, false, 1))));
    boost::asio::thread_pool pool(1);
    std::promise<JobFileResult> done;

    // The output goes into the input's own folder, so the "-out" suffix keeps the PNG result from
    // meeting photo.png.
    Job job({input}, std::move(actions), folder.path(), "{name}-out", ConflictPolicy::Skip, pool.get_executor());
    job.start([&](JobFileResult result) { done.set_value(std::move(result)); }, [](JobSummary) {});
    const JobFileResult result = done.get_future().get();

    ASSERT_FALSE(result.error) << result.error.message();
    EXPECT_EQ(result.output, folder.path() / "photo-out.png");
    auto written = loadImage(result.output);
    ASSERT_TRUE(written);
    // The input was fully transparent black in four bands. The JPEG step laid it on white and
    // dropped the alpha, and the PNG step does not bring it back, hence three bands of 255.
    EXPECT_EQ(written->bands(), 3);
    EXPECT_EQ(pixelAt(*written, 0, 0), (std::vector<double>{255, 255, 255}));
}

// The image is made through a function, not stored, because the parameter values are built before
// SetUp has started libvips.
struct FlattenCase {
    const char* name;
    vips::VImage (*make)();
    std::vector<double> white;  // a fully transparent pixel after flattening
};

void PrintTo(const FlattenCase& c, std::ostream* os) { *os << c.name; }

class FlattenForJpeg : public ::testing::TestWithParam<FlattenCase> {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

TEST_P(FlattenForJpeg, TransparencyBecomesWhiteOnTheImagesOwnScale) {
    vips::VImage image = GetParam().make();
    auto action = ConvertAction::create(convertParams("JPEG"));
    ASSERT_TRUE(action);

    ASSERT_FALSE((*action)->perform(image));

    EXPECT_FALSE(image.has_alpha());
    EXPECT_EQ(pixelAt(image, 0, 0), GetParam().white);
}

// White is the top of each layout's own range: 255 for 8 bits, 65535 for 16 bits, and a single
// value for grey once its alpha is gone.
INSTANTIATE_TEST_SUITE_P(
    Convert, FlattenForJpeg,
    ::testing::Values(
        FlattenCase{"rgba8", [] { return solidImage(4, 4, {0, 0, 0, 0}); }, {255, 255, 255}},
        FlattenCase{"rgba16",
                    [] { return solidImage(4, 4, {0, 0, 0, 0}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16); },
                    {65535, 65535, 65535}},
        FlattenCase{"greyAlpha", [] { return solidImage(4, 4, {0, 0}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W); },
                    {255}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ConvertAction, OnlyJpegTouchesThePixels) {
    ensureVipsStarted();
    for (const char* format : {"PNG", "WEBP", "TIFF"}) {
        vips::VImage image = solidImage(4, 4, {10, 20, 30, 0});
        // Comparing the underlying image pointers is stricter than comparing pixels: any operation
        // applied to the image would have put a new one in its place. The alpha of 0 means that
        // flattening would be called for if the format were JPEG.
        const VipsImage* before = image.get_image();
        ASSERT_FALSE((*ConvertAction::create(convertParams(format)))->perform(image));
        EXPECT_EQ(image.get_image(), before) << format;
    }
    // An image without alpha must pass through the JPEG flattening itself untouched.
    vips::VImage opaque = solidImage(4, 4, {10, 20, 30});
    const VipsImage* before = opaque.get_image();
    ASSERT_FALSE(flattenForJpeg(opaque));
    EXPECT_EQ(opaque.get_image(), before);
}

TEST(ConvertAction, QualityIsValidatedWhileDisabled) {
    const ActionMeta meta = ConvertAction::actionMeta();
    EXPECT_FALSE(validateParams(meta, convertParams("PNG")));
    // PNG does not use quality, yet 0 is still refused: being disabled does not exempt a parameter
    // from its range.
    EXPECT_EQ(validateParams(meta, convertParams("PNG", 0)), make_error_code(ErrorCode::ParameterOutOfRange));
    EXPECT_EQ(validateParams(meta, convertParams("GIF")), make_error_code(ErrorCode::InvalidEnumValue));
    // The parameter is picked by position, so reordering the action's declared parameters changes
    // what these two lines check.
    EXPECT_FALSE(isParamEnabled(meta.params[1], convertParams("PNG")));
    EXPECT_TRUE(isParamEnabled(meta.params[1], convertParams("WEBP")));
}

}  // namespace
}  // namespace pelmor::image
