/*
 * Checks the built-in actions as a user of the registry meets them: how they are listed, whether
 * they can be created from a name and a parameter map, and what they do to real image files. The
 * fixture gives each test a freshly filled registry, a temporary folder and a text file for
 * watermarks. One table of expected entries drives the listing and creation tests and supplies the
 * count that the long job must reach. The last two tests go from parameter maps to actions to a
 * written file, first through a Job on a thread pool, then by calling perform directly on a
 * sequentially opened image.
 */
#include <future>
#include <mutex>
#include <set>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

struct Entry {
    const char* name;
    const char* icon;
    const char* category;
    const char* description;
};

// Order matters here: the listing test compares by index, so an action registered in another
// position fails even when its texts are right. A new built-in action needs a row here and a step
// in the job test's pipeline, because both are held to this table's size.
const std::vector<Entry> kCatalogue{
    {"Resize", "resize", "Transform", "fit, fill or stretch to bounds"},
    {"Crop", "crop", "Transform", "cut out a region of the image"},
    {"Auto-Crop", "autoCrop", "Transform", "trim uniform-color borders"},
    {"Canvas", "canvas", "Transform", "pad or trim to an exact canvas size"},
    {"Add Border", "border", "Transform", "frame the image in a solid color"},
    {"Rotate", "rotate-cw", "Transform", "turn the image clockwise"},
    {"Flip", "flip", "Transform", "mirror the image horizontally or vertically"},
    {"Auto-orient", "autoOrient", "Transform", "rotate upright per the camera's EXIF orientation"},
    {"Gaussian Blur", "blur", "Enhance", "soften the image with a Gaussian blur"},
    {"Sharpen", "sharpen", "Enhance", "enhance edges and fine detail"},
    {"Noise Reduction", "noiseReduction", "Enhance", "remove speckle with a median filter"},
    {"Grayscale", "grayscale", "Adjust", "convert to shades of gray"},
    {"Brightness & Contrast", "contrast", "Adjust", "lighten, darken or adjust tonal contrast"},
    {"Hue, Saturation & Lightness", "hueSaturation", "Adjust", "shift hue and adjust saturation or lightness"},
    {"Gamma", "gamma", "Adjust", "lighten or darken midtones only"},
    {"Auto Levels", "autoLevels", "Adjust", "stretch tones to the full range"},
    {"Equalize", "equalize", "Adjust", "spread tones evenly across the histogram"},
    {"Invert", "invert", "Adjust", "produce the photographic negative"},
    {"Threshold", "threshold", "Adjust", "split into pure black and white"},
    {"Posterize", "posterize", "Adjust", "reduce each channel to a few flat tones"},
    {"Sepia", "sepia", "Adjust", "warm the image to an aged brown tone"},
    {"Convert", "convert", "Convert & clean", "change the output file format"},
    {"Watermark", "watermark", "Overlay", "stamp text or an image onto the image"},
    {"Strip Metadata", "stripMetadata", "Metadata", "remove embedded EXIF, IPTC and XMP metadata"},
    {"Edit Metadata", "editMetadata", "Metadata", "set copyright, author and description"},
    {"Set Resolution", "resolution", "Metadata", "record a print resolution (DPI)"},
};

// Starts from the declared default of each parameter and lays the changes on top, so a test spells
// out only what it cares about. With width and height set to 64, Resize keeps its defaults for the
// rest. The name must already be registered, since the lookup's result is used without a check;
// call this only after SetUp has filled the registry.
ParamMap defaultsOf(std::string_view name, ParamMap changes = {}) {
    ParamMap params;
    for (const ParamMeta& param : findAction(name)->meta.params) {
        params[param.name] = param.defaultValue;
    }
    // The changes were taken by value, so their values can be moved out without touching the
    // caller's map.
    for (auto& [key, value] : changes) {
        params[key] = std::move(value);
    }
    return params;
}

