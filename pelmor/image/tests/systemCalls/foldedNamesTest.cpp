#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"
#include "testing/diskMount.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Inputs whose names differ in letter case alone, each pair in a folder of its own so that a
// folder that folds letter case may hold them too: "Photo{i}.JPG" and "photo{i}.png", each a
// picture of a size of its own.
struct Pairs {
    std::vector<fs::path> inputs;
    test::PictureSizes sizes;
};

Pairs pairsIn(const fs::path& folder, int count) {
    Pairs pairs;
    for (int i = 0; i < count; ++i) {
        for (const bool jpeg : {true, false}) {
            const fs::path path =
                folder / (jpeg ? "a" : "b") / (jpeg ? fmt::format("Photo{}.JPG", i) : fmt::format("photo{}.png", i));
            fs::create_directories(path.parent_path());
            const int width = 16 + 2 * i + (jpeg ? 0 : 1);
            pairs.inputs.push_back(test::writeImage(path, width, 12));
            pairs.sizes[path] = {width, 12};
        }
    }
    return pairs;
}

// The entry that the shim's folding folder finds for a path: its name whatever its letter case.
fs::path foundByFolding(const fs::path& path) {
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (lowered(entry.path().filename().string()) == lowered(path.filename().string())) {
            return entry.path();
        }
    }
    return path;
}

// Both outputs of a pair take one name as the folder compares names. Overwrite and Rename write
// each of them under a name of its own; Skip writes the first and skips the second, which the
// folder holds. Overwrite run again replaces what it wrote the first time, where the folder tells
// an output from an older file of the same bytes.
struct FoldedCase {
    ConflictPolicy policy;
    std::size_t workers;
};
constexpr FoldedCase kEveryPolicy[] = {{ConflictPolicy::Overwrite, 1}, {ConflictPolicy::Overwrite, 2},
                                       {ConflictPolicy::Rename, 1},    {ConflictPolicy::Rename, 2},
                                       {ConflictPolicy::Skip, 1},      {ConflictPolicy::Skip, 2}};

void expectEveryPictureKept(const fs::path& out, const Pairs& pairs, const std::string& where,
                            const std::function<fs::path(const fs::path&)>& opens = {},
                            std::span<const FoldedCase> cases = kEveryPolicy, bool sameNamesAgain = true) {
    int n = 0;
    for (const FoldedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << where << ", policy " << static_cast<int>(c.policy) << ", " << c.workers
                                        << " workers");
        const fs::path folder = out / std::to_string(n++);
        fs::create_directories(folder);
        std::set<std::string> first;
        for (int round = 0; round < (c.policy == ConflictPolicy::Overwrite ? 2 : 1); ++round) {
            const test::JobRun done = test::runJob(
                pairs.inputs,
                test::actionList(std::make_unique<test::FormatOnlyAction>(OutputFormat{ImageFormat::PNG, {}})), folder,
                c.policy, "{name}", c.workers);
            const std::uint64_t pairCount = pairs.inputs.size() / 2;
            EXPECT_EQ(done.summary.failed, 0u);
            for (const JobFileResult& result : done.results) {
                if (result.error && result.error != ErrorCode::FileSkipped) {
                    ADD_FAILURE() << result.input << ": " << result.error.message() << ": " << result.reason;
                }
            }
            EXPECT_EQ(done.summary.skipped, c.policy == ConflictPolicy::Skip ? pairCount : 0u);
            for (const JobFileResult& lost : test::picturesLost(done, pairs.sizes, opens)) {
                auto written = loadImage(opens ? opens(lost.output) : lost.output);
                ADD_FAILURE() << "round " << round << ": " << lost.input << " reported as " << lost.output << " width "
                              << (written ? written->width() : -1) << " not " << pairs.sizes.at(lost.input).first;
            }
            std::set<std::string> written;
            for (const JobFileResult& result : done.results) {
                if (!result.error) {
                    EXPECT_TRUE(written.insert(lowered(result.output.filename().string())).second) << result.output;
                }
            }
            if (round == 0) {
                first = written;
            }
            if (sameNamesAgain) {
                EXPECT_EQ(written, first) << "round " << round;
            }
        }
    }
}

TEST(FoldedNames, AFolderThatFoldsLetterCaseTakesEveryOutputUnderANameOfItsOwn) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded()) << "the test runs with the system call shim preloaded";
    TempDir dir;
    const Pairs one = pairsIn(dir.path() / "one", 1);
    const Pairs many = pairsIn(dir.path() / "many", 25);
    const fs::path out = fs::canonical(dir.path()) / "folding";
    fs::create_directories(out);
    shim.foldLetterCase(out.string());
    expectEveryPictureKept(out / "one", one, "one pair", foundByFolding);
    expectEveryPictureKept(out / "many", many, "25 pairs", foundByFolding);
}

