#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// Writes a file of another program's into a folder the first time it runs: a name that the first
// file's claim found free is taken before its move.
class TakeNameAction : public Action {
public:
    explicit TakeNameAction(fs::path taken) : taken_(std::move(taken)) {}
    std::error_code perform(vips::VImage&) override {
        if (!taken_.empty() && !done_.exchange(true)) {
            testsupport::writeFile(taken_, "another program's");
        }
        return {};
    }
    ActionMeta meta() override { return {"Take a name", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }

private:
    fs::path taken_;
    std::atomic<bool> done_{false};
};

// A folder moved while the first file is saved (a sync tool, a user tidying up), just before that
// file is flushed, its move into place still to come. Paths are the test folder's.
struct MoveCase {
    const char* what;
    ConflictPolicy policy;
    std::string pattern;
    // The folder moved, and where to.
    fs::path from;
    fs::path to;
    // Files there before the run; and one taken after the first file's claim, before its save.
    std::vector<fs::path> before;
    fs::path takenAfterClaim;
    // The first file's output, in the moved folder. A run stopped in the midst of the file's save
    // drops the files not begun, and reports that one only where it was written.
    fs::path written;
    bool stop = false;
};

const std::vector<MoveCase>& moveCases() {
    using enum ConflictPolicy;
    static const std::vector<MoveCase> table{
        {"subfolder, Overwrite over an output there before", Overwrite, "sub/{name}", "out/sub", "out/sub2",
         {"out/sub/in-a.png"}, {}, "out/sub2/in-a.png"},
        {"subfolder, Rename where the numbered name stands", Rename, "sub/{name}", "out/sub", "out/sub2",
         {"out/sub/in-a (1).png"}, "out/sub/in-a.png", "out/sub2/in-a (2).png"},
        {"subfolder, Rename", Rename, "sub/{name}", "out/sub", "out/sub2", {}, {}, "out/sub2/in-a.png"},
        {"subfolder, Skip", Skip, "sub/{name}", "out/sub", "out/sub2", {}, {}, "out/sub2/in-a.png"},
        {"output folder, Overwrite", Overwrite, "{name}", "out", "out2", {"out/in-a.png"}, {}, "out2/in-a.png"},
        {"output folder, Rename into a subfolder", Rename, "sub/{name}", "out", "out2", {"out/sub/in-a.png"}, {},
         "out2/sub/in-a (1).png"},
        {"output folder, Skip", Skip, "{name}", "out", "out2", {}, {}, "out2/in-a.png"},
        {"subfolder, Overwrite, stopped", Overwrite, "sub/{name}", "out/sub", "out/sub2", {"out/sub/in-a.png"}, {},
         "out/sub2/in-a.png", true},
    };
    return table;
}

struct Mover {
    fs::path from;
    fs::path to;
    Job* stopping = nullptr;
};

void moveFolder(void* mover) {
    const Mover& move = *static_cast<const Mover*>(mover);
    fs::rename(move.from, move.to);
    if (move.stopping != nullptr) {
        move.stopping->cancel();
    }
}

// Run by the test below in a process of its own, which a run that never ends leaves to the hang
// limit: the case's run on one worker, the first file's folder moved just before its flush.
TEST(MovedFolderChild, DISABLED_RunsOneCase) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const fs::path folder = fs::canonical(std::getenv("PELMOR_TEST_FOLDER"));
    const MoveCase& c = moveCases().at(std::stoul(std::getenv("PELMOR_TEST_CASE")));
    fs::create_directories(folder / c.from);
    fs::create_directories(folder / "out" / "sub");
    fs::create_directories(folder / "in");
    for (const fs::path& file : c.before) {
        testsupport::writeFile(folder / file, "there before");
    }
    std::vector<fs::path> inputs;
    test::PictureSizes sizes;
    for (const char* name : {"in-a.png", "in-b.png"}) {
        inputs.push_back(test::writeImage(folder / "in" / name, 40 + static_cast<int>(sizes.size()), 30));
        sizes[inputs.back()] = {40 + static_cast<int>(sizes.size()), 30};
    }
    const fs::path taken = c.takenAfterClaim.empty() ? fs::path() : folder / c.takenAfterClaim;
    Mover mover{folder / c.from, folder / c.to};
    shim.callBeforeFlush(&moveFolder, &mover);
    const test::JobRun run =
        test::runJob(inputs, test::actionList(std::make_unique<TakeNameAction>(taken)), folder / "out", c.policy,
                     c.pattern, 1, [&](Job& job) { mover.stopping = c.stop ? &job : nullptr; });
    ASSERT_TRUE(fs::exists(folder / c.to)) << "the folder was moved";
    EXPECT_TRUE(test::picturesLost(run, sizes).empty()) << "a success names where its file is";
    std::size_t reported = 0;
    for (const JobFileResult& result : run.results) {
        SCOPED_TRACE(result.input.filename().string());
        if (result.input.filename() == "in-a.png") {
            ++reported;
            EXPECT_FALSE(result.error) << result.error.message() << ": " << result.reason;
            EXPECT_EQ(result.output, folder / c.written);
        }
    }
    const std::uint64_t total = run.summary.succeeded + run.summary.failed + run.summary.skipped;
    EXPECT_EQ(total, run.results.size());
    if (c.stop) {
        EXPECT_LE(reported, 1u);
        EXPECT_LT(run.results.size(), inputs.size()) << "the file not begun is dropped";
    } else {
        EXPECT_EQ(reported, 1u);
        EXPECT_EQ(run.results.size(), inputs.size()) << "every file is reported";
    }
}

// Wherever the folders go under it, a run ends with every file reported and every success named
// where its file is; a stop in the midst of a save ends it too.
TEST(MovedFolders, ARunEndsWithEachFileWhereItSaysWhateverItsFoldersDo) {
    for (std::size_t i = 0; i < moveCases().size(); ++i) {
        SCOPED_TRACE(moveCases()[i].what);
        testsupport::TempDir dir;
        const auto child = testsupport::runChildTest(
            testsupport::currentProgram(), "MovedFolderChild.DISABLED_RunsOneCase", dir.path(),
            {"PELMOR_TEST_FOLDER=" + dir.path().string(), "PELMOR_TEST_CASE=" + std::to_string(i)});
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    }
}

}  // namespace
}  // namespace pelmor::image
