#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job/failureWords.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using testsupport::TempDir;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(VipsErrorText, LibvipsReportsIntoIt) {
    ensureVipsStarted();
    EXPECT_TRUE(VipsErrorText::capturing());
}

// Threads failing at the same moment each get their own messages, those of libvips' workers
// computing their pixels included, and each line once however often it was reported.
TEST(VipsErrorText, EachThreadGetsItsOwnMessagesOnce) {
    TempDir dir;
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    const std::string jpeg = testsupport::readFile(test::writeImage(dir / "whole.jpg", 300, 200));
    struct Case {
        std::filesystem::path path;
        std::string own;
        std::string others;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 4; ++i) {
        cases.push_back({dir / ("cut-" + std::to_string(i) + ".png"), "libpng read error", "VipsJpeg"});
        testsupport::writeFile(cases.back().path, png.substr(0, png.size() / 2));
        cases.push_back({dir / ("cut-" + std::to_string(i) + ".jpg"), "VipsJpeg: Premature end of input file", "png"});
        testsupport::writeFile(cases.back().path, jpeg.substr(0, jpeg.size() / 2));
    }
    std::vector<std::string> texts(cases.size());
    std::latch together(static_cast<std::ptrdiff_t>(cases.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        threads.emplace_back([&, i] {
            VipsErrorText text;
            together.arrive_and_wait();
            for (int round = 0; round < 5; ++round) {
                std::string reason;
                auto image = loadImage(cases[i].path, LoadOptions{LoadAccess::Random, 1, false, false}, reason);
                if (image) {
                    saveImage(*image, dir / ("out-" + std::to_string(i) + ".v"), {}, reason);
                }
            }
            texts[i] = text.text();
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path.filename().string() + ": " + texts[i]);
        EXPECT_EQ(count(texts[i], cases[i].own), 1u);
        EXPECT_EQ(count(texts[i], cases[i].others), 0u);
    }
}

// A read that fails beside others reading good headers keeps its loader's line where the read
// looks for it: in its own text while capturing, else among the lines that libvips' shared text
// took meanwhile. Another file's header read silences only its own messages.
TEST(VipsErrorText, AFailedReadKeepsItsLoaderLineBesideHeaderReads) {
    TempDir dir;
    const std::string png = testsupport::readFile(test::writeImage(dir / "whole.png", 300, 200));
    testsupport::writeFile(dir / "cut.png", png.substr(0, png.size() / 2));
    const std::vector<std::filesystem::path> good{test::writeImage(dir / "good.png", 300, 200),
                                                  test::writeImage(dir / "good.jpg", 300, 200)};
    std::atomic<bool> done = false;
    std::vector<std::thread> headers;
    for (const std::filesystem::path& path : good) {
        headers.emplace_back([&done, path] {
            while (!done) {
                const VipsErrorText text;
                std::string reason;
                EXPECT_TRUE(loadImage(path, LoadOptions{}, reason)) << reason;
            }
        });
    }
    int lost = 0;
    int untold = 0;
    for (int read = 0; read < 200; ++read) {
        const VipsErrorText text;
        const std::size_t end = VipsErrorText::sharedEnd();
        std::string reason;
        auto image = loadImage(dir / "cut.png", LoadOptions{}, reason);
        if (image) {
            // On one worker, as a run's file is while the run has more files than cores: a read
            // that fails on one of several workers can abort libvips' own pool where the
            // program's entry does not hold it (a libvips that calls itself).
            vips::VImage pixels = image->copy();
            pixels.set(VIPS_META_CONCURRENCY, 1);
            saveImage(pixels, dir / "out.v", {}, reason);
        }
        const std::optional<std::vector<std::string>> seen =
            text.ownsReasons() ? std::optional(text.lines()) : VipsErrorText::sharedLinesSince(end);
        untold += seen ? 0 : 1;
        lost += seen && !fromLoader(*seen) ? 1 : 0;
    }
    done = true;
    for (auto& thread : headers) thread.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(untold, 0);
}

// Without a text of its own a thread's reason is libvips' shared text, as before.
// A computation of many workers in which one step fails, each one that every such computation
// takes: the first worker's start, an allocation, a work unit, or the progress of the whole.
struct FailingTrial {
    enum class Step { Start, Allocate, Work, Progress };
    Step failing;
    int failAt;
    int rows = 4096;
    std::atomic<int> starts = 0;
    std::atomic<int> works = 0;
    std::atomic<int> progresses = 0;
    int next = 0;
    int allocations = 0;
};

VipsThreadState* trialStart(VipsImage* image, void* a) {
    auto& trial = *static_cast<FailingTrial*>(a);
    if (trial.failing == FailingTrial::Step::Start && ++trial.starts == trial.failAt) {
        vips_error("pelmorTrial", "start failed");
        return nullptr;
    }
    return vips_thread_state_new(image, a);
}

// Under the pool's lock, as libvips calls it. It fails as libvips' own do when the saved file's
// write failed: asking the pool to stop.
int trialAllocate(VipsThreadState* state, void* a, gboolean* stop) {
    auto& trial = *static_cast<FailingTrial*>(a);
    if (trial.failing == FailingTrial::Step::Allocate && ++trial.allocations == trial.failAt) {
        vips_error("pelmorTrial", "allocate failed");
        *stop = TRUE;
        return -1;
    }
    if (trial.next >= trial.rows) {
        *stop = TRUE;
        return 0;
    }
    state->pos = VipsRect{0, trial.next++, 1, 1};
    return 0;
}

int trialWork(VipsThreadState* /*state*/, void* a) {
    auto& trial = *static_cast<FailingTrial*>(a);
    // The progress is called after a unit is done, unless the pool ended first: the rest waits
    // for it.
    if (trial.failing == FailingTrial::Step::Progress && trial.works++ > 0) {
        trial.progresses.wait(0);
    }
    if (trial.failing == FailingTrial::Step::Work && ++trial.works == trial.failAt) {
        vips_error("pelmorTrial", "work failed");
        return -1;
    }
    return 0;
}

int trialProgress(void* a) {
    auto& trial = *static_cast<FailingTrial*>(a);
    if (trial.failing == FailingTrial::Step::Progress && ++trial.progresses == trial.failAt) {
        vips_error("pelmorTrial", "progress failed");
        trial.progresses.notify_all();
        return -1;
    }
    return 0;
}

// Whatever step of a computation of many workers fails, the computation fails with that step's
// line and ends, each worker stopped by the pool's lock: libvips' threadpool is never left to end
// in the failure. There its main thread would mark the pool stopped while a worker may be about
// to assert that it is not, which aborts the process now and then on a busy machine; and it may
// see an allocation's stop before that allocation's failure, and end as a success.
TEST(VipsErrorText, AComputationThatFailsOnOneOfManyWorkersFailsWithItsLine) {
    ensureVipsStarted();
    const struct {
        FailingTrial::Step step;
        int at;
        const char* line;
    } cases[] = {
        {FailingTrial::Step::Start, 1, "pelmorTrial: start failed"},
        {FailingTrial::Step::Allocate, 100, "pelmorTrial: allocate failed"},
        {FailingTrial::Step::Work, 1, "pelmorTrial: work failed"},
        {FailingTrial::Step::Work, 2000, "pelmorTrial: work failed"},
        {FailingTrial::Step::Progress, 1, "pelmorTrial: progress failed"},
    };
    for (const auto& trialCase : cases) {
        SCOPED_TRACE(trialCase.line + std::string(" at ") + std::to_string(trialCase.at));
        for (int round = 0; round < 20; ++round) {
            FailingTrial trial{trialCase.step, trialCase.at};
            VipsImage* image = vips_image_new_memory();
            vips_image_init_fields(image, 1, trial.rows, 1, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                                   VIPS_INTERPRETATION_B_W, 1.0, 1.0);
            vips_image_set_int(image, VIPS_META_CONCURRENCY, 8);
            const VipsErrorText text;
            EXPECT_EQ(vips_threadpool_run(image, trialStart, trialAllocate, trialWork, trialProgress, &trial), -1);
            g_object_unref(image);
            if (VipsErrorText::capturing()) {
                const std::vector<std::string> lines = text.lines();
                EXPECT_NE(std::find(lines.begin(), lines.end(), trialCase.line), lines.end());
            }
            vips_error_clear();
        }
    }
}

TEST(VipsErrorText, AThreadWithoutOneGetsLibvipsText) {
    TempDir dir;
    testsupport::writeFile(dir / "garbage.png", std::string(4000, 'g'));
    std::string reason;
    EXPECT_FALSE(loadImage(dir / "garbage.png", LoadOptions{}, reason));
    EXPECT_NE(reason.find("is not a known file format"), std::string::npos) << reason;
}

// Runs as ".symbolicVips" alone, where libvips is a copy marked DF_SYMBOLIC: its calls to itself
// pass the program's definitions by, though the dynamic linker hands them out to whoever asks.
TEST(VipsErrorTextSymbolic, CaptureIsProvenOffWhereLibvipsCallsItself) {
    const char* folder = std::getenv("PELMOR_SYMBOLIC_VIPS");
    if (folder == nullptr) {
        GTEST_SKIP() << "runs with the copy of libvips marked DF_SYMBOLIC";
    }
    ensureVipsStarted();
    Dl_info library{};
    ASSERT_NE(::dladdr(::dlsym(RTLD_DEFAULT, "vips_image_new"), &library), 0);
    EXPECT_EQ(std::filesystem::path(library.dli_fname).parent_path(), std::filesystem::path(folder));
    EXPECT_FALSE(VipsErrorText::capturing());
    EXPECT_TRUE(judgesJpegData());
}

}  // namespace
}  // namespace pelmor::image
