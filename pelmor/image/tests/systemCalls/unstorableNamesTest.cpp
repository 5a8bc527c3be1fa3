#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/unstorableNames.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// A disk's file system as the shim plays it: the error it refuses a name it cannot store with,
// and whether it has hard links, moves that must not replace and unnamed files.
struct Disk {
    std::string name;
    int error;
    bool fuse;
};

// exFAT through FUSE answers a name it cannot store as if the folder were gone, FAT as a thing
// not permitted, NTFS with windows_names as an invalid argument: under every policy such a file
// fails, saying that the disk cannot store its name and why, and leaves nothing in the folder;
// the other files are saved.
TEST(UnstorableNames, ANameTheDiskCannotStoreFailsSayingSo) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded()) << "the test runs with the system call shim preloaded";
    const std::vector<Disk> disks{{"exFAT", ENOENT, true}, {"FAT", EPERM, true}, {"NTFS", EINVAL, false}};
    const test::UnstorableNames refused{
        {"col:on.png", "\":\""}, {"what?.png", "\"?\""}, {"a<b>|c.png", "\"<\", \">\" or \"|\""}};
    for (const Disk& disk : disks) {
        for (const ConflictPolicy policy : {ConflictPolicy::Skip, ConflictPolicy::Overwrite, ConflictPolicy::Rename}) {
            SCOPED_TRACE(fmt::format("{}, policy {}", disk.name, static_cast<int>(policy)));
            const testsupport::TempDir dir;
            fs::create_directories(dir / "in");
            std::vector<fs::path> inputs{test::writeImage(dir / "in" / "plain.png")};
            for (const auto& [name, characters] : refused) inputs.push_back(test::writeImage(dir / "in" / name));
            shim.refuseNameCharacters("\"*:<>?\\|", disk.error);
            shim.refuseLinks(disk.fuse);
            shim.refuseUnnamedFiles(disk.fuse);
            const test::JobRun run = test::runJob(inputs, {}, dir / "out", policy);
            shim.reset();
            EXPECT_EQ(run.summary.succeeded, 1u);
            test::expectUnstorableNamesRefused(run, refused);
            std::set<std::string> left;
            for (const auto& entry : fs::directory_iterator(dir / "out")) left.insert(entry.path().filename().string());
            EXPECT_EQ(left, std::set<std::string>{"plain.png"});
        }
    }
}

}  // namespace
}  // namespace pelmor::image
