#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/modeSwapper.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// What reaches the disk, seen through the system calls the shim records and fails.
class SavedToDiskTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shim.loaded()) << "the test runs with the system call shim preloaded"; }

    std::vector<fs::path> inputs(int count) {
        std::vector<fs::path> paths;
        fs::create_directories(dir / "in");
        for (int i = 0; i < count; ++i) {
            paths.push_back(test::writeImage(dir / "in" / ("p" + std::to_string(i) + ".png")));
        }
        return paths;
    }

    // A whole run, with "reported NAME" in the shim's log as each file's result arrives.
    test::JobRun run(std::vector<fs::path> files, const fs::path& out, ConflictPolicy policy,
                     std::vector<std::unique_ptr<Action>> actions = {}) {
        test::JobRun result;
        std::mutex mutex;
        std::promise<JobSummary> summary;
        {
            trellin::ThreadPool pool{2};
            Job job(std::move(files), std::move(actions), out, "{name}", policy, pool.poolExecutor());
            job.start(
                [&](JobFileResult file) {
                    shim.note("reported " + file.output.filename().string());
                    std::lock_guard lock(mutex);
                    result.results.push_back(std::move(file));
                },
                [&](JobSummary done) { summary.set_value(done); });
            result.summary = summary.get_future().get();
        }
        return result;
    }

    // Noise, which no encoder shrinks much: every saver writes it in many pieces.
    fs::path noisePicture(const fs::path& path, int side) {
        fs::create_directories(path.parent_path());
        ensureVipsStarted();
        vips::VImage noise = vips::VImage::gaussnoise(side, side, vips::VImage::option()->set("seed", 7));
        noise = noise.bandjoin({noise.rot90(), noise.rot180()}).cast(VIPS_FORMAT_UCHAR);
        noise.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).pngsave(path.c_str());
        return path;
    }

    // A folder that anyone may write, without the sticky bit, and a file of the user's own that
    // only the user may read.
    fs::path sharedFolder(const std::string& name) {
        fs::create_directories(dir / name);
        fs::permissions(dir / name, fs::perms::all);
        return dir / name;
    }
    fs::path privateFile() {
        fs::create_directories(dir / "own");
        fs::permissions(dir / "own", fs::perms::owner_all);
        return testsupport::writeFile(dir / "own" / "diary.txt", "mine alone");
    }

    // The outcome that a swap may leave: the output name on the file written, or the file failed
    // for its replaced temporary and nothing of the other user's under the output name.
    static void expectNothingElsewhere(const JobFileResult& result) {
        SCOPED_TRACE(result.input.filename().string());
        EXPECT_FALSE(fs::is_symlink(result.output)) << result.output;
        if (!result.error) {
            EXPECT_TRUE(loadImage(result.output)) << result.output;
        } else if (result.error != ErrorCode::FileSkipped) {
            EXPECT_EQ(result.error, make_error_code(ErrorCode::SaveFailed));
            EXPECT_NE(result.reason.find("replaced under its temporary name"), std::string::npos) << result.reason;
        }
    }

    // The temporaries of the engine, not the links someone else left under such names.
    static std::set<std::string> temporariesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".pelmor-") && !entry.is_symlink()) {
                names.insert(entry.path().filename());
            }
        }
        return names;
    }

    test::SystemCallShim shim;
    TempDir dir;
};

TEST_F(SavedToDiskTest, AFailingFlushFailsTheFileWithTheSystemsReasonAndLeavesNoTemporary) {
    struct Case {
        int fileError;
        int folderError;
        // The folder is flushed after the move: by then the original is replaced.
        bool originalKept;
    };
    const Case cases[] = {{EIO, 0, true}, {EDQUOT, 0, true}, {0, EIO, false}};
    const std::vector<fs::path> files = inputs(1);
    int n = 0;
    for (const Case& c : cases) {
        const std::string cause = std::strerror(c.fileError != 0 ? c.fileError : c.folderError);
        SCOPED_TRACE(cause + (c.fileError != 0 ? " flushing the file" : " flushing the folder"));
        const fs::path out = dir / ("out" + std::to_string(n++));
        fs::create_directories(out);
        testsupport::writeFile(out / "p0.png", "the original");
        shim.failFsync(c.fileError, c.folderError);
        const test::JobRun done = run(files, out, ConflictPolicy::Overwrite);
        shim.failFsync(0, 0);
        ASSERT_EQ(done.results.size(), 1u);
        EXPECT_EQ(done.summary.failed, 1u);
        EXPECT_EQ(done.results[0].error, make_error_code(ErrorCode::SaveFailed));
        EXPECT_NE(done.results[0].reason.find(cause), std::string::npos) << done.results[0].reason;
        if (c.originalKept) {
            EXPECT_TRUE(testsupport::readFile(out / "p0.png") == "the original") << "the original was replaced";
        } else {
            EXPECT_TRUE(loadImage(out / "p0.png"));
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{});
    }
}

