#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A stick's file system, through a FUSE driver that gives each name it is asked for a node of
// its own: the same file is no one inode under two names.
class ExfatMount {
public:
    explicit ExfatMount(const fs::path& dir) : image_(dir / "stick.img"), mountPoint_(dir / "stick") {
        if (::geteuid() != 0) {
            why_ = "not root";
            return;
        }
        fs::create_directories(mountPoint_);
        { std::ofstream(image_).close(); }
        fs::resize_file(image_, 64 << 20);
        if (!run(fmt::format("mkfs.exfat {} >/dev/null 2>&1", image_.string()))) {
            why_ = "no mkfs.exfat";
            return;
        }
        const fs::path deviceFile = image_.string() + ".device";
        if (!run(fmt::format("losetup -f --show {} > {} 2>/dev/null", image_.string(), deviceFile.string()))) {
            why_ = "no loop device";
            return;
        }
        std::ifstream(deviceFile) >> device_;
        if (!run(fmt::format("mount.exfat-fuse {} {} >/dev/null 2>&1", device_, mountPoint_.string()))) {
            why_ = "no FUSE exFAT (mount.exfat-fuse, /dev/fuse)";
            return;
        }
        mounted_ = true;
    }
    ~ExfatMount() {
        if (mounted_) {
            run(fmt::format("umount {} >/dev/null 2>&1", mountPoint_.string()));
        }
        if (!device_.empty()) {
            run(fmt::format("losetup -d {} >/dev/null 2>&1", device_));
        }
    }
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const fs::path& path() const { return mountPoint_; }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    fs::path image_;
    fs::path mountPoint_;
    std::string device_;
    std::string why_;
    bool mounted_ = false;
};

TEST(FoldedNames, AnExfatStickTakesEveryOutputUnderANameOfItsOwn) {
    TempDir dir;
    ExfatMount stick(dir.path());
    if (!stick.mounted()) {
        GTEST_SKIP() << "no exFAT mount here: " << stick.why();
    }
    const Pairs one = pairsIn(dir.path() / "one", 1);
    const Pairs many = pairsIn(dir.path() / "many", 25);
    // Where the driver neither moves without replacing nor links, only Overwrite's move that
    // replaces saves at all. Its times are whole seconds and its nodes one per name: a run again
    // within the second writes outputs that nothing tells from the last run's of the same bytes,
    // which may take a number more; none is lost.
    const FoldedCase overwrite[] = {{ConflictPolicy::Overwrite, 1}, {ConflictPolicy::Overwrite, 2}};
    expectEveryPictureKept(stick.path() / "one", one, "one pair", {}, overwrite, false);
    expectEveryPictureKept(stick.path() / "many", many, "25 pairs", {}, overwrite, false);
}

}  // namespace
}  // namespace pelmor::image
