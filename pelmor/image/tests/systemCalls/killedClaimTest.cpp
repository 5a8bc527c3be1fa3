#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"
#include "testing/diskMount.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// Where a move that must not replace claims the name first: the seam's folder without links, and
// a stick's and a camera card's file systems through their FUSE drivers, mounted at "disk".
const std::vector<std::string>& disks() {
    static const std::vector<std::string> table{"system-call seam", "fusefat", "exfat-fuse"};
    return table;
}

constexpr std::string_view kUnmade = "--- disk not made here: ";

std::vector<fs::path> inputsIn(const fs::path& folder, test::PictureSizes& sizes) {
    std::vector<fs::path> inputs;
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(test::writeImage(folder / fmt::format("in-{}.png", static_cast<char>('a' + i)), 30 + i, 20));
        sizes[inputs.back()] = {30 + i, 20};
    }
    return inputs;
}

// Run by the child below in a process of its own: the run killed between its first claim of a
// name and the move over it.
TEST(KilledClaimChild, DISABLED_KilledRun) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const fs::path folder = std::getenv("PELMOR_TEST_FOLDER");
    const auto policy = static_cast<ConflictPolicy>(std::stoi(std::getenv("PELMOR_TEST_POLICY")));
    // The seam's folder has neither links nor files without names, as those drivers have none.
    const bool seam = std::string(std::getenv("PELMOR_TEST_SEAM")) == "1";
    shim.refuseLinks(seam);
    shim.refuseUnnamedFiles(seam);
    shim.killAtClaimMove();
    test::PictureSizes sizes;
    test::runJob(inputsIn(folder / "in", sizes), {}, fs::path(std::getenv("PELMOR_TEST_OUT")), policy,
                 std::getenv("PELMOR_TEST_PATTERN"), 1);
}

// Run by the tests below in a process of its own: the run killed at its first claim of a name,
// after it recorded the claim and before it made it ("before"), or once it made it and before it
// wrote the claim's words into it ("after").
TEST(KilledClaimChild, DISABLED_KilledNearClaim) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const fs::path folder = std::getenv("PELMOR_TEST_FOLDER");
    test::PictureSizes sizes;
    const std::vector<fs::path> inputs = inputsIn(folder / "in", sizes);
    shim.refuseLinks(true);
    shim.refuseUnnamedFiles(true);
    if (std::string(std::getenv("PELMOR_TEST_KILL")) == "after") {
        shim.killAfterClaim();
    } else {
        shim.killAtClaim();
    }
    test::runJob(inputs, {}, folder / "out", ConflictPolicy::Rename, "{name}", 1);
}

// A run into the folder's "out", killed near its first claim (see above).
testsupport::ChildOutcome killedNearClaim(const fs::path& folder, const std::string& when) {
    return testsupport::runChildTest(testsupport::currentProgram(), "KilledClaimChild.DISABLED_KilledNearClaim",
                                     folder, {"PELMOR_TEST_FOLDER=" + folder.string(), "PELMOR_TEST_KILL=" + when});
}

// The run after a killed one, in the seam's folder without links, into the same output folder:
// each picture written whole.
test::JobRun runAgain(test::SystemCallShim& shim, const std::vector<fs::path>& inputs, const fs::path& out,
                      const test::PictureSizes& sizes) {
    shim.refuseLinks(true);
    shim.refuseUnnamedFiles(true);
    test::JobRun again = test::runJob(inputs, {}, out, ConflictPolicy::Rename);
    shim.reset();
    EXPECT_EQ(again.summary.succeeded, inputs.size());
    EXPECT_TRUE(test::picturesLost(again, sizes).empty());
    return again;
}

