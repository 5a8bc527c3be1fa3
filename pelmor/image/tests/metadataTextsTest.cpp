#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/image/actions/autoOrientAction.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/editMetadataAction.hpp"
#include "pelmor/image/actions/resolutionAction.hpp"
#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/exiftoolTags.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "trellin/async/threadPool.hpp"

// Edit Metadata's texts as another program reads them back from each format a run writes.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using test::makeAction;

// One set of texts for the three fields, compared with the output exactly, so a changed, cut or
// wrongly encoded character fails.
struct Texts {
    std::string copyright;
    std::string artist;
    std::string description;
};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// Parentheses are in here because libvips shows an EXIF field as its value followed by details in
// parentheses, so a text with its own, or one ending in an open one, is easily cut in the wrong
// place. The other characters take two to four bytes in UTF-8. The long description is 40 × 12 + 4
// = 484 bytes.
const std::vector<Texts> kTexts{
    {"(c) Jürgen Weiß 2026", "Zoë", "Blick über den Fluss (Köln) – ©"},
    {"© 2026 Studio 🐟", "Ada (Studio)", "Sunset (Lisbon, 2024)"},
    {"()", "x (y) z", "Ends in ("},
    // Longer than the 256 bytes in which libvips shows a field (exiftool drops trailing spaces).
    {"😀", "Ä", repeated("Größe – ", 40) + "Ende"},
};

std::map<std::string, std::string> readTags(const fs::path& file, const fs::path& scratch) {
    return test::exiftoolTags(file, scratch,
                              {"-Copyright", "-Artist", "-ImageDescription", "-Make", "-Orientation", "-XResolution",
                               "-ExifVersion", "-GPSLatitude"});
}

using test::tagOf;

class MetadataTexts : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "in");
        // A camera's JPEG: its EXIF names the camera and where it was, turns the picture, says
        // 300 dpi and has a copyright and an author already.
        vips::VImage photo = test::makeImage(24, 16).copy(
            vips::VImage::option()->set("xres", 300.0 / 25.4)->set("yres", 300.0 / 25.4));
        photo.set("exif-ifd0-Make", "Pelmor Camera");
        photo.set("exif-ifd0-Artist", "Someone Else");
        photo.set("exif-ifd0-Copyright", "Somebody's");
        photo.set("exif-ifd3-GPSLatitudeRef", "N");
        // Degrees, minutes and seconds as fractions: 52° 30′ 0″.
        photo.set("exif-ifd3-GPSLatitude", "52/1 30/1 0/1");
        // Orientation 6 asks a viewer for a quarter turn clockwise, so the 24 × 16 pixels stored
        // here are 16 × 24 when upright.
        photo.set(VIPS_META_ORIENTATION, 6);
        photo.write_to_file((dir.path() / "in" / "photo.jpg").c_str());
        // A PNG without any EXIF.
        test::makeImage(24, 16).write_to_file((dir.path() / "in" / "plain.png").c_str());
        // A GIF, whose saver keeps no metadata, and an AVIF, whose saver writes EXIF.
        test::makeImage(24, 16).write_to_file((dir.path() / "in" / "plain.gif").c_str());
        test::makeImage(24, 16).write_to_file((dir.path() / "in" / "plain.avif").c_str());
    }

    fs::path in(const std::string& name) const { return dir.path() / "in" / name; }

    // Runs the pipeline over the inputs into the folder; one result per input.
    std::vector<JobFileResult> run(const std::vector<fs::path>& inputs, std::vector<std::unique_ptr<Action>> actions,
                                   const fs::path& out) {
        // The callbacks below hold these locals by reference, so this method must not return
        // before the job has reported its end.
        std::mutex mutex;
        std::condition_variable done;
        std::vector<JobFileResult> results;
        bool finished = false;
        Job job(inputs, std::move(actions), out, "{name}", ConflictPolicy::Skip, pool.poolExecutor());
        job.start(
            [&](JobFileResult result) {
                // Results may arrive from either of the pool's threads, hence the lock; their
                // order need not be that of the inputs.
                std::lock_guard lock(mutex);
                results.push_back(std::move(result));
            },
            [&](JobSummary) {
                std::lock_guard lock(mutex);
                finished = true;
                // Notified with the lock still held, so the waiting thread cannot return and
                // destroy the condition variable while this call is using it.
                done.notify_all();
            });
        std::unique_lock lock(mutex);
        // The flag covers a job that finishes before the wait begins, as well as spurious wakeups.
        done.wait(lock, [&] { return finished; });
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a method that returns one.
        EXPECT_EQ(results.size(), inputs.size());
        return results;
    }

    std::vector<std::unique_ptr<Action>> editThenConvert(const Texts& texts, const std::string& format) {
        std::vector<std::unique_ptr<Action>> actions;
        actions.push_back(makeAction<EditMetadataAction>({{"copyright", texts.copyright},
                                                          {"artist", texts.artist},
                                                          {"description", texts.description}}));
        // An empty format adds no conversion, so the output stays in the format of its source.
        if (!format.empty()) {
            actions.push_back(makeAction<ConvertAction>({{"format", format}}));
        }
        return actions;
    }

    // Members are destroyed in reverse order, so the pool goes before the folder its threads write
    // in.
    testsupport::TempDir dir;
    trellin::ThreadPool pool{2};
};

