#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "pelmor/image/temporaryFile.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

fs::path nameFor(const fs::path& folder, std::uint64_t value) {
    return folder / fmt::format(".pelmor-{:016x}.part.png", value);
}

TEST(TemporaryFile, IsCreatedExclusivelyAndNeverThroughALink) {
    TempDir dir;
    const fs::path victim = testsupport::writeFile(dir / "victim.txt", "mine");
    fs::create_symlink(victim, nameFor(dir.path(), 1));
    testsupport::writeFile(nameFor(dir.path(), 2), "someone's");
    std::uint64_t next = 1;
    {
        auto temporary = TemporaryFile::create(dir.path(), ".png", [&] { return next++; });
        ASSERT_TRUE(temporary) << temporary.error().message();
        EXPECT_EQ(temporary->path(), nameFor(dir.path(), 3));
        struct stat status {};
        ASSERT_EQ(::lstat(temporary->path().c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(isTemporaryName(temporary->path().filename().string()));
    }
    // Dropped unmoved, the file is gone; what was there before is untouched.
    EXPECT_FALSE(fs::exists(nameFor(dir.path(), 3)));
    EXPECT_TRUE(fs::is_symlink(nameFor(dir.path(), 1)));
    EXPECT_EQ(testsupport::readFile(victim), "mine");
    EXPECT_EQ(testsupport::readFile(nameFor(dir.path(), 2)), "someone's");
}

TEST(TemporaryFile, MovesOverAFileOnlyWhenAskedToReplace) {
    TempDir dir;
    const fs::path target = testsupport::writeFile(dir / "a.png", "existing");
    auto temporary = TemporaryFile::create(dir.path(), ".png");
    ASSERT_TRUE(temporary);
    testsupport::writeFile(temporary->path(), "new");
    EXPECT_EQ(temporary->moveTo(target, false), std::errc::file_exists);
    EXPECT_EQ(testsupport::readFile(target), "existing");
    EXPECT_FALSE(temporary->moveTo(dir / "b.png", false));
    EXPECT_EQ(testsupport::readFile(dir / "b.png"), "new");
    EXPECT_FALSE(fs::exists(temporary->path()));

    auto second = TemporaryFile::create(dir.path(), ".png");
    ASSERT_TRUE(second);
    testsupport::writeFile(second->path(), "newer");
    EXPECT_FALSE(second->moveTo(target, true));
    EXPECT_EQ(testsupport::readFile(target), "newer");
}

TEST(TemporaryFile, NamesOfTheEngineTemporaries) {
    EXPECT_TRUE(isTemporaryName(".pelmor-0123456789abcdef.part.png"));
    EXPECT_TRUE(isTemporaryName(".pelmor-1a2b3c4d-7.part.jpg"));
    EXPECT_FALSE(isTemporaryName(".pelmor-notes.txt"));
    EXPECT_FALSE(isTemporaryName("pelmor-0123.part.png"));
    EXPECT_FALSE(isTemporaryName("a.png"));
}

}  // namespace
}  // namespace pelmor::image