class Catalogue : public ::testing::Test {
protected:
    // The registry is process-wide and other tests register their own actions: start each test
    // from an empty one and give the others theirs back afterwards.
    void SetUp() override {
        ensureVipsStarted();
        // A moved-from container is valid but its contents are unspecified, so the clear that
        // follows is what guarantees an empty registry.
        saved = std::move(actionRegistry());
        actionRegistry().clear();
        registerBuiltinActions();
        // The sign © takes two bytes in UTF-8, and the ampersand and angle brackets have a meaning
        // in markup, so the text watermarks are tried with more than plain letters.
        markText = testsupport::writeFile(folder / "mark.txt", "© Pelmor & friends <draft>\n");
    }

    // GoogleTest runs this after a failed ASSERT in the test body too, so the other tests get
    // their actions back either way.
    void TearDown() override { actionRegistry() = std::move(saved); }

    ActionRegistry saved;
    testsupport::TempDir folder;
    std::filesystem::path markText;
};

TEST_F(Catalogue, ListsTheTwentySixActionsInOrderAndStaysSoWhenRegisteredAgain) {
    // The first round checks the fresh registry and then registers everything again; the second
    // checks that nothing was doubled or moved. If registration simply appended, the second round
    // would see 52 entries instead of 26.
    for (int round = 0; round < 2; ++round) {
        const std::vector<ActionMeta> metas = listActions();
        // This has to be fatal, because the loop below indexes the table with positions taken from
        // the listing.
        ASSERT_EQ(metas.size(), kCatalogue.size());
        for (std::size_t i = 0; i < metas.size(); ++i) {
            EXPECT_EQ(metas[i].name, kCatalogue[i].name) << i;
            EXPECT_EQ(metas[i].icon, kCatalogue[i].icon) << metas[i].name;
            EXPECT_EQ(metas[i].category, kCatalogue[i].category) << metas[i].name;
            EXPECT_EQ(metas[i].description, kCatalogue[i].description) << metas[i].name;
        }
        registerBuiltinActions();
    }
}

// Every action comes from its defaults; Watermark also needs its text file, which is required.
TEST_F(Catalogue, CreatesEveryActionFromItsDefaults) {
    for (const Entry& entry : kCatalogue) {
        ParamMap params = defaultsOf(entry.name);
        if (std::string_view(entry.name) == "Watermark") {
            // The defaults alone must be refused with an error value; the same map is then
            // completed and has to pass.
            EXPECT_EQ(createAction(entry.name, params).error(), make_error_code(ErrorCode::RequiredParameterEmpty));
            params["textFile"] = markText.string();
        }
        auto action = createAction(entry.name, params);
        ASSERT_TRUE(action) << entry.name << ": " << action.error().message();
        EXPECT_EQ((*action)->meta().name, entry.name);
        // Compares two booleans, so it holds both ways: Convert must name an output format and
        // every other action must leave it unset.
        EXPECT_EQ((*action)->outputFormat().has_value(), std::string_view(entry.name) == "Convert") << entry.name;
    }
    // These four must work without any parameters; the job test below relies on it by giving them
    // empty maps.
    for (const char* name : {"Auto-orient", "Grayscale", "Equalize", "Invert"}) {
        EXPECT_TRUE(createAction(name, {})) << name;
    }
}

