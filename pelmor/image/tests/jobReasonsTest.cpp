#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/thumbnailPixels.hpp"
#include "testing/fileSizeLimit.hpp"

// A failing file's reason says what is wrong with that file, however libvips was linked: these
// run once as built and once with libvips marked DF_SYMBOLIC (".symbolicVips"), where libvips'
// messages are not captured.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string cut(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

std::string scribbled(std::string jpeg) {
    const std::size_t scan = jpeg.find("\xff\xda");
    std::fill_n(jpeg.begin() + static_cast<std::ptrdiff_t>(scan + (jpeg.size() - scan) / 2), 16, '\x55');
    return jpeg;
}

std::map<fs::path, JobFileResult> byInput(const test::JobRun& run) {
    std::map<fs::path, JobFileResult> results;
    for (const JobFileResult& result : run.results) {
        results.emplace(result.input, result);
    }
    return results;
}

// libvips' shared text keeps every file's lines until it is cleared; a truncated PNG among many
// damaged JPEGs, and one after them, says only what is wrong with it, in a few words.
TEST(JobReasons, ATruncatedPngAfterManyFailingJpegsHoldsNoneOfTheirLines) {
    const TempDir dir;
    const std::string jpeg = testsupport::readFile(test::writeImage(dir / "whole.jpg", 300, 200));
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    fs::create_directories(dir / "in");
    std::vector<fs::path> many;
    std::vector<fs::path> pngs;
    for (int i = 0; i < 48; ++i) {
        many.push_back(dir / "in" / fmt::format("{}.jpg", i));
        testsupport::writeFile(many.back(), i % 2 == 0 ? cut(jpeg) : scribbled(jpeg));
        if (i % 16 == 15) {
            pngs.push_back(dir / "in" / fmt::format("{}.png", i));
            testsupport::writeFile(pngs.back(), cut(png));
            many.push_back(pngs.back());
        }
    }
    const fs::path last = dir / "in" / "last.png";
    testsupport::writeFile(last, cut(png));
    pngs.push_back(last);

    std::map<fs::path, JobFileResult> results =
        byInput(test::runJob(many, {}, dir / "out", ConflictPolicy::Skip, "{name}", 8));
    results.merge(byInput(test::runJob({last}, {}, dir / "out", ConflictPolicy::Skip)));
    for (const fs::path& input : pngs) {
        const JobFileResult& result = results.at(input);
        SCOPED_TRACE(input.filename().string() + ": " + result.reason);
        EXPECT_TRUE(result.error);
        EXPECT_EQ(result.reason, "The file ends before the picture does");
        const std::string details = fmt::format("{}", fmt::join(result.details, "; "));
        EXPECT_NE(details.find("libpng read error"), std::string::npos) << details;
        for (const std::string other : {"JPEG", "Jpeg", "Premature end", ".jpg"}) {
            EXPECT_EQ(details.find(other), std::string::npos) << other << " in " << details;
        }
        EXPECT_LT(details.size(), 400u) << details;
    }
    for (const fs::path& input : many) {
        if (input.extension() == ".jpg") {
            const JobFileResult& result = results.at(input);
            const std::string said = result.reason + fmt::format("{}", fmt::join(result.details, "; "));
            EXPECT_EQ(said.find("png"), std::string::npos) << said;
        }
    }
}

// libvips tries each loader on a file whose format it does not know at once, and silences what
// the loaders say while it does: a picture of a format that may not be read fails with its own
// loader's words, never with the probes' "Not a TIFF" or "matload".
TEST(JobReasons, AFileOfABlockedFormatFailsWithoutTheProbesLines) {
    const TempDir dir;
    fs::create_directories(dir / "in");
    const fs::path svg = testsupport::writeFile(
        dir / "in" / "drawing.jpg",
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"></svg>)");
    const test::JobRun run = test::runJob({svg}, {}, dir / "out", ConflictPolicy::Skip);
    ASSERT_EQ(run.results.size(), 1u);
    const JobFileResult& result = run.results.front();
    SCOPED_TRACE(result.reason);
    EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed));
    EXPECT_NE(result.reason.find("SVG"), std::string::npos);
    const std::string said = result.reason + fmt::format("{}", fmt::join(result.details, "; "));
    for (const std::string probe : {"TIFF", "tiff", "matload", "magic"}) {
        EXPECT_EQ(said.find(probe), std::string::npos) << probe << " in " << said;
    }
}