// Where the folder neither links nor moves without replacing, a move is a claim of the name and
// a move over it: another worker's look at the name in its other letter case meanwhile finds the
// empty claim, which it must not take for a file Overwrite may replace.
TEST(FoldedNames, AMoveInStepsIsOneStepToTheRunsOtherFiles) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded()) << "the test runs with the system call shim preloaded";
    TempDir dir;
    const Pairs one = pairsIn(dir.path() / "one", 1);
    const fs::path out = fs::canonical(dir.path()) / "folding";
    fs::create_directories(out);
    shim.foldLetterCase(out.string());
    shim.refuseUnnamedFiles(true);
    shim.refuseLinks(true);
    for (const FoldedCase& c : kEveryPolicy) {
        if (c.workers == 2) {
            shim.holdClaim(2000);
            const FoldedCase held[] = {c};
            expectEveryPictureKept(out / std::to_string(static_cast<int>(c.policy)), one, "a claim held",
                                   foundByFolding, held, false);
        }
    }
}

// A stick's file system, through a FUSE driver that gives each name it is asked for a node of
// its own: the same file is no one inode under two names. Empty when mounted, else why not.
std::string mountStick(const fs::path& folder, std::unique_ptr<testsupport::DiskMount>& stick) {
    if (::geteuid() != 0) {
        return "not root";
    }
    stick = std::make_unique<testsupport::DiskMount>(folder / "stick.img", 64u << 20,
                                                     std::vector<std::string>{"mkfs.exfat"}, folder / "stick", "",
                                                     std::vector<std::string>{"mount.exfat-fuse"});
    return stick->why();
}

constexpr std::string_view kUnmade = "--- stick not mounted here: ";

// Run by the test below in a process of its own, whose mount namespace holds the stick: a FUSE
// mount in the machine's own namespace dies whenever another process's copy of that namespace
// goes, as any test of mounts running beside this one makes and drops.
TEST(FoldedNamesChild, DISABLED_OnAnExfatStick) {
    const char* folderText = std::getenv("PELMOR_TEST_FOLDER");
    ASSERT_NE(folderText, nullptr);
    const fs::path folder = folderText;
    if (!testsupport::ownMountNamespace()) {
        std::cout << kUnmade << "no mount namespace of its own (root only)\n" << std::flush;
        return;
    }
    std::unique_ptr<testsupport::DiskMount> stick;
    if (const std::string why = mountStick(folder, stick); !why.empty()) {
        std::cout << kUnmade << why << "\n" << std::flush;
        return;
    }
    const Pairs one = pairsIn(folder / "one", 1);
    const Pairs many = pairsIn(folder / "many", 25);
    // Its times are whole seconds and its nodes one per name: a run again within the second
    // writes outputs that nothing tells from the last run's of the same bytes, which may take a
    // number more; none is lost.
    expectEveryPictureKept(folder / "stick" / "one", one, "one pair", {}, kEveryPolicy, false);
    expectEveryPictureKept(folder / "stick" / "many", many, "25 pairs", {}, kEveryPolicy, false);
}

TEST(FoldedNames, AnExfatStickTakesEveryOutputUnderANameOfItsOwn) {
    TempDir dir;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(), "FoldedNamesChild.DISABLED_OnAnExfatStick",
                                                 dir.path(), {"PELMOR_TEST_FOLDER=" + dir.path().string()});
    if (const auto unmade = testsupport::saidAfter(child.out, kUnmade)) {
        GTEST_SKIP() << "no exFAT mount here: " << *unmade;
    }
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

