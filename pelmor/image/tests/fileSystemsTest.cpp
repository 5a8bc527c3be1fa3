#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/unstorableNames.hpp"
#include "testing/childTest.hpp"
#include "testing/diskMount.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// A file system a user saves to, as the child mounts it at the folder's "disk".
struct FileSystem {
    std::string name;
    // Where the kernel keeps modes and ACLs as any program's files get them; FUSE file systems
    // of removable disks show one mode for every file.
    bool keepsModes = true;
    // The umask of the run, and whether its output folders have a default ACL that gives another
    // user (nobody) all rights.
    mode_t umask = 022;
    bool defaultAcl = false;
};

const std::vector<FileSystem>& fileSystems() {
    static const std::vector<FileSystem> table{
        {"ext4"},
        {"ext4", true, 077},
        {"xfs"},
        {"btrfs"},
        {"tmpfs"},
        {"tmpfs", true, 077, true},
        {"overlay"},
        {"exfat-fuse", false},
        {"fusefat", false},
    };
    return table;
}

constexpr std::string_view kUnmade = "--- disk not made here: ";

// The disk of the file system at the folder's "disk"; nothing, with why, where it cannot be made.
std::unique_ptr<testsupport::DiskMount> mountDisk(const std::string& name, const fs::path& folder, std::string& why) {
    const fs::path at = folder / "disk";
    using testsupport::DiskMount;
    std::unique_ptr<DiskMount> disk;
    if (name == "ext4") {
        disk = std::make_unique<DiskMount>(folder / "disk.img", 64u << 20, std::vector<std::string>{"mkfs.ext4", "-q", "-F"},
                                           at, "ext4");
    } else if (name == "xfs") {
        disk = std::make_unique<DiskMount>(folder / "disk.img", 320u << 20, std::vector<std::string>{"mkfs.xfs", "-q", "-f"},
                                           at, "xfs");
    } else if (name == "btrfs") {
        disk = std::make_unique<DiskMount>(folder / "disk.img", 256u << 20,
                                           std::vector<std::string>{"mkfs.btrfs", "-q", "-f"}, at, "btrfs");
    } else if (name == "exfat-fuse") {
        disk = std::make_unique<DiskMount>(folder / "disk.img", 64u << 20, std::vector<std::string>{"mkfs.exfat"}, at,
                                           "", std::vector<std::string>{"mount.exfat-fuse"});
    } else if (name == "fusefat") {
        disk = std::make_unique<DiskMount>(folder / "disk.img", 64u << 20, std::vector<std::string>{"mkfs.fat"}, at, "",
                                           std::vector<std::string>{"fusefat", "-o", "rw+"});
    } else {
        fs::create_directories(at);
        if (name == "tmpfs") {
            why = testsupport::ranWell({"mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", at.string()}, folder);
        } else {
            // The originals lie in the lower layer: replacing one copies nothing up first.
            for (const char* layer : {"lower", "upper", "work"}) fs::create_directories(folder / "layers" / layer);
            why = testsupport::ranWell({"mount", "-t", "overlay", "overlay", "-o",
                                        "lowerdir=" + (folder / "layers/lower").string() +
                                            ",upperdir=" + (folder / "layers/upper").string() +
                                            ",workdir=" + (folder / "layers/work").string(),
                                        at.string()},
                                       folder);
        }
        return nullptr;
    }
    why = disk->why();
    return disk;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The mode and the ACL of a file, as getfacl shows them without its name and owners.
std::string modeAndAcl(const fs::path& file, const fs::path& folder) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    const auto acl = testsupport::runToEnd({.argv = {"getfacl", "--omit-header", "--absolute-names", file.string()}},
                                           folder, "getfacl");
    EXPECT_EQ(acl.exitCode, 0) << acl.err;
    return std::to_string(status.st_mode & 07777) + "\n" + acl.out;
}

struct PolicyCase {
    ConflictPolicy policy;
    std::uint64_t succeeded;
    std::uint64_t skipped;
    std::set<std::string> names;
    // The original p0.png stays, else it is replaced by the run's.
    bool originalKept;
};

