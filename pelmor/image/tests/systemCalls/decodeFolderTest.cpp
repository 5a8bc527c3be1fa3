#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <expected>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"
#include "testing/diskMount.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDecoded = "--- decoded ---\n";
constexpr std::string_view kUnmade = "--- disk not made here ---\n";

// The picture read in any order and decoded whole, as the job decodes one that its memory
// budget does not hold.
std::expected<vips::VImage, std::error_code> decodedWhole(const fs::path& picture, std::string& reason) {
    LoadOptions options;
    options.decodeWhole = true;
    return loadImage(picture, options, reason);
}

// Run by the tests below in a process of its own, whose temporary folder ($TMPDIR) is the test's
// and whose whole decodes all go to disk (VIPS_DISC_THRESHOLD): the picture decoded whole and
// kept until the process's input ends, or the process killed in the middle of writing it; or
// libvips only started; or the picture decoded onto a full disk of its own.
TEST(DecodeFolderChild, DISABLED_Decodes) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const char* pictureText = std::getenv("PELMOR_TEST_PICTURE");
    const std::string then = std::getenv("PELMOR_TEST_THEN");
    const fs::path tmp = fs::canonical(std::getenv("TMPDIR"));
    ASSERT_NE(pictureText, nullptr);
    if (then == "start") {
        ensureVipsStarted();
        return;
    }
    if (then == "swept") {
        // Another start's sweep takes the folder between its making and its lock; later a cleaner
        // of the temporary folder takes it with what it holds.
        shim.removeBeforeOpen((tmp / "pelmor-decode-").string());
        for (int decode = 0; decode < 2; ++decode) {
            std::string reason;
            const auto image = decodedWhole(pictureText, reason);
            std::cout << "decode " << decode << ": " << (image ? "read" : "failed: " + reason) << "\n" << std::flush;
            for (const auto& entry : fs::directory_iterator(tmp)) fs::remove_all(entry.path());
        }
        const auto log = shim.log();
        const bool swept =
            std::any_of(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("removed "); });
        std::cout << (swept ? "swept before its lock\n" : "never swept\n") << std::flush;
        return;
    }
    if (then == "die") {
        shim.killAtWrite(tmp.string(), 3);
    } else if (then == "full" &&
               (!testsupport::ownMountNamespace() || ::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=64k") != 0)) {
        std::cout << kUnmade << std::flush;
        return;
    }
    std::string reason;
    const auto image = decodedWhole(pictureText, reason);
    if (then != "hold") {
        ASSERT_FALSE(image);
        std::cout << "reason: " << reason << "\n" << std::flush;
        return;
    }
    ASSERT_TRUE(image) << reason;
    std::cout << kDecoded << std::flush;
    while (std::cin.get() != EOF) {
    }
}

class DecodeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp);
        picture = test::writeImage(dir / "picture.png", 200, 150);
    }

    std::vector<std::string> environment(const std::string& then, const fs::path& what) const {
        return {"TMPDIR=" + tmp.string(), "VIPS_DISC_THRESHOLD=1k", "PELMOR_TEST_PICTURE=" + what.string(),
                "PELMOR_TEST_THEN=" + then};
    }

    testsupport::ChildOutcome runChild(const std::string& then, const fs::path& what) const {
        return testsupport::runChildTest(testsupport::currentProgram(), "DecodeFolderChild.DISABLED_Decodes", dir.path(),
                                         environment(then, what));
    }

    // The folders in the temporary folder, each with the names it holds.
    std::map<std::string, std::set<std::string>> folders() const {
        std::map<std::string, std::set<std::string>> found;
        for (const auto& entry : fs::directory_iterator(tmp)) {
            std::set<std::string>& names = found[entry.path().filename().string()];
            if (entry.is_directory()) {
                for (const auto& inside : fs::directory_iterator(entry.path())) names.insert(inside.path().filename());
            }
        }
        return found;
    }

    testsupport::TempDir dir;
    const fs::path tmp = dir / "tmp";
    fs::path picture;
};

