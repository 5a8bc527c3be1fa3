#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include <re2/re2.h>

#include "pelmor/casabel/data/directoryScanner.hpp"
#include "testSupport.hpp"

namespace pelmor::casabel {
namespace {

using test::makeFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

std::shared_ptr<re2::RE2> imagePattern() {
    return std::make_shared<re2::RE2>(R"(\.(?i:jpe?g|png|gif|tiff?|webp)$)");
}

struct Walk {
    std::vector<std::size_t> batchSizes;
    std::vector<fs::path> paths;
    std::size_t result = 0;
};

Walk walk(const fs::path& root, DirectoryScanner::Options options,
          std::vector<std::shared_ptr<re2::RE2>> include = {imagePattern()},
          std::vector<std::shared_ptr<re2::RE2>> exclude = {}, std::stop_token stop = {}) {
    Walk w;
    const DirectoryScanner scanner(options, std::move(include), std::move(exclude));
    w.result = scanner.scan(
        root,
        [&w](const PathList& batch) {
            w.batchSizes.push_back(batch.size());
            w.paths.insert(w.paths.end(), batch.begin(), batch.end());
        },
        stop);
    return w;
}

std::set<std::string> names(const std::vector<fs::path>& paths, const fs::path& root) {
    std::set<std::string> out;
    for (const fs::path& path : paths) {
        out.insert(path.lexically_relative(root).generic_string());
    }
    return out;
}

DirectoryScanner::Options flat(std::uint64_t batchSize = 100) { return {false, std::nullopt, batchSize}; }
DirectoryScanner::Options deep(std::optional<std::uint64_t> maxDepth = std::nullopt, std::uint64_t batchSize = 100) {
    return {true, maxDepth, batchSize};
}

TEST(DirectoryScanner, DeliversFullBatchesThenTheRest) {
    struct Case {
        int files;
        std::uint64_t batchSize;
        std::vector<std::size_t> batches;
    };
    const Case cases[] = {
        {10, 4, {4, 4, 2}},
        {8, 4, {4, 4}},
        {3, 0, {1, 1, 1}},
        {0, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files, batch size " << c.batchSize);
        TempDir dir;
        for (int i = 0; i < c.files; ++i) {
            makeFile(dir / ("img" + std::to_string(i) + ".jpg"));
        }
        const Walk w = walk(dir.path(), flat(c.batchSize));
        EXPECT_EQ(w.batchSizes, c.batches);
        EXPECT_EQ(w.result, static_cast<std::size_t>(c.files));
        EXPECT_EQ(w.paths.size(), w.result);
    }
}

TEST(DirectoryScanner, ImagePatternTestsOnlyTheEndingAndRecursionEntersFolders) {
    TempDir dir;
    for (const char* name : {"a.JPG", "b.jpeg", "c.Png", "d.tif", "e.TIFF", "f.webp", "g.jpg.txt", "h.jpgx", "i.bmp",
                             "jpg", "x.jpg/inner.gif", "sub/deeper/k.png"}) {
        makeFile(dir / name);
    }

    const Walk top = walk(dir.path(), flat());
    EXPECT_EQ(names(top.paths, dir.path()),
              (std::set<std::string>{"a.JPG", "b.jpeg", "c.Png", "d.tif", "e.TIFF", "f.webp"}));

    const Walk all = walk(dir.path(), deep());
    EXPECT_EQ(names(all.paths, dir.path()),
              (std::set<std::string>{"a.JPG", "b.jpeg", "c.Png", "d.tif", "e.TIFF", "f.webp", "x.jpg/inner.gif",
                                     "sub/deeper/k.png"}));
    // Paths are the root as given joined with the entry's place below it.
    for (const fs::path& path : all.paths) {
        EXPECT_EQ(path.string().rfind(dir.path().string(), 0), 0u) << path;
    }
}

// Paths come in the order of a depth-first walk through each folder's listing, a subfolder's
// files before the entries listed after it, with every byte of their names as the folder has
// them: names that are no UTF-8 and paths of thousands of bytes included.
TEST(DirectoryScanner, PathsKeepTheListingsOrderAndTheirBytes) {
    TempDir dir;
    fs::path longFolder = dir / "long";
    while (longFolder.native().size() < 3500) {
        longFolder /= std::string(200, 'd');
    }
    const std::vector<fs::path> files = {
        dir / "caf\xe9.jpg",
        dir / "\xff\xfe\x80.png",
        dir / "\xc3\xa9t\xc3\xa9.webp",
        longFolder / (std::string(250, 'n') + ".jpg"),
        dir / "b" / "one.gif",
        dir / "b" / "c" / "two.tif",
        dir / "b" / "\xe9\xe9" / "three.jpeg",
        dir / "z.png",
        dir / "notes.txt",
    };
    for (const fs::path& file : files) {
        makeFile(file);
    }
    std::vector<fs::path> expected;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file() && entry.path().extension() != ".txt") {
            expected.push_back(entry.path());
        }
    }
    ASSERT_EQ(expected.size(), files.size() - 1);
    for (const std::uint64_t batchSize : {1u, 3u, 100u}) {
        SCOPED_TRACE(batchSize);
        const Walk w = walk(dir.path(), deep(std::nullopt, batchSize));
        EXPECT_EQ(w.paths, expected);
    }
}

TEST(DirectoryScanner, DepthLimitListsButDoesNotEnterDeepFolders) {
    TempDir dir;
    makeFile(dir / "top.jpg");
    makeFile(dir / "one/mid.jpg");
    makeFile(dir / "one/two/low.jpg");

    EXPECT_EQ(names(walk(dir.path(), deep(0)).paths, dir.path()), names(walk(dir.path(), flat()).paths, dir.path()));
    EXPECT_EQ(names(walk(dir.path(), deep(1)).paths, dir.path()), (std::set<std::string>{"top.jpg", "one/mid.jpg"}));
    EXPECT_EQ(walk(dir.path(), deep()).result, 3u);
}

TEST(DirectoryScanner, IncludeAndExcludePatterns) {
    TempDir dir;
    for (const char* name : {"keep.txt", "photo.jpg", "skip.tmp", "noext"}) {
        makeFile(dir / name);
    }
    const auto tmp = std::make_shared<re2::RE2>(R"(\.tmp$)");
    EXPECT_EQ(names(walk(dir.path(), flat(), {}, {tmp}).paths, dir.path()),
              (std::set<std::string>{"keep.txt", "photo.jpg", "noext"}));
    const auto txt = std::make_shared<re2::RE2>("txt");
    EXPECT_EQ(names(walk(dir.path(), flat(), {imagePattern(), txt}, {tmp}).paths, dir.path()),
              (std::set<std::string>{"keep.txt", "photo.jpg"}));
    const auto photo = std::make_shared<re2::RE2>("^photo");
    EXPECT_EQ(names(walk(dir.path(), flat(), {imagePattern(), txt}, {photo}).paths, dir.path()),
              (std::set<std::string>{"keep.txt"}));
}

TEST(DirectoryScanner, StopRequests) {
    TempDir dir;
    for (int i = 0; i < 9; ++i) {
        makeFile(dir / ("img" + std::to_string(i) + ".png"));
    }

    std::stop_source early;
    early.request_stop();
    const Walk none = walk(dir.path(), flat(2), {imagePattern()}, {}, early.get_token());
    EXPECT_EQ(none.result, 0u);
    EXPECT_TRUE(none.batchSizes.empty());

    std::stop_source midway;
    std::size_t delivered = 0;
    const DirectoryScanner scanner(flat(2), {imagePattern()}, {});
    const std::size_t result = scanner.scan(
        dir.path(),
        [&](const PathList& batch) {
            delivered += batch.size();
            midway.request_stop();
        },
        midway.get_token());
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(delivered, result);
}

TEST(DirectoryScanner, MissingRootLogsOneErrorLine) {
    TempDir dir;
    const test::LogCapture log;
    const Walk w = walk(dir / "absent", deep());
    EXPECT_EQ(w.result, 0u);
    EXPECT_TRUE(w.batchSizes.empty());
    const auto lines = log.linesContaining("DirectoryScanner::scan: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::hasLevel(lines[0], "error")) << lines[0];
    EXPECT_NE(lines[0].find("\"" + (dir / "absent").string() + "\": "), std::string::npos) << lines[0];
}

TEST(DirectoryScanner, LinksAndVanishedEntries) {
    TempDir dir;
    makeFile(dir / "real/inside.jpg");
    makeFile(dir / "file.jpg");
    fs::create_symlink(dir / "file.jpg", dir / "link.jpg");
    fs::create_symlink(dir / "real", dir / "folderlink");
    fs::create_symlink(dir / "gone.jpg", dir / "broken.jpg");

    const test::LogCapture log;
    const Walk w = walk(dir.path(), deep());
    // A link to a file counts under its own name; a link to a folder is not entered.
    EXPECT_EQ(names(w.paths, dir.path()), (std::set<std::string>{"real/inside.jpg", "file.jpg", "link.jpg"}));
    const auto warnings = log.linesContaining("DirectoryScanner::scan: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(test::hasLevel(warnings[0], "warning")) << warnings[0];
    EXPECT_NE(warnings[0].find("broken.jpg"), std::string::npos) << warnings[0];
}

TEST(DirectoryScanner, FolderRemovedDuringTheWalk) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) {
        makeFile(dir / "doomed" / ("img" + std::to_string(i) + ".jpg"));
    }
    std::size_t delivered = 0;
    const DirectoryScanner scanner(deep(std::nullopt, 1), {imagePattern()}, {});
    const std::size_t result = scanner.scan(
        dir.path(),
        [&](const PathList& batch) {
            delivered += batch.size();
            fs::remove_all(dir / "doomed");
        },
        {});
    // Whatever the walk had already read of the folder vanished with it and is skipped.
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(delivered, 1u);
}

// The callee removes the tree around the folder being read: the rest of that folder, its
// parent's later entries and a sibling folder not yet entered are all skipped as vanished, and
// the walk is not ended by an error.
TEST(DirectoryScanner, TreeRemovedDuringTheWalk) {
    TempDir dir;
    for (int i = 0; i < 10; ++i) {
        makeFile(dir / "tree/inner" / ("img" + std::to_string(i) + ".jpg"));
        makeFile(dir / "tree/later" / ("img" + std::to_string(i) + ".jpg"));
        makeFile(dir / "tree" / ("top" + std::to_string(i) + ".jpg"));
    }
    const test::LogCapture log;
    const DirectoryScanner scanner(deep(std::nullopt, 1), {imagePattern()}, {});
    std::size_t delivered = 0;
    const std::size_t result = scanner.scan(
        dir.path(),
        [&](const PathList& batch) {
            delivered += batch.size();
            fs::remove_all(dir / "tree");
        },
        {});
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(delivered, 1u);
    for (const std::string& line : log.linesContaining("DirectoryScanner::scan: ")) {
        EXPECT_TRUE(test::hasLevel(line, "warning")) << line;
    }
}

TEST(DirectoryScanner, UnreadableFoldersAreSkippedSilently) {
    TempDir dir;
    makeFile(dir / "open/a.jpg");
    makeFile(dir / "open/b.jpg");
    makeFile(dir / "locked/c.jpg");
    fs::permissions(dir / "locked", fs::perms::none);

    const int found = test::runUnprivileged([&] {
        const Walk w = walk(dir.path(), deep());
        return static_cast<int>(w.result);
    });
    EXPECT_EQ(found, 2);

    const int fromLockedRoot = test::runUnprivileged([&] {
        const Walk w = walk(dir / "locked", deep());
        return w.batchSizes.empty() ? static_cast<int>(w.result) : 100;
    });
    EXPECT_EQ(fromLockedRoot, 0);
}

TEST(DirectoryScanner, ExceptionFromTheCallbackReachesTheCaller) {
    TempDir dir;
    makeFile(dir / "a.jpg");
    const DirectoryScanner scanner(flat(1), {imagePattern()}, {});
    EXPECT_THROW(scanner.scan(dir.path(), [](const PathList&) { throw std::runtime_error("full"); }, {}),
                 std::runtime_error);
}

// Runs the body in a child process that has only `spare` descriptors left under its limit; the
// body's result is the child's exit code.
int withSpareDescriptors(rlim_t spare, const std::function<int()>& body) {
    return testsupport::runInChild([&] {
        // The undefined-behaviour checker opens a pipe the first time it checks a virtual call on
        // a type; with no descriptor to spare it would fail the child. Running the body once with
        // every descriptor lets it remember each type the body uses, and one comparison of the
        // kind the walk makes when descriptors run short covers the error categories.
        static_cast<void>(body());
        static_cast<void>(std::error_code(EMFILE, std::generic_category()) == std::errc::too_many_files_open);
        rlim_t open = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++open;
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // The listing's own descriptor is closed again.
        limit.rlim_cur = open - 1 + spare;
        return ::setrlimit(RLIMIT_NOFILE, &limit) != 0 ? 255 : body();
    });
}

// A tree deeper than the walk may hold folders open, with a picture every ten levels: the walk
// finds every one with a handful of descriptors, whatever the depth.
TEST(DirectoryScanner, DeepTreeWithFewDescriptorsIsWalkedWhole) {
    TempDir dir;
    fs::path folder = dir.path();
    int pictures = 0;
    for (int level = 0; level < 60; ++level) {
        if (level % 10 == 0) {
            makeFile(folder / "p.jpg");
            ++pictures;
        }
        folder /= "d" + std::to_string(level);
    }
    makeFile(folder / "deepest.jpg");
    ++pictures;
    // Built before the child lowers its limit, so the walk is all the child does short of
    // descriptors.
    const DirectoryScanner scanner(deep(std::nullopt, 4), {imagePattern()}, {});
    for (const rlim_t spare : {rlim_t{1}, rlim_t{4}}) {
        const int result = withSpareDescriptors(spare, [&] {
            return static_cast<int>(scanner.scan(dir.path(), [](const PathList&) {}, {}));
        });
        EXPECT_EQ(result, pictures) << spare << " spare descriptors";
    }
}

TEST(DirectoryScanner, FoldersThatCannotBeReadAreCounted) {
    TempDir dir;
    makeFile(dir / "open/a.jpg");
    makeFile(dir / "locked/c.jpg");
    makeFile(dir / "open/locked too/d.jpg");
    fs::permissions(dir / "locked", fs::perms::none);
    fs::permissions(dir / "open/locked too", fs::perms::none);
    const int result = test::runUnprivileged([&] {
        const DirectoryScanner scanner(deep(), {imagePattern()}, {});
        const DirectoryScanner::Result found = scanner.walk(dir.path(), [](const PathList&) {}, {});
        return static_cast<int>(found.accepted) + 10 * static_cast<int>(found.unreadFolders);
    });
    EXPECT_EQ(result, 1 + 10 * 2);
}

}  // namespace
}  // namespace pelmor::casabel