// Saves failing at once on a full disk, batch after batch, each with its own reason: whatever
// libvips thread reports a file's failure late, the text it reports into is still there.
TEST(JobReasons, ManySavesFailingAtOnceEachKeepTheirOwnReason) {
    const TempDir dir;
    // Noise does not compress: no output of it fits under the limit.
    const vips::VImage noise = vips::VImage::gaussnoise(200, 200)
                                   .bandjoin({vips::VImage::gaussnoise(200, 200), vips::VImage::gaussnoise(200, 200)})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    fs::create_directories(dir / "in");
    noise.pngsave((dir / "noise.png").c_str());
    noise.tiffsave((dir / "noise.tif").c_str());
    std::vector<fs::path> inputs;
    for (int i = 0; i < 24; ++i) {
        inputs.push_back(dir / "in" / fmt::format("{}{}", i, i % 2 == 0 ? ".png" : ".tif"));
        fs::copy_file(dir / (i % 2 == 0 ? "noise.png" : "noise.tif"), inputs.back());
    }
    const testsupport::FileSizeLimit limit(48u << 10);
    for (int batch = 0; batch < 4; ++batch) {
        const fs::path out = dir / fmt::format("out{}", batch);
        const test::JobRun run = test::runJob(inputs, {}, out, ConflictPolicy::Skip, "{name}", 8);
        ASSERT_EQ(run.results.size(), inputs.size());
        for (const JobFileResult& result : run.results) {
            SCOPED_TRACE(result.input.filename().string() + ": " + result.reason);
            EXPECT_EQ(result.error, make_error_code(ErrorCode::SaveFailed));
            EXPECT_EQ(result.output, out / result.input.filename());
            // The system's cause, and libvips' own line of the write that failed for the log, where
            // libvips reports through the program: otherwise only a file done again alone learns
            // it, and a failure with the system's cause is not done again.
            EXPECT_EQ(result.reason, "File too large");
            const std::string details = fmt::format("{}", fmt::join(result.details, "; "));
            if (VipsErrorText::capturing()) {
                EXPECT_NE(details.find("write error"), std::string::npos) << details;
            }
            for (const fs::path& other : inputs) {
                if (other != result.input) {
                    EXPECT_EQ(details.find("/" + other.filename().string()), std::string::npos) << other;
                }
            }
        }
    }
}

// Counts the passes over the files: each read of a file performs it once.
class CountingAction : public Action {
public:
    explicit CountingAction(std::shared_ptr<std::atomic<int>> passes) : passes_(std::move(passes)) {}
    std::error_code perform(vips::VImage&) override {
        ++*passes_;
        return {};
    }
    ActionMeta meta() override { return {"Count", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }

private:
    std::shared_ptr<std::atomic<int>> passes_;
};

// Where libvips calls itself a failing file is read once more, alone, only when its reason came
// from libvips' shared text: a save refused in the program's own words or with the system's
// cause is not, however many fail at once.
TEST(JobReasons, OnlyAFailureInLibvipsWordsIsReadAgain) {
    struct Row {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string format;  // of a Convert step; none when empty
        std::string pattern;
        rlim_t sizeLimit;  // none when 0
        bool libvipsWords;
        std::string reason;  // a part of it
    };
    const auto png = [](int width, int height) {
        return [=](const fs::path& path) { test::makeImage(width, height).pngsave(path.c_str()); };
    };
    const auto noise = [](const fs::path& path) {
        vips::VImage::gaussnoise(200, 200)
            .bandjoin({vips::VImage::gaussnoise(200, 200), vips::VImage::gaussnoise(200, 200)})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            .pngsave(path.c_str());
    };
    const std::vector<Row> rows{
        {"too wide for webp", png(16500, 4), "WEBP", "{name}", 0, false, "too large for WebP"},
        {"name too long", png(40, 30), "", std::string(250, 'n') + "{name}{width}", 0, false, "File name too long"},
        {"file too large", noise, "", "{name}", 48u << 10, false, "File too large"},
        {"too wide for jpeg", png(70000, 4), "JPEG", "{name}", 0, true, "65500"},
    };
    constexpr int kFiles = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TempDir dir;
        fs::create_directories(dir / "in");
        std::vector<fs::path> inputs;
        for (int i = 0; i < kFiles; ++i) {
            inputs.push_back(dir / "in" / fmt::format("{}.png", i));
            row.make(inputs.back());
        }
        auto passes = std::make_shared<std::atomic<int>>(0);
        auto actions = test::actionList(std::make_unique<CountingAction>(passes));
        if (!row.format.empty()) {
            actions.push_back(test::makeAction<ConvertAction>({{"format", row.format}}));
        }
        std::optional<testsupport::FileSizeLimit> limit;
        if (row.sizeLimit > 0) {
            limit.emplace(row.sizeLimit);
        }
        const test::JobRun run =
            test::runJob(inputs, std::move(actions), dir / "out", ConflictPolicy::Skip, row.pattern, 4);
        limit.reset();
        EXPECT_EQ(run.summary.failed, static_cast<std::uint64_t>(kFiles));
        for (const JobFileResult& result : run.results) {
            EXPECT_NE(result.reason.find(row.reason), std::string::npos) << result.reason;
        }
        const int reads = row.libvipsWords && !VipsErrorText::capturing() ? 2 : 1;
        EXPECT_EQ(passes->load(), kFiles * reads);
    }
}