// Each file is flushed before it takes its name (moved from its temporary, or linked from its
// descriptor where the file system has files without names), then the folder is flushed, all
// before its result is reported.
TEST_F(SavedToDiskTest, TheFileIsFlushedBeforeItTakesItsNameAndTheFolderAfterBeforeTheResult) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "files without names" : "named temporaries only");
        const fs::path out = dir / (unnamed ? "unnamed" : "named");
        fs::create_directories(out);
        const fs::path folder = fs::canonical(out);
        shim.reset();
        shim.refuseUnnamedFiles(!unnamed);
        const test::JobRun done = run(inputs(3), out, ConflictPolicy::Rename);
        shim.refuseUnnamedFiles(false);
        ASSERT_EQ(done.summary.succeeded, 3u);
        const std::vector<std::string> log = shim.log();
        auto at = [&](const std::string& line, std::size_t from = 0) {
            const auto found =
                std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(), line);
            return static_cast<std::size_t>(found - log.begin());
        };
        for (const JobFileResult& result : done.results) {
            const std::string name = result.output.filename();
            SCOPED_TRACE(name);
            const auto named = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
                return (line.starts_with("rename ") || line.starts_with("link ")) && line.ends_with(" " + name);
            });
            ASSERT_NE(named, log.end()) << testing::PrintToString(log);
            const std::size_t move = static_cast<std::size_t>(named - log.begin());
            const std::string verb = named->substr(0, named->find(' '));
            const std::string from = named->substr(verb.size() + 1, named->size() - verb.size() - 2 - name.size());
            if (unnamed) {
                EXPECT_EQ(verb, "link") << *named;
                EXPECT_TRUE(from.starts_with("/proc/self/fd/")) << from;
            } else {
                EXPECT_EQ(verb, "rename") << *named;
                EXPECT_TRUE(isTemporaryName(from)) << from;
            }
            struct stat written {};
            ASSERT_EQ(::stat(result.output.c_str(), &written), 0);
            const auto flush = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
                return line.starts_with("fsync #" + std::to_string(written.st_ino) + " ");
            });
            EXPECT_LT(static_cast<std::size_t>(flush - log.begin()), move) << testing::PrintToString(log);
            const std::size_t reported = at("reported " + name);
            ASSERT_LT(reported, log.size()) << testing::PrintToString(log);
            EXPECT_LT(at("fsync-folder " + folder.string(), move), reported) << testing::PrintToString(log);
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{});
    }
}