// A process that holds a picture decoded whole, until its input ends: its standard input and
// output are pipes of the test.
class HoldingChild {
public:
    HoldingChild(std::vector<std::string> environment, const fs::path& folder) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = testsupport::spawn({.argv = {testsupport::currentProgram().string(), "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=DecodeFolderChild.DISABLED_Decodes"},
                                   .environment = std::move(environment),
                                   .descriptors = {testsupport::copyOf(0, in[0]), testsupport::copyOf(1, out[1]),
                                                   testsupport::writeTo(2, folder / "holding.err")}});
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        for (char c; pid_ > 0 && said_.find(kDecoded) == std::string::npos && ::read(output_, &c, 1) == 1;) said_ += c;
    }
    ~HoldingChild() {
        if (pid_ > 0) end();
    }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool decoded() const { return said_.find(kDecoded) != std::string::npos; }

    // Ends its input and waits for it; its exit code.
    int end() {
        ::close(std::exchange(input_, -1));
        for (char c; ::read(output_, &c, 1) == 1;) said_ += c;
        ::close(std::exchange(output_, -1));
        return testsupport::exitCodeOf(std::exchange(pid_, -1), "the holding child");
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string said_;
};

// libvips' files of a whole decode hold raw pixels: they go into a folder of the process's own
// that only its user may enter, never beside other programs' files in the temporary folder. What
// a run killed in the middle of a decode left there is removed when the next process starts; the
// folder of a process still running stays, and goes when that process ends.
TEST_F(DecodeFolderTest, WholeDecodesGoIntoAFolderOfTheUsersAloneThatAKilledRunLeavesOnlyUntilTheNextStart) {
    const auto killed = runChild("die", picture);
    EXPECT_EQ(killed.exitCode, -1) << "killed: " << killed.out << killed.err;
    const auto left = folders();
    ASSERT_EQ(left.size(), 1u) << testing::PrintToString(left);
    const std::string leftover = left.begin()->first;
    EXPECT_TRUE(leftover.starts_with("pelmor-decode-")) << leftover;
    struct stat status {};
    ASSERT_EQ(::lstat((tmp / leftover).c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(left.begin()->second.size(), 1u) << "the killed run's decode is left";

    // The next process to start removes it, and makes a folder of its own for its decode.
    HoldingChild holding(environment("hold", picture), dir.path());
    ASSERT_TRUE(holding.decoded());
    const auto held = folders();
    ASSERT_EQ(held.size(), 1u) << testing::PrintToString(held);
    EXPECT_NE(held.begin()->first, leftover);
    const auto started = runChild("start", picture);
    EXPECT_EQ(started.exitCode, 0) << started.out << started.err;
    EXPECT_EQ(folders(), held) << "the folder of a process still running stays";

    EXPECT_EQ(holding.end(), 0);
    EXPECT_EQ(folders().size(), 0u) << "a process that ends leaves nothing";
}

// The process's folder is made again where it is gone: taken by another start's sweep between its
// making and its lock, or removed with what it held by a cleaner of the temporary folder.
TEST_F(DecodeFolderTest, AFolderTakenFromTheProcessIsMadeAgainForTheNextDecode) {
    const auto child = runChild("swept", picture);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("decode 0: read\ndecode 1: read\nswept before its lock\n"), std::string::npos)
        << child.out;
}

// A temporary folder with no room left for a decode fails the file with words that say so.
TEST_F(DecodeFolderTest, AFullTemporaryFolderFailsTheFileSayingSo) {
    const auto child = runChild("full", test::writeImage(dir / "large.png", 400, 300));
    if (child.out.find(kUnmade) != std::string::npos) {
        GTEST_SKIP() << "a full disk of its own cannot be mounted here (root only)";
    }
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const std::size_t at = child.out.find("reason: ");
    ASSERT_NE(at, std::string::npos) << child.out;
    EXPECT_EQ(child.out.substr(at + 8, child.out.find('\n', at) - at - 8), "The folder for temporary files is full");
}

}  // namespace
}  // namespace pelmor::image