// Run by the test below in a process of its own, whose mount namespace holds the disk: under
// Rename and Skip a run killed between its claim and its move, then a run again.
TEST(KilledClaimChild, DISABLED_OnOneDisk) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const fs::path folder = std::getenv("PELMOR_TEST_FOLDER");
    const std::string disk = disks().at(std::stoul(std::getenv("PELMOR_TEST_ROW")));
    const bool seam = disk == disks().front();
    std::unique_ptr<testsupport::DiskMount> mounted;
    if (!seam) {
        if (!testsupport::ownMountNamespace()) {
            std::cout << kUnmade << "no mount namespace of its own (root only)\n" << std::flush;
            return;
        }
        mounted = disk == "fusefat"
                      ? std::make_unique<testsupport::DiskMount>(
                            folder / "disk.img", 64u << 20, std::vector<std::string>{"mkfs.fat"}, folder / "disk", "",
                            std::vector<std::string>{"fusefat", "-o", "rw+"})
                      : std::make_unique<testsupport::DiskMount>(
                            folder / "disk.img", 64u << 20, std::vector<std::string>{"mkfs.exfat"}, folder / "disk", "",
                            std::vector<std::string>{"mount.exfat-fuse"});
        if (!mounted->why().empty()) {
            std::cout << kUnmade << mounted->why() << "\n" << std::flush;
            return;
        }
    }
    test::PictureSizes sizes;
    const std::vector<fs::path> inputs = inputsIn(folder / "in", sizes);
    using enum ConflictPolicy;
    for (const auto& [policy, pattern] : {std::pair(Rename, "{name}"), std::pair(Skip, "{name}"),
                                          std::pair(Rename, "sub/{name}"), std::pair(Skip, "sub/{name}")}) {
        SCOPED_TRACE(testing::Message() << disk << ", policy " << static_cast<int>(policy) << ", " << pattern);
        const fs::path out = folder / "disk" / fmt::format("out{}-{}", static_cast<int>(policy), pattern[0]);
        const fs::path written = out / fs::path(pattern).parent_path();
        fs::create_directories(written);
        const auto killed = testsupport::runChildTest(
            testsupport::currentProgram(), "KilledClaimChild.DISABLED_KilledRun", folder,
            {"PELMOR_TEST_FOLDER=" + folder.string(), "PELMOR_TEST_OUT=" + out.string(),
             "PELMOR_TEST_POLICY=" + std::to_string(static_cast<int>(policy)),
             std::string("PELMOR_TEST_PATTERN=") + pattern, std::string("PELMOR_TEST_SEAM=") + (seam ? "1" : "0")});
        ASSERT_EQ(killed.exitCode, -1) << "killed between the claim and the move: " << killed.out << killed.err;

        shim.refuseLinks(seam);
        shim.refuseUnnamedFiles(seam);
        const test::JobRun again = test::runJob(inputs, {}, out, policy, pattern);
        shim.reset();
        EXPECT_EQ(again.summary.succeeded, inputs.size()) << "each picture written";
        EXPECT_TRUE(test::picturesLost(again, sizes).empty());
        for (const JobFileResult& result : again.results) {
            EXPECT_EQ(result.output.filename(), result.input.filename())
                << result.error.message() << ": " << result.reason;
        }
        for (const auto& entry : fs::directory_iterator(written)) {
            EXPECT_GT(entry.file_size(), 0u) << entry.path().filename() << " is left empty";
        }
    }
}

// A run killed between its claim of a name and the move over it (a crash, a forced quit, a pulled
// stick) leaves nothing that the next run takes for a picture: that run writes each picture under
// its own name and leaves no empty file.
TEST(KilledClaim, TheNextRunTakesAKilledRunsEmptyClaimBack) {
    for (std::size_t i = 0; i < disks().size(); ++i) {
        SCOPED_TRACE(disks()[i]);
        testsupport::TempDir dir;
        const auto child = testsupport::runChildTest(
            testsupport::currentProgram(), "KilledClaimChild.DISABLED_OnOneDisk", dir.path(),
            {"PELMOR_TEST_FOLDER=" + dir.path().string(), "PELMOR_TEST_ROW=" + std::to_string(i)});
        if (const auto unmade = testsupport::saidAfter(child.out, kUnmade)) {
            std::cout << "[ note ] " << disks()[i] << ": " << *unmade << "\n";
            continue;
        }
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    }
}

// A run killed after it recorded its claim of a name but before it made the claim leaves that name
// to whoever makes it next: the next run's sweep leaves the user's empty file of that name be, and
// that run writes each picture beside the user's files.
TEST(KilledClaim, TheNextRunLeavesAFileItDidNotMakeUnderAClaimedName) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    testsupport::TempDir dir;
    const auto killed = killedNearClaim(dir.path(), "before");
    ASSERT_EQ(killed.exitCode, -1) << "killed before its claim: " << killed.out << killed.err;
    test::PictureSizes sizes;
    const std::vector<fs::path> inputs = inputsIn(dir.path() / "in", sizes);
    // The user's own empty files, made after the killed run under the names it meant to write.
    const fs::path out = dir.path() / "out";
    for (const fs::path& input : inputs) {
        std::ofstream(out / input.filename()).flush();
    }
    const test::JobRun again = runAgain(shim, inputs, out, sizes);
    for (const JobFileResult& result : again.results) {
        EXPECT_EQ(result.output.filename(), fs::path(result.input.stem().string() + " (1).png"))
            << "written beside the user's file of its name";
        EXPECT_TRUE(fs::exists(out / result.input.filename())) << "the user's " << result.input.filename() << " kept";
    }
}

// A run killed as soon as its claim of a name exists, before the claim holds any words, leaves an
// empty file under the output's name: the next run's sweep takes it back as its record names it,
// and writes each picture under its own name. The user's empty files of those names stay (the
// test above).
TEST(KilledClaim, TheNextRunTakesBackAClaimKilledBeforeItsWords) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    testsupport::TempDir dir;
    const auto killed = killedNearClaim(dir.path(), "after");
    ASSERT_EQ(killed.exitCode, -1) << "killed after its claim: " << killed.out << killed.err;
    const fs::path out = dir.path() / "out";
    std::size_t claims = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        claims += entry.path().filename().string().starts_with(".pelmor-") ? 0u : 1u;
    }
    ASSERT_EQ(claims, 1u) << "the killed run's one claim, empty, under an output's name";

    test::PictureSizes sizes;
    const std::vector<fs::path> inputs = inputsIn(dir.path() / "in", sizes);
    const test::JobRun again = runAgain(shim, inputs, out, sizes);
    for (const JobFileResult& result : again.results) {
        EXPECT_EQ(result.output.filename(), result.input.filename()) << result.error.message() << ": " << result.reason;
    }
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_GT(entry.file_size(), 0u) << entry.path().filename() << " is left empty";
    }
}

}  // namespace
}  // namespace pelmor::image