// A whole headless run: every built-in action, by name and parameter map, over real files.
TEST_F(Catalogue, OneJobRunsEveryActionOverRealFiles) {
    std::vector<std::filesystem::path> inputs;
    {
        // Orientation 6 means the picture must be turned 90 degrees clockwise to stand upright, so
        // 120 by 80 is 80 by 120 when shown. The camera make and GPS fields are planted so that
        // their absence from the output proves something. The metadata is set on a copy, leaving
        // the helper's image as it was.
        vips::VImage photo = test::coordinateImage(120, 80).copy();
        photo.set("orientation", 6);
        photo.set("exif-ifd0-Make", "Camera");
        photo.set("exif-ifd3-GPSLatitudeRef", "N");
        photo.set("exif-ifd3-GPSLatitude", "52/1 30/1 0/1");
        inputs.push_back(folder.path() / "photo.jpg");
        photo.write_to_file(inputs.back().c_str());

        // The other three inputs vary the layout: a constant alpha of 120, 16-bit colour, and a
        // single grey band. Every step of the pipeline has to cope with all of them.
        inputs.push_back(folder.path() / "logo.png");
        test::coordinateImage(90, 90).bandjoin_const({120.0}).write_to_file(inputs.back().c_str());

        inputs.push_back(folder.path() / "scan.tiff");
        test::solidImage(100, 70, {20000, 40000, 60000}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16)
            .write_to_file(inputs.back().c_str());

        inputs.push_back(folder.path() / "grey.png");
        test::coordinateImage(64, 64).extract_band(0).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W)).write_to_file(inputs.back().c_str());
    }

    // Some positions matter. Strip Metadata comes before Edit Metadata, or the artist checked at
    // the end would be removed again along with the camera's EXIF fields. Crop asks for 1000 by
    // 1000 from (2, 2), far more than a picture resized to bounds of 64 by 64 holds, and the job
    // must still succeed.
    const std::vector<std::pair<std::string, ParamMap>> pipeline{
        {"Auto-orient", {}},
        {"Resize", defaultsOf("Resize", {{"width", 64}, {"height", 64}})},
        {"Crop", defaultsOf("Crop", {{"x", 2}, {"y", 2}, {"width", 1000}, {"height", 1000}})},
        {"Auto-Crop", defaultsOf("Auto-Crop")},
        {"Canvas", defaultsOf("Canvas", {{"width", 70}, {"height", 60}, {"background", std::string("#00000080")}})},
        {"Add Border", defaultsOf("Add Border", {{"left", 3}, {"color", std::string("#336699")}})},
        {"Rotate", defaultsOf("Rotate", {{"degrees", 30.0}})},
        {"Flip", defaultsOf("Flip", {{"direction", std::string("vertical")}})},
        {"Gaussian Blur", defaultsOf("Gaussian Blur", {{"sigma", 0.8}})},
        {"Sharpen", defaultsOf("Sharpen")},
        {"Noise Reduction", defaultsOf("Noise Reduction")},
        {"Grayscale", {}},
        {"Brightness & Contrast", defaultsOf("Brightness & Contrast", {{"brightness", 10.0}, {"contrast", 20.0}})},
        {"Hue, Saturation & Lightness", defaultsOf("Hue, Saturation & Lightness", {{"hue", 30.0}})},
        {"Gamma", defaultsOf("Gamma", {{"gamma", 1.2}})},
        {"Auto Levels", defaultsOf("Auto Levels")},
        {"Equalize", {}},
        {"Invert", {}},
        {"Threshold", defaultsOf("Threshold")},
        {"Posterize", defaultsOf("Posterize")},
        {"Sepia", defaultsOf("Sepia")},
        {"Watermark", defaultsOf("Watermark", {{"textFile", markText.string()}, {"fontSize", 10.0}})},
        {"Convert", defaultsOf("Convert")},
        {"Strip Metadata", defaultsOf("Strip Metadata")},
        {"Edit Metadata", defaultsOf("Edit Metadata", {{"artist", std::string("Ada")}})},
        {"Set Resolution", defaultsOf("Set Resolution")},
    };
    std::vector<std::unique_ptr<Action>> actions;
    // Collects the names the created actions report. A set ignores repeats, so its size equals the
    // table's only if each action is present: with Sepia left out, or replaced by a second Invert,
    // it would hold 25 names, not 26.
    std::set<std::string> touched;
    for (const auto& [name, params] : pipeline) {
        auto action = createAction(name, params);
        ASSERT_TRUE(action) << name << ": " << action.error().message();
        touched.insert((*action)->meta().name);
        actions.push_back(std::move(*action));
    }
    ASSERT_EQ(touched.size(), kCatalogue.size());

    // The callbacks capture these locals by reference. Locals are destroyed in reverse order, so
    // the job goes before the promise, the results and the pool it runs on.
    boost::asio::thread_pool pool(2);
    std::mutex resultsMutex;
    std::vector<JobFileResult> results;
    std::promise<JobSummary> done;
    Job job(inputs, std::move(actions), folder.path() / "out", "{name}-{counter}", ConflictPolicy::Skip,
            pool.get_executor());
    job.start(
        [&](JobFileResult result) {
            // The pool has two threads, so results of different files may arrive at the same time.
            std::lock_guard lock(resultsMutex);
            results.push_back(std::move(result));
        },
        [&](JobSummary summary) { done.set_value(summary); });
    // Blocks until the summary arrives. The results are read without the lock from here on, which
    // relies on the summary being the job's last call.
    const JobSummary summary = done.get_future().get();

    EXPECT_EQ(summary.succeeded, inputs.size());
    EXPECT_EQ(summary.failed, 0u);
    ASSERT_EQ(results.size(), inputs.size());
    for (const JobFileResult& result : results) {
        EXPECT_FALSE(result.error) << result.input << ": " << result.error.message();
        EXPECT_EQ(result.output.extension(), ".jpg");
        auto written = loadImage(result.output);
        ASSERT_TRUE(written) << result.output;
        // The loader's name shows that the bytes really are JPEG, which the extension checked
        // above cannot.
        EXPECT_EQ(std::string(written->get_string("vips-loader")), "jpegload_source");
        // Both bounds lie a little under the 70 by 60 canvas set midway through the pipeline, so a
        // picture that collapsed in a later step is noticed.
        EXPECT_GT(written->width(), 60);
        EXPECT_GT(written->height(), 50);
        // libvips loads lazily, so the checks above need little more than the header. An average
        // needs the pixels, and a decoding failure would throw; the comparison itself is met by
        // any ordinary picture.
        EXPECT_GT(written->avg(), -1.0);  // decodes every pixel
        // A type of 0 means that the field does not exist.
        EXPECT_EQ(written->get_typeof("exif-ifd3-GPSLatitude"), 0u);
        EXPECT_EQ(written->get_typeof("exif-ifd0-Make"), 0u);
        // Tests for a prefix, because libvips appends the type and size of an EXIF value to its
        // text.
        EXPECT_EQ(std::string(written->get_string("exif-ifd0-Artist")).rfind("Ada", 0), 0u);
        // libvips keeps resolution in pixels per millimetre: about 11.81 times 25.4 gives the 300
        // DPI that Set Resolution has by default.
        EXPECT_NEAR(written->xres() * 25.4, 300.0, 0.5);
    }
}

