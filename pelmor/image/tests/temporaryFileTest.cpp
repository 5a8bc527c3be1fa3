/*
 * Exercises a temporary file in a real folder from creation to its end, which is either a move
 * onto a final name or removal when dropped. Each test fills a fresh folder, has the temporary
 * made through a folder descriptor, writes through the temporary's own descriptor, then reads the
 * folder back by path to see what moveTo left there. Named and unnamed temporaries go through the
 * same refuse, move and replace steps, since both must end alike. The remaining tests cover which
 * names count as temporaries and what happens when a temporary's name comes to lead elsewhere.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "pelmor/image/files/folderDescriptor.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The value is padded to 16 lowercase hex digits, so 1 gives ".pelmor-0000000000000001.part.png".
// This must stay the form that create builds from its number source, or the names planted
// beforehand would no longer collide with it.
fs::path nameFor(const fs::path& folder, std::uint64_t value) {
    return folder / fmt::format(".pelmor-{:016x}.part.png", value);
}

FolderDescriptor opened(const fs::path& folder) {
    auto descriptor = FolderDescriptor::open(folder);
    EXPECT_TRUE(descriptor) << descriptor.error().message();
    return std::move(*descriptor);
}

TEST(TemporaryFile, IsCreatedExclusivelyAndNeverThroughALink) {
    TempDir dir;
    const fs::path victim = testsupport::writeFile(dir / "victim.txt", "mine");
    // Opening this name by following the link would reach victim.txt, so its unchanged text at the
    // end shows that the link was not written through.
    fs::create_symlink(victim, nameFor(dir.path(), 1));
    testsupport::writeFile(nameFor(dir.path(), 2), "someone's");
    // The source counts up from 1: value 1 meets the link, 2 meets the file, and 3 is the first
    // free name, which create has to reach by asking again after each collision.
    std::uint64_t next = 1;
    {
        // The FolderDescriptor made here is destroyed at the end of this statement, but the file
        // is removed at the end of the block, so that removal has to work without the caller's
        // object.
        auto temporary = TemporaryFile::create(opened(dir.path()).get(), ".png", [&] { return next++; });
        ASSERT_TRUE(temporary) << temporary.error().message();
        EXPECT_EQ(dir / temporary->name(), nameFor(dir.path(), 3));
        struct stat status {};
        // lstat doesn't follow links, so the regular file seen below is the name itself and not
        // something it points to.
        ASSERT_EQ(::lstat((dir / temporary->name()).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(isTemporaryName(temporary->name()));
    }
    // Dropped unmoved, the file is gone; what was there before is untouched.
    EXPECT_FALSE(fs::exists(nameFor(dir.path(), 3)));
    EXPECT_TRUE(fs::is_symlink(nameFor(dir.path(), 1)));
    EXPECT_EQ(testsupport::readFile(victim), "mine");
    EXPECT_EQ(testsupport::readFile(nameFor(dir.path(), 2)), "someone's");
}

TEST(TemporaryFile, MovesOverAFileOnlyWhenAskedToReplace) {
    TempDir dir;
    const FolderDescriptor folder = opened(dir.path());
    const fs::path target = testsupport::writeFile(dir / "a.png", "existing");
    auto temporary = TemporaryFile::create(folder.get(), ".png");
    ASSERT_TRUE(temporary);
    ASSERT_EQ(::write(temporary->descriptor(), "new", 3), 3);
    // A refused move must leave the temporary usable: the same one, with its content, goes to
    // b.png next.
    EXPECT_EQ(temporary->moveTo("a.png", false), std::errc::file_exists);
    EXPECT_EQ(testsupport::readFile(target), "existing");
    // moveTo returns an error, so false means that the move succeeded.
    EXPECT_FALSE(temporary->moveTo("b.png", false));
    EXPECT_EQ(testsupport::readFile(dir / "b.png"), "new");
    // After the move name() still gives the temporary name, not "b.png"; otherwise this check
    // would find the moved file.
    EXPECT_FALSE(fs::exists(dir / temporary->name()));

    auto second = TemporaryFile::create(folder.get(), ".png");
    ASSERT_TRUE(second);
    ASSERT_EQ(::write(second->descriptor(), "newer", 5), 5);
    EXPECT_FALSE(second->moveTo("a.png", true));
    EXPECT_EQ(testsupport::readFile(target), "newer");
}

// Hidden names are listed too, so a leftover temporary shows up, and the set makes the comparison
// independent of the order in which the folder is read.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A file without a name has nothing in its folder that anyone could swap until it takes its name
// from its descriptor, which never replaces a file; asked to replace one, it does so whole.
TEST(TemporaryFile, AnUnnamedFileTakesItsNameStraightFromItsDescriptor) {
    TempDir dir;
    const FolderDescriptor folder = opened(dir.path());
    const fs::path target = testsupport::writeFile(dir / "a.png", "existing");
    auto temporary = TemporaryFile::createUnnamed(folder.get(), ".png");
    ASSERT_TRUE(temporary) << temporary.error().message();
    ASSERT_FALSE(temporary->named()) << "the test folder's file system has files without names";
    ASSERT_EQ(::write(temporary->descriptor(), "new", 3), 3);
    // The content is already written, yet the folder lists only the file that was there before.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.png"});
    EXPECT_EQ(temporary->moveTo("a.png", false), std::errc::file_exists);
    EXPECT_EQ(testsupport::readFile(target), "existing");
    EXPECT_FALSE(temporary->moveTo("b.png", false));
    EXPECT_EQ(testsupport::readFile(dir / "b.png"), "new");
    struct stat status {};
    ASSERT_EQ(::lstat((dir / "b.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // One link means that b.png is the file's only name, with no second one left over from the
    // move.
    EXPECT_EQ(status.st_nlink, 1u);

    auto second = TemporaryFile::createUnnamed(folder.get(), ".png");
    ASSERT_TRUE(second);
    ASSERT_EQ(::write(second->descriptor(), "newer", 5), 5);
    EXPECT_FALSE(second->moveTo("a.png", true));
    EXPECT_EQ(testsupport::readFile(target), "newer");
    // Replacing a.png must leave no helper name behind either, so the whole folder is compared.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.png", "b.png"}));
    // Dropped unmoved, it leaves nothing either.
    { ASSERT_TRUE(TemporaryFile::createUnnamed(folder.get(), ".png")); }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.png", "b.png"}));
}

TEST(TemporaryFile, NamesOfTheEngineTemporaries) {
    // Accepted are 16 lowercase hex digits, or a hex part, a dash and a number, followed by
    // ".part." and an image extension in either letter case. The near misses pin the limits: 15 or
    // 17 digits, uppercase hex, a missing or non-numeric end after the dash, and text before or
    // after the name.
    const std::pair<std::string, bool> cases[] = {
        {".pelmor-0123456789abcdef.part.png", true},
        {".pelmor-0123456789abcdef.part.JPG", true},
        {".pelmor-0123456789abcdef.part.jpeg", true},
        {".pelmor-0123456789abcdef.part.Tif", true},
        {".pelmor-0123456789abcdef.part.webp", true},
        {".pelmor-0123456789abcdef.part.gif", true},
        {".pelmor-0123456789abcdef.part.avif", true},
        {".pelmor-1a2b3c4d-7.part.jpg", true},
        {".pelmor-notes.txt", false},
        {"pelmor-0123.part.png", false},
        {"a.png", false},
        {".pelmor-cafe.party-notes.txt", false},
        {".pelmor-0.partition-notes.txt", false},
        {".pelmor-0123456789abcdef.part.png.txt", false},
        {".pelmor-0123456789abcdef.part.txt", false},
        {".pelmor-0123456789abcdef.part", false},
        {".pelmor-0123456789abcdef.part.", false},
        {".pelmor-0123456789ABCDEF.part.png", false},
        {".pelmor-0123456789abcde.part.png", false},
        {".pelmor-0123456789abcdef0.part.png", false},
        {".pelmor-1a2b3c4d-.part.jpg", false},
        {".pelmor-1a2b3c4d-7x.part.jpg", false},
        {"x.pelmor-0123456789abcdef.part.png", false},
    };
    // The scanner reads the pattern with another engine; both readings agree with the test.
    const std::regex pattern{std::string(temporaryNamePattern())};
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(isTemporaryName(name), expected) << name;
        // regex_search accepts a match anywhere in the name, so the pattern has to anchor both
        // ends itself; without that, "x.pelmor-0123456789abcdef.part.png" would match.
        EXPECT_EQ(std::regex_search(name, pattern), expected) << name;
    }
}

TEST(TemporaryFile, AFileWhoseNameWasTakenOverIsNotMoved) {
    TempDir dir;
    const FolderDescriptor folder = opened(dir.path());
    const fs::path other = testsupport::writeFile(dir / "other.txt", "someone else's");
    auto temporary = TemporaryFile::create(folder.get(), ".png");
    ASSERT_TRUE(temporary);
    // The file lives on through the open descriptor, but its name now leads to a link to
    // other.txt. Moving by name alone would put that link at a.png.
    fs::remove(dir / temporary->name());
    fs::create_symlink(other, dir / temporary->name());
    EXPECT_EQ(temporary->moveTo("a.png", true), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "a.png")));
    // The temporary is still alive here, so this shows that the refused move itself left the
    // foreign link in place.
    EXPECT_TRUE(fs::is_symlink(dir / temporary->name()));
    EXPECT_EQ(testsupport::readFile(other), "someone else's");
}

}  // namespace
}  // namespace pelmor::image