// Someone else who may write the output folder renames a link to the user's private file over
// each temporary as the save sets its mode, just before the flush, which lasts until the swap has
// landed: the output name never ends on the link, and a success is only ever the file written.
// Where the file system has files without names, a file has no name to swap while it is written;
// under Overwrite the original stays as it was when the file fails.
TEST_F(SavedToDiskTest, ATemporarySwappedWhileItIsFlushedNeverTakesTheOutputsName) {
    struct Case {
        ConflictPolicy policy;
        bool unnamed;
        // Without hard links or moves that must not replace, the name is claimed exclusively.
        bool links = true;
    };
    const Case cases[] = {{ConflictPolicy::Overwrite, true},
                          {ConflictPolicy::Overwrite, false},
                          {ConflictPolicy::Rename, true},
                          {ConflictPolicy::Rename, false},
                          {ConflictPolicy::Rename, false, false},
                          {ConflictPolicy::Skip, true},
                          {ConflictPolicy::Skip, false},
                          {ConflictPolicy::Skip, false, false}};
    const fs::path diary = privateFile();
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        folders.push_back(sharedFolder("out" + std::to_string(i)));
        testsupport::writeFile(folders.back() / "p0.png", "the original");
    }
    test::ModeSwapper swapper(folders, diary);
    ASSERT_TRUE(swapper.started());
    const std::vector<fs::path> files = inputs(6);
    std::vector<test::JobRun> runs;
    shim.slowFileFsync(20000);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        shim.refuseUnnamedFiles(!cases[i].unnamed);
        shim.refuseLinks(!cases[i].links);
        runs.push_back(run(files, folders[i], cases[i].policy));
    }
    shim.reset();
    EXPECT_GT(swapper.stop(), 0);
    EXPECT_TRUE(testsupport::readFile(diary) == "mine alone");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(c.policy)
                                        << (c.unnamed ? ", files without names" : ", named temporaries only")
                                        << (c.links ? "" : ", no links"));
        ASSERT_EQ(runs[i].results.size(), files.size());
        for (const JobFileResult& result : runs[i].results) {
            expectNothingElsewhere(result);
            if (result.error && c.policy == ConflictPolicy::Overwrite && result.output.filename() == "p0.png") {
                EXPECT_TRUE(testsupport::readFile(result.output) == "the original");
            }
        }
        if (c.unnamed) {
            EXPECT_EQ(runs[i].summary.failed, 0u);
        }
        EXPECT_EQ(temporariesIn(folders[i]), std::set<std::string>{});
    }
}

// A swap that lands between the temporary's last look at its name and its move: the link is
// moved onto the output name, where the look after the move finds it and takes it off again.
TEST_F(SavedToDiskTest, ALinkSwappedInJustBeforeTheMoveIsTakenOffTheOutputsName) {
    const fs::path diary = privateFile();
    const std::vector<fs::path> files = inputs(1);
    // A file without a name that must not replace one is never moved by a name. Without links,
    // the move that must not replace is refused after the swap, and the file moves over a claim.
    struct Case {
        ConflictPolicy policy;
        bool unnamed;
        bool links = true;
    };
    const Case cases[] = {{ConflictPolicy::Overwrite, true},  {ConflictPolicy::Overwrite, false},
                          {ConflictPolicy::Rename, false},    {ConflictPolicy::Skip, false},
                          {ConflictPolicy::Rename, false, false}, {ConflictPolicy::Skip, false, false}};
    int n = 0;
    for (const auto& [policy, unnamed, links] : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(policy)
                                        << (unnamed ? ", files without names" : ", named temporaries only")
                                        << (links ? "" : ", no links"));
        const fs::path out = sharedFolder("out" + std::to_string(n));
        const fs::path link = dir / ("link" + std::to_string(n++));
        fs::create_symlink(diary, link);
        // Overwrite moves by a name only to replace a file; a free name takes the file unnamed.
        if (policy == ConflictPolicy::Overwrite) {
            testsupport::writeFile(out / "p0.png", "old");
        }
        shim.reset();
        shim.refuseUnnamedFiles(!unnamed);
        shim.refuseLinks(!links);
        shim.swapBeforeMove(link.string());
        const test::JobRun done = run(files, out, policy);
        const std::vector<std::string> log = shim.log();
        shim.reset();
        EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("swapped "); }),
                  log.end())
            << testing::PrintToString(log);
        ASSERT_EQ(done.results.size(), 1u);
        expectNothingElsewhere(done.results[0]);
        EXPECT_EQ(done.results[0].error, make_error_code(ErrorCode::SaveFailed));
        // Never the link; under Overwrite the original where the swap came before it was replaced.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out / "p0.png")));
        if (fs::exists(out / "p0.png")) {
            EXPECT_EQ(policy, ConflictPolicy::Overwrite);
            EXPECT_EQ(testsupport::readFile(out / "p0.png"), "old");
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{});
    }
    EXPECT_TRUE(testsupport::readFile(diary) == "mine alone");
}