// Run by the test below in a process of its own: three files saved onto the file system under
// each policy, into folders that already hold an original under the first file's name.
TEST(FileSystemChild, DISABLED_SavesOntoOne) {
    const char* folderText = std::getenv("PELMOR_TEST_FOLDER");
    const char* rowText = std::getenv("PELMOR_TEST_ROW");
    ASSERT_NE(folderText, nullptr);
    ASSERT_NE(rowText, nullptr);
    const fs::path folder = folderText;
    const FileSystem& row = fileSystems().at(std::stoul(rowText));
    // Before anything is made: the engine reads the umask once.
    ::umask(row.umask);
    if (!testsupport::ownMountNamespace()) {
        std::cout << kUnmade << "no mount namespace of its own (root only)\n" << std::flush;
        return;
    }
    std::string why;
    const auto disk = mountDisk(row.name, folder, why);
    if (!why.empty()) {
        std::cout << kUnmade << why << "\n" << std::flush;
        return;
    }
    const PolicyCase cases[] = {
        {ConflictPolicy::Overwrite, 3, 0, {"p0.png", "p1.png", "p2.png"}, false},
        {ConflictPolicy::Rename, 3, 0, {"p0.png", "p0 (1).png", "p1.png", "p2.png"}, true},
        {ConflictPolicy::Skip, 2, 1, {"p0.png", "p1.png", "p2.png"}, true},
    };
    std::vector<fs::path> inputs;
    fs::create_directories(folder / "in");
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(test::writeImage(folder / "in" / ("p" + std::to_string(i) + ".png"), 40 + i, 30));
    }
    // A file that any program makes here the ordinary way, as cp makes it from a file of mode 0666.
    const fs::path plain = testsupport::writeFile(folder / "plain", "plain");
    fs::permissions(plain, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    int n = 0;
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << row.name << ", policy " << static_cast<int>(c.policy));
        const std::string name = "out" + std::to_string(n++);
        const fs::path out = folder / "disk" / name;
        const fs::path originalAt = row.name == "overlay" ? folder / "layers/lower" / name : out;
        fs::create_directories(originalAt);
        testsupport::writeFile(originalAt / "p0.png", "the original");
        if (row.defaultAcl) {
            ASSERT_EQ(testsupport::ranWell({"setfacl", "-d", "-m", "u:nobody:rwx", out.string()}, folder), "");
        }
        const test::JobRun run = test::runJob(inputs, {}, out, c.policy);
        EXPECT_EQ(run.summary.succeeded, c.succeeded);
        EXPECT_EQ(run.summary.skipped, c.skipped);
        for (const JobFileResult& result : run.results) {
            SCOPED_TRACE(result.output.filename().string());
            if (result.error) {
                EXPECT_EQ(result.error, make_error_code(ErrorCode::FileSkipped)) << result.reason;
                continue;
            }
            auto written = loadImage(result.output);
            ASSERT_TRUE(written);
            EXPECT_NO_THROW(written->avg()) << "the whole file reads";
        }
        EXPECT_EQ(namesIn(out), c.names) << "nothing left but the outputs";
        EXPECT_EQ(testsupport::readFile(out / "p0.png") == "the original", c.originalKept);
        if (row.keepsModes) {
            const fs::path copied = folder / "disk" / (name + "-cp");
            fs::create_directories(copied);
            if (row.defaultAcl) {
                ASSERT_EQ(testsupport::ranWell({"setfacl", "-d", "-m", "u:nobody:rwx", copied.string()}, folder), "");
            }
            ASSERT_EQ(testsupport::ranWell({"cp", plain.string(), (copied / "plain").string()}, folder), "");
            const std::string cp = modeAndAcl(copied / "plain", folder);
            for (const std::string& output : c.names) {
                if (output != "p0.png" || !c.originalKept) {
                    EXPECT_EQ(modeAndAcl(out / output, folder), cp) << output;
                }
            }
        }
    }
}