// The job streams the file when a pipeline holds only such steps: they work on a sequentially read input.
TEST_F(Catalogue, BorderWatermarkConvertAndMetadataWorkOnAStreamedFile) {
    const std::filesystem::path input = folder.path() / "tall.png";
    test::coordinateImage(60, 400).bandjoin_const({200.0}).write_to_file(input.c_str());
    const std::filesystem::path logo = folder.path() / "logo.png";
    test::solidImage(8, 8, {255, 0, 0}).write_to_file(logo.c_str());
    // The second watermark switches to the image kind and leaves textFile at the default that the
    // text kind refuses, so that parameter must not be demanded here.
    const std::vector<std::pair<std::string, ParamMap>> steps{
        {"Add Border", defaultsOf("Add Border", {{"color", std::string("#FF000080")}})},
        {"Watermark", defaultsOf("Watermark", {{"textFile", markText.string()}, {"anchor", std::string("Center")}})},
        {"Watermark", defaultsOf("Watermark", {{"kind", std::string("Image")}, {"imageFile", logo.string()}})},
        {"Convert", defaultsOf("Convert")},
        {"Strip Metadata", defaultsOf("Strip Metadata")},
        {"Edit Metadata", defaultsOf("Edit Metadata", {{"copyright", std::string("c")}})},
        {"Set Resolution", defaultsOf("Set Resolution")},
    };
    // Sequential access delivers the rows from top to bottom once, so a step that needs to go back
    // up the picture would fail. Because evaluation is lazy, such a failure may appear only when
    // saveImage pulls the pixels, which is why the test does not stop at perform.
    auto image = loadImage(input, LoadAccess::Sequential);
    ASSERT_TRUE(image);
    for (const auto& [name, params] : steps) {
        auto action = createAction(name, params);
        ASSERT_TRUE(action) << name;
        ASSERT_FALSE((*action)->perform(*image)) << name;
    }
    ASSERT_FALSE(saveImage(*image, folder.path() / "tall.jpg", SaveOptions{}));
    // The 400 rows of the input plus the 40 that the default border widths add.
    EXPECT_EQ(loadImage(folder.path() / "tall.jpg")->height(), 440);
}

}  // namespace
}  // namespace pelmor::image