// A share without its lock service: every lock fails, every file still saves, and what the sweep
// cannot judge (a temporary of an earlier run) stays.
TEST_F(SavedToDiskTest, WhereLocksFailEveryFileSavesAndNoTemporaryOfTheRunStays) {
    const std::vector<fs::path> files = inputs(4);
    const std::string leftover = ".pelmor-0123456789abcdef.part.png";
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        const fs::path out = dir / ("out" + std::to_string(error));
        fs::create_directories(out);
        testsupport::writeFile(out / leftover, "");
        shim.failFlock(error);
        const test::JobRun done = run(files, out, ConflictPolicy::Rename);
        shim.failFlock(0);
        EXPECT_EQ(done.summary.succeeded, 4u);
        for (const JobFileResult& result : done.results) {
            EXPECT_FALSE(result.error) << result.reason;
            EXPECT_TRUE(loadImage(result.output)) << result.output;
        }
        EXPECT_EQ(temporariesIn(out), std::set<std::string>{leftover});
    }
}


// One write that fails, the next ones succeeding, as on a full disk that gets room a moment later:
// libvips' PNG and TIFF savers carry on past it and end as a success with a stretch of the file
// missing. Whatever the saver makes of it, the file fails with the system's reason and the
// original stays as it was, at the first write, the last and those between.
TEST_F(SavedToDiskTest, ASaveWhoseWriteFailedOnceFailsWithTheSystemsReasonAndReplacesNothing) {
    const std::pair<std::string, std::string> formats[] = {
        {"PNG", ".png"}, {"TIFF", ".tiff"}, {"JPEG", ".jpg"}, {"WEBP", ".webp"}};
    const fs::path input = noisePicture(dir / "in" / "p0.png", 300);
    // Short writes, as on a share, make several of even a saver that writes its file at once.
    constexpr std::size_t kPiece = 16 << 10;
    int n = 0;
    for (const auto& [format, extension] : formats) {
        SCOPED_TRACE(format);
        auto converted = [format = format] {
            return test::actionList(test::makeAction<ConvertAction>({{"format", format}}));
        };
        const fs::path counted = dir / ("counted" + std::to_string(n++));
        fs::create_directories(counted);
        shim.failWrite(fs::canonical(counted).string(), kPiece, 0, 0);
        const test::JobRun whole = run({input}, counted, ConflictPolicy::Overwrite, converted());
        const long writes = shim.writes();
        ASSERT_EQ(whole.summary.succeeded, 1u);
        const auto written = loadImage(whole.results[0].output);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->width(), 300);
        EXPECT_NO_THROW(written->avg()) << "the whole file reads";
        ASSERT_GE(writes, 1);
        std::set<long> numbers{1, 2, 3, writes / 2, writes - 1, writes};
        std::erase_if(numbers, [&](long number) { return number < 1 || number > writes; });
        for (const long number : numbers) {
            SCOPED_TRACE(testing::Message() << "write " << number << " of " << writes);
            const fs::path out = dir / ("out" + std::to_string(n++));
            fs::create_directories(out);
            testsupport::writeFile(out / ("p0" + extension), "the original");
            shim.failWrite(fs::canonical(out).string(), kPiece, number, ENOSPC);
            const test::JobRun done = run({input}, out, ConflictPolicy::Overwrite, converted());
            shim.reset();
            ASSERT_EQ(done.results.size(), 1u);
            EXPECT_EQ(done.results[0].error, make_error_code(ErrorCode::SaveFailed))
                << done.results[0].reason << testing::PrintToString(done.results[0].details);
            EXPECT_NE(done.results[0].reason.find(std::strerror(ENOSPC)), std::string::npos) << done.results[0].reason;
            EXPECT_TRUE(testsupport::readFile(out / ("p0" + extension)) == "the original") << "the original was replaced";
            EXPECT_EQ(temporariesIn(out), std::set<std::string>{});
        }
    }
}