// The child test run in a process of its own on the row's disk; a note, with why, where the disk
// cannot be made.
void inOwnProcess(const std::string& childTest, const std::string& row, const std::string& label) {
    testsupport::TempDir dir;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(), childTest, dir.path(),
                                                 {"PELMOR_TEST_FOLDER=" + dir.path().string(), "PELMOR_TEST_ROW=" + row});
    if (const auto unmade = testsupport::saidAfter(child.out, kUnmade)) {
        std::cout << "[ note ] " << label << ": " << *unmade << "\n";
        return;
    }
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

// ext4, xfs, btrfs, tmpfs and overlay, and FUSE file systems of removable disks without hard
// links or moves that must not replace (exfat-fuse, fusefat): a save is whole or fails, nothing
// is left but the outputs, a file is replaced only under Overwrite, and an output gets the mode
// and ACL that cp gives a file there, under a default ACL too.
TEST(FileSystems, EachPolicySavesWholeFilesAndLeavesNothingElse) {
    for (std::size_t i = 0; i < fileSystems().size(); ++i) {
        const FileSystem& row = fileSystems()[i];
        const std::string label = fmt::format("{} (umask {:03o}{})", row.name, row.umask,
                                              row.defaultAcl ? ", default ACL" : "");
        SCOPED_TRACE(label);
        inOwnProcess("FileSystemChild.DISABLED_SavesOntoOne", std::to_string(i), label);
    }
}

// The names a USB stick's file systems cannot store: each with one of " * : < > ? |.
const test::UnstorableNames& unstorableNames() {
    static const test::UnstorableNames names{
        {"col:on.png", "\":\""}, {"what?.png", "\"?\""}, {"st*r.png", "\"*\""}, {"a<b.png", "\"<\""},
        {"a>b.png", "\">\""},  {"say\"hi\".png", "\"\"\""}, {"pi|pe.png", "\"|\""}};
    return names;
}

// Run by the test below in a process of its own: files whose names the disk cannot store saved
// onto it under each policy, beside one it can.
TEST(FileSystemChild, DISABLED_RefusesNamesItCannotStore) {
    const char* folderText = std::getenv("PELMOR_TEST_FOLDER");
    const char* rowText = std::getenv("PELMOR_TEST_ROW");
    ASSERT_NE(folderText, nullptr);
    ASSERT_NE(rowText, nullptr);
    const fs::path folder = folderText;
    const std::string name = rowText;
    if (!testsupport::ownMountNamespace()) {
        std::cout << kUnmade << "no mount namespace of its own (root only)\n" << std::flush;
        return;
    }
    std::string why;
    const auto disk = mountDisk(name, folder, why);
    if (!why.empty()) {
        std::cout << kUnmade << why << "\n" << std::flush;
        return;
    }
    fs::create_directories(folder / "in");
    std::vector<fs::path> inputs{test::writeImage(folder / "in" / "plain.png")};
    for (const auto& [file, characters] : unstorableNames()) inputs.push_back(test::writeImage(folder / "in" / file));
    int n = 0;
    for (const ConflictPolicy policy : {ConflictPolicy::Skip, ConflictPolicy::Overwrite, ConflictPolicy::Rename}) {
        SCOPED_TRACE(testing::Message() << name << ", policy " << static_cast<int>(policy));
        const fs::path out = folder / "disk" / ("out" + std::to_string(n++));
        const test::JobRun run = test::runJob(inputs, {}, out, policy);
        EXPECT_EQ(run.summary.succeeded, 1u);
        test::expectUnstorableNamesRefused(run, unstorableNames());
        EXPECT_EQ(namesIn(out), std::set<std::string>{"plain.png"}) << "nothing left but the output";
    }
}

// exfat-fuse answers a name it cannot store as if the folder were gone, fusefat as a thing not
// permitted: on both, under every policy, such a file fails saying that the disk cannot store its
// name, and why, and leaves nothing behind.
TEST(FileSystems, ANameTheDiskCannotStoreFailsSayingSo) {
    for (const std::string name : {"exfat-fuse", "fusefat"}) {
        SCOPED_TRACE(name);
        inOwnProcess("FileSystemChild.DISABLED_RefusesNamesItCannotStore", name, name);
    }
}

}  // namespace
}  // namespace pelmor::image