TEST_F(MetadataTexts, EveryFormatWithFieldsReadsBackWhatWasTyped) {
    const std::vector<std::pair<std::string, std::string>> formats{
        {"JPEG", ".jpg"}, {"WEBP", ".webp"}, {"PNG", ".png"}, {"TIFF", ".tiff"}};
    int runs = 0;
    for (const Texts& texts : kTexts) {
        for (const auto& [format, extension] : formats) {
            SCOPED_TRACE(format + ": " + texts.description);
            // Four sets of texts in four formats make 16 runs that reuse the names photo and
            // plain, so each gets its own folder.
            const fs::path out = dir.path() / ("out" + std::to_string(++runs));
            for (const JobFileResult& result : run({in("photo.jpg"), in("plain.png")}, editThenConvert(texts, format), out)) {
                EXPECT_FALSE(result.error) << result.input << ": " << result.error.message() << " " << result.reason;
                // A note would mean the run had something to say about the output, as the GIF test
                // below expects; these formats hold all three texts.
                EXPECT_EQ(result.note, "") << result.input;
            }
            const auto photo = readTags(out / ("photo" + extension), dir.path());
            const auto plain = readTags(out / ("plain" + extension), dir.path());
            // The photo has its old texts replaced in an existing EXIF block, while the plain PNG
            // needs a block made for it; both must end up with the same three texts.
            for (const auto* tags : {&photo, &plain}) {
                SCOPED_TRACE(tags == &photo ? "from EXIF" : "from none");
                EXPECT_EQ(tagOf(*tags, "Copyright"), texts.copyright);
                EXPECT_EQ(tagOf(*tags, "Artist"), texts.artist);
                EXPECT_EQ(tagOf(*tags, "ImageDescription"), texts.description);
            }
            // The rest of what the source said is written as before, and a new block has what
            // libvips starts one with.
            EXPECT_EQ(tagOf(photo, "Orientation"), "6");
            EXPECT_EQ(tagOf(photo, "XResolution"), "300");
            // TIFF outputs are held only to the texts, the orientation and the resolution.
            if (format != "TIFF") {
                EXPECT_EQ(tagOf(photo, "Make"), "Pelmor Camera");
                EXPECT_TRUE(tagOf(plain, "ExifVersion"));
            }
        }
    }
}