// What the window's previews did while runs read their files.
struct PreviewsBeside {
    int decoded = 0;
    int shown = 0;
};

// Four runs of 40 truncated PNGs (Convert JPEG, 8 workers) while `threads` threads decode the
// previews, one after the other, in `budget` bytes of preview memory. Every file of every run must
// fail with its own reason, nothing of a preview in it.
PreviewsBeside runsBesidePreviews(const TempDir& dir, const std::vector<fs::path>& previews, int threads,
                                  std::uint64_t budget) {
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (int i = 0; i < 40; ++i) {
        inputs.push_back(testsupport::writeFile(dir / "in" / fmt::format("{}.png", i), cut(png)));
    }

    DecodeBudget memory(budget);
    std::atomic<int> decoded{0};
    std::atomic<int> shown{0};
    std::mutex mutex;
    std::condition_variable started;
    std::vector<std::jthread> decoders;
    for (int t = 0; t < threads; ++t) {
        decoders.emplace_back([&, t](std::stop_token stop) {
            for (std::size_t i = static_cast<std::size_t>(t); !stop.stop_requested(); ++i) {
                if (thumbnailPixels(previews[i % previews.size()], 320, memory)) {
                    ++shown;
                }
                if (++decoded == 3) {
                    const std::lock_guard hold(mutex);
                    started.notify_all();
                }
            }
        });
    }
    {
        // The run starts once previews are decoding.
        std::unique_lock hold(mutex);
        started.wait(hold, [&] { return decoded >= 3; });
    }
    for (int round = 0; round < 4; ++round) {
        const fs::path out = dir / fmt::format("out{}", round);
        const test::JobRun run =
            test::runJob(inputs, test::actionList(test::makeAction<ConvertAction>({{"format", std::string("JPEG")}})),
                         out, ConflictPolicy::Skip, "{name}", 8);
        EXPECT_EQ(run.results.size(), inputs.size());
        for (const JobFileResult& result : run.results) {
            const std::string details = fmt::format("{}", fmt::join(result.details, "; "));
            SCOPED_TRACE(fmt::format("round {}, {}: {} ({})", round, result.input.filename().string(), result.reason,
                                     details));
            EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed));
            EXPECT_EQ(result.reason, "The file ends before the picture does");
            EXPECT_NE(details.find("libpng read error"), std::string::npos);
            std::string said = result.reason + details;
            std::ranges::transform(said, said.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(said.find("webp"), std::string::npos);
        }
    }
    decoders.clear();
    return {decoded.load(), shown.load()};
}

// The window's previews decode on the same libvips while a run reads its files: a truncated WebP
// whose preview fails meanwhile, again and again, never gives its words to a file of the run, nor
// takes that file's own away.
TEST(JobReasons, PreviewsFailingBesideARunLeaveEveryFileItsOwnReason) {
    const TempDir dir;
    const std::string webp = testsupport::readFile(test::writeImage(dir / "whole.webp", 300, 200));
    fs::create_directories(dir / "previews");
    std::vector<fs::path> previews;
    for (int i = 0; i < 12; ++i) {
        previews.push_back(testsupport::writeFile(dir / "previews" / fmt::format("{}.webp", i), cut(webp)));
    }
    EXPECT_EQ(runsBesidePreviews(dir, previews, 3, 200ULL << 20).shown, 0);
}

// Previews whose memory holds one of them at a time, on many threads: each waits for the memory
// holding no turn at libvips' text, so neither the run's files that wait to be read alone nor the
// previews that hold the memory and wait for a turn are kept waiting for good.
TEST(JobReasons, PreviewsFillingTheirMemoryBesideARunAllComeThrough) {
    const TempDir dir;
    const fs::path whole = test::writeImage(dir / "whole.webp", 300, 200);
    const std::vector<fs::path> previews(4, whole);
    // What one preview takes: its pixels, and its loader's frame beside them.
    const auto header = loadImage(whole);
    ASSERT_TRUE(header);
    const std::uint64_t one = decodedBytes(*header, 1) + loaderHeldBytes(*header);
    const PreviewsBeside seen = runsBesidePreviews(dir, previews, 8, one);
    EXPECT_GT(seen.decoded, 0);
    EXPECT_EQ(seen.shown, seen.decoded);
}

}  // namespace
}  // namespace pelmor::image