// Widths that tell the inputs apart in an action.
class PlantOnWidthAction : public Action {
public:
    PlantOnWidthAction(int width, fs::path path) : width_(width), path_(std::move(path)) {}
    std::error_code perform(vips::VImage& image) override {
        if (image.width() == width_) {
            testsupport::writeFile(path_, "another program's");
        }
        return {};
    }
    ActionMeta meta() override { return {"Plant", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    int width_;
    fs::path path_;
};

// A mount without hard links or moves that must not replace (FUSE file systems of removable
// disks, shares): Rename and Skip claim the final name by creating it exclusively and move the
// finished file over their claim. A file there before the run, and one that appears after the
// claim while the file is in hand, stay as they are.
TEST_F(SavedToDiskTest, WithoutLinksOrMovesThatMustNotReplaceRenameAndSkipStillSaveAndReplaceNothing) {
    struct Case {
        ConflictPolicy policy;
        std::uint64_t succeeded;
        std::uint64_t skipped;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {ConflictPolicy::Rename, 3, 0, {"p0.png", "p0 (1).png", "p1.png", "p1 (1).png", "p2.png"}},
        {ConflictPolicy::Skip, 1, 2, {"p0.png", "p1.png", "p2.png"}},
    };
    fs::create_directories(dir / "in");
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(test::writeImage(dir / "in" / ("p" + std::to_string(i) + ".png"), 16 + i, 12));
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(c.policy));
        const fs::path out = dir / ("out" + std::to_string(n++));
        fs::create_directories(out);
        testsupport::writeFile(out / "p0.png", "the original");
        shim.reset();
        shim.refuseUnnamedFiles(true);
        shim.refuseLinks(true);
        const test::JobRun done =
            run(files, out, c.policy, test::actionList(std::make_unique<PlantOnWidthAction>(17, out / "p1.png")));
        shim.reset();
        for (const JobFileResult& result : done.results) {
            EXPECT_TRUE(!result.error || result.error == ErrorCode::FileSkipped)
                << result.output.filename() << ": " << result.reason;
            if (!result.error) {
                EXPECT_TRUE(loadImage(result.output)) << result.output;
            }
        }
        EXPECT_EQ(done.summary.succeeded, c.succeeded);
        EXPECT_EQ(done.summary.skipped, c.skipped);
        EXPECT_TRUE(testsupport::readFile(out / "p0.png") == "the original");
        EXPECT_TRUE(testsupport::readFile(out / "p1.png") == "another program's");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) names.insert(entry.path().filename());
        EXPECT_EQ(names, c.names);
    }
}

// Removes the output folder, with all it holds, as the file is in hand before its save.
class RemoveFolderAction : public Action {
public:
    explicit RemoveFolderAction(fs::path folder) : folder_(std::move(folder)) {}
    std::error_code perform(vips::VImage&) override {
        fs::remove_all(folder_);
        return {};
    }
    ActionMeta meta() override { return {"Remove", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    fs::path folder_;
};

// The output folder removed during the run, before a file's temporary is made or while it is
// flushed: the file fails saying that the folder is gone, not that its temporary was replaced.
TEST_F(SavedToDiskTest, AnOutputFolderRemovedDuringTheRunFailsTheFileSayingItIsGone) {
    struct Case {
        bool whileFlushed;
        bool unnamed;
        ConflictPolicy policy;
    };
    const Case cases[] = {{false, true, ConflictPolicy::Rename},    {false, false, ConflictPolicy::Rename},
                          {true, true, ConflictPolicy::Rename},     {true, false, ConflictPolicy::Rename},
                          {true, true, ConflictPolicy::Overwrite},  {true, false, ConflictPolicy::Overwrite}};
    const std::vector<fs::path> files = inputs(1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.whileFlushed ? "while flushed" : "before the save") << ", policy "
                                        << static_cast<int>(c.policy)
                                        << (c.unnamed ? ", files without names" : ", named temporaries only"));
        const fs::path out = dir / ("out" + std::to_string(n++));
        fs::create_directories(out);
        shim.reset();
        shim.refuseUnnamedFiles(!c.unnamed);
        std::vector<std::unique_ptr<Action>> actions;
        if (c.whileFlushed) {
            shim.removeBeforeFlush(fs::canonical(out).string());
        } else {
            actions = test::actionList(std::make_unique<RemoveFolderAction>(out));
        }
        const test::JobRun done = run(files, out, c.policy, std::move(actions));
        shim.reset();
        ASSERT_EQ(done.results.size(), 1u);
        EXPECT_EQ(done.results[0].error, make_error_code(ErrorCode::SaveFailed));
        EXPECT_NE(done.results[0].reason.find("the output folder is gone"), std::string::npos)
            << done.results[0].reason;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace pelmor::image