TEST_F(MetadataTexts, ATiffSavedByNameHasThemToo) {
    const Texts& texts = kTexts.front();
    vips::VImage image = test::makeImage(8, 8);
    // Both editMetadata() and saveImage() return a value that tests false on success. No job or
    // convert step is involved, and the options are the defaults, so only the .tif name tells the
    // format.
    ASSERT_FALSE(editMetadata(image, texts.copyright, texts.artist, texts.description));
    const fs::path file = dir.path() / "named.tif";
    std::string reason;
    ASSERT_FALSE(saveImage(image, file, {}, reason)) << reason;
    const auto tags = readTags(file, dir.path());
    EXPECT_EQ(tagOf(tags, "Copyright"), texts.copyright);
    EXPECT_EQ(tagOf(tags, "Artist"), texts.artist);
    EXPECT_EQ(tagOf(tags, "ImageDescription"), texts.description);
}

// The texts go into the block that libvips reads whole again; what steps before changed stays.
TEST_F(MetadataTexts, KeepsWhatEarlierStepsChanged) {
    std::vector<std::unique_ptr<Action>> actions;
    actions.push_back(makeAction<StripMetadataAction>({{"removeExif", false}}));
    actions.push_back(makeAction<AutoOrientAction>());
    actions.push_back(makeAction<ResolutionAction>({{"dpi", 150.0}}));
    actions.push_back(makeAction<EditMetadataAction>({{"artist", std::string("Zoë")}, {"description", std::string("Köln")}}));
    const auto results = run({in("photo.jpg")}, std::move(actions), dir.path() / "steps");
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].error) << results[0].reason;

    const auto tags = readTags(results[0].output, dir.path());
    EXPECT_EQ(tagOf(tags, "Artist"), "Zoë");
    EXPECT_EQ(tagOf(tags, "ImageDescription"), "Köln");
    EXPECT_EQ(tagOf(tags, "Copyright"), std::nullopt);
    EXPECT_EQ(tagOf(tags, "Make"), "Pelmor Camera");
    EXPECT_EQ(tagOf(tags, "GPSLatitude"), std::nullopt);
    EXPECT_EQ(tagOf(tags, "Orientation"), "1");
    EXPECT_EQ(tagOf(tags, "XResolution"), "150");
    auto written = loadImage(results[0].output);
    ASSERT_TRUE(written);
    // One quarter turn makes the 24 × 16 photo 16 wide; a second would make it 24 again.
    EXPECT_EQ(written->width(), 16);  // turned upright once
}

TEST_F(MetadataTexts, AGifSaysItKeepsNoneWhereAnAvifKeepsThem) {
    const Texts texts = kTexts.front();
    const auto edited = run({in("plain.gif")}, editThenConvert(texts, ""), dir.path() / "edited");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_FALSE(edited[0].error) << edited[0].reason;
    EXPECT_EQ(edited[0].output, dir.path() / "edited" / "plain.gif");
    // Losing the texts is not an error: the GIF is written all the same, and only the note tells
    // the user.
    EXPECT_NE(edited[0].note.find("GIF keeps no copyright, author or description"), std::string::npos)
        << edited[0].note;
    EXPECT_TRUE(fs::exists(edited[0].output));

    const auto avif = run({in("plain.avif")}, editThenConvert(texts, ""), dir.path() / "avif");
    ASSERT_EQ(avif.size(), 1u);
    EXPECT_FALSE(avif[0].error) << avif[0].reason;
    EXPECT_EQ(avif[0].note, "");
    const auto tags = readTags(avif[0].output, dir.path());
    EXPECT_EQ(tagOf(tags, "Copyright"), texts.copyright);
    EXPECT_EQ(tagOf(tags, "Artist"), texts.artist);
    EXPECT_EQ(tagOf(tags, "ImageDescription"), texts.description);

    // Nothing to keep, nothing to say.
    const auto plain = run({in("plain.gif")}, {}, dir.path() / "plain");
    // The same GIF without any action gets no note, so the note depends on the texts that were
    // asked for and not on the format alone.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].error);
    EXPECT_EQ(plain[0].note, "");
}

}  // namespace
}  // namespace pelmor::image