// Not a test: the tally of pictures kept that a report of these runs gives, printed. Run by name
// with --gtest_also_run_disabled_tests, as root for the exFAT stick.
TEST(FoldedNames, DISABLED_TallyOfPicturesKept) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    TempDir dir;
    const auto toPng = [] {
        return test::actionList(std::make_unique<test::FormatOnlyAction>(OutputFormat{ImageFormat::PNG, {}}));
    };
    const auto report = [](const std::string& what, int runs, std::size_t outputs, std::size_t lost) {
        std::printf("%s: %d runs, %zu outputs checked, %zu pictures lost\n", what.c_str(), runs, outputs, lost);
    };
    // Overwrite into the source folder of 51 files: 25 stems as JPEG and PNG, and one more.
    for (const std::size_t workers : {1u, 2u}) {
        const int runs = workers == 1 ? 5 : 21;
        std::size_t outputs = 0;
        std::size_t lost = 0;
        for (int run = 0; run < runs; ++run) {
            const fs::path folder = dir.path() / fmt::format("source{}-{}", workers, run);
            fs::create_directories(folder);
            std::vector<fs::path> inputs;
            test::PictureSizes sizes;
            for (int i = 0; i < 26; ++i) {
                for (const char* extension : {".jpg", ".png"}) {
                    if (i == 25 && extension[1] == 'p') continue;
                    const int width = 20 + 2 * i + (extension[1] == 'p' ? 1 : 0);
                    inputs.push_back(test::writeImage(folder / fmt::format("p{}{}", i, extension), width, 12));
                    sizes[inputs.back()] = {width, 12};
                }
            }
            const test::JobRun done = test::runJob(inputs, toPng(), folder, ConflictPolicy::Overwrite, "{name}", workers);
            outputs += done.results.size();
            lost += test::picturesLost(done, sizes).size();
        }
        report(fmt::format("source folder, Overwrite, {} workers", workers), runs, outputs, lost);
    }
    // Skip: a cut x.jpg and a good x.png into an empty folder; the good one skipped is lost.
    {
        const fs::path in = dir.path() / "skip";
        fs::create_directories(in);
        const fs::path cut = testsupport::writeFile(in / "x.jpg", "not an image");
        const fs::path good = test::writeImage(in / "x.png");
        std::size_t lost = 0;
        for (int run = 0; run < 8; ++run) {
            const test::JobRun done = test::runJob({cut, good}, test::actionList(std::make_unique<test::FormatOnlyAction>(
                                                                     OutputFormat{ImageFormat::WEBP, {}})),
                                                   dir.path() / fmt::format("skipped{}", run), ConflictPolicy::Skip,
                                                   "{name}", static_cast<std::size_t>(run % 2 + 1));
            for (const JobFileResult& result : done.results) {
                lost += result.input == good && result.error ? 1u : 0u;
            }
        }
        report("Skip after a failed claimant", 8, 16, lost);
    }
    // Overwrite run again and again from a card's two folders of the same names.
    {
        std::vector<fs::path> inputs;
        for (const char* folder : {"100CANON", "101CANON"}) {
            fs::create_directories(dir.path() / "DCIM" / folder);
            for (int i = 1; i <= 5; ++i) {
                inputs.push_back(test::writeImage(dir.path() / "DCIM" / folder / fmt::format("IMG_000{}.JPG", i)));
            }
        }
        std::string counts;
        for (int run = 0; run < 3; ++run) {
            test::runJob(inputs, {}, dir.path() / "card", ConflictPolicy::Overwrite);
            counts += fmt::format(" {}", std::distance(fs::directory_iterator(dir.path() / "card"), fs::directory_iterator{}));
        }
        std::printf("card run again, Overwrite: files after each of 3 runs:%s\n", counts.c_str());
    }
    // A folder that folds letter case: 25 pairs and one more file, Overwrite.
    const auto folding = [&](const fs::path& out, const std::function<fs::path(const fs::path&)>& opens,
                             const std::string& what) {
        Pairs pairs = pairsIn(dir.path() / ("pairs-" + what), 25);
        pairs.inputs.push_back(test::writeImage(dir.path() / ("pairs-" + what) / "lone.png", 99, 12));
        pairs.sizes[pairs.inputs.back()] = {99, 12};
        std::size_t outputs = 0;
        std::size_t lost = 0;
        for (int run = 0; run < 8; ++run) {
            const test::JobRun done = test::runJob(pairs.inputs, toPng(), out / std::to_string(run),
                                                   ConflictPolicy::Overwrite, "{name}", 2);
            outputs += done.results.size();
            lost += test::picturesLost(done, pairs.sizes, opens).size();
        }
        report("letter case folded (" + what + "), Overwrite, 2 workers", 8, outputs, lost);
    };
    const fs::path seam = fs::canonical(dir.path()) / "folding";
    fs::create_directories(seam);
    shim.foldLetterCase(seam.string());
    folding(seam, foundByFolding, "system-call seam");
    shim.reset();
    std::unique_ptr<testsupport::DiskMount> stick;
    if (mountStick(dir.path(), stick).empty()) {
        folding(dir.path() / "stick", {}, "FUSE exFAT");
    }
}

}  // namespace
}  // namespace pelmor::image
