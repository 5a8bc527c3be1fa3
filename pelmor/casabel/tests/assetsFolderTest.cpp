/*
 * Checks how the assets folder is derived from the program's path: links in that path are resolved
 * and "assets" is appended beside the real file. Two tests ask the running process through
 * MainWindow::assetsDir, one of them in a child process started from a long path. The others hand
 * assetsFolderFor a path or an error and read the captured log to see which outcomes warn.
 */
#include <gtest/gtest.h>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/tests/testSupport.hpp"
#include "pelmor/casabel/widgets/assetsFolder.hpp"
#include "testing/childTest.hpp"

namespace pelmor::casabel {
namespace {

using test::LogCapture;
using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(AssetsFolder, IsTheFolderBesideTheRunningProgram) {
    const auto expected = fs::canonical("/proc/self/exe").parent_path() / "assets";
    EXPECT_EQ(MainWindow::assetsDir(), expected);
    // Asked again, it must give the same folder.
    EXPECT_EQ(MainWindow::assetsDir(), expected);
}

// The child's half of the next test, which names it explicitly; the DISABLED_ prefix keeps it out
// of a plain run, where the variable would be unset.
TEST(AssetsFolderChild, DISABLED_Report) {
    const char* report = std::getenv("PELMOR_TEST_REPORT");
    ASSERT_NE(report, nullptr);
    // The temporary stream closes at the end of this statement, so the report is complete before
    // the child exits.
    std::ofstream(report) << MainWindow::assetsDir().string();
}

// A program path of exactly 260 units fills the first buffer, so it is read again in a larger one.
TEST(AssetsFolder, AProgramPathThatFillsTheFirstBufferGivesTheSameFolder) {
    TempDir dir{"assets-folder"};
    fs::path folder = dir.path();
    for (int i = 0; folder.string().size() < 200; ++i) folder /= "folder-" + std::to_string(i);
    fs::create_directories(folder);
    // The 1 is the separator: a folder of 203 characters leaves 56 for the name, and 203 + 1 + 56
    // = 260.
    const std::size_t nameLength = 260 - folder.string().size() - 1;
    const fs::path program = folder / std::string(nameLength, 'p');
    ASSERT_EQ(program.string().size(), 260u);
    std::error_code linkError;
    fs::create_hard_link(testsupport::currentProgram(), program, linkError);
    // A hard link cannot cross file systems, hence the copy. A symbolic link would not do, since
    // /proc/self/exe names its target.
    if (linkError) fs::copy_file(testsupport::currentProgram(), program);

    const fs::path report = dir / "report.txt";
    const auto child = testsupport::runChildTest(program, "AssetsFolderChild.DISABLED_Report", dir.path(),
                                                   {"PELMOR_TEST_REPORT=" + report.string()});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_EQ(testsupport::readFile(report), (folder / "assets").string());
}

TEST(AssetsFolder, FollowsLinksToTheProgramsOwnFolder) {
    TempDir dir{"assets-folder"};
    fs::create_directories(dir / "install" / "assets");
    test::makeFile(dir / "install" / "pelmor");
    fs::create_directory_symlink(dir / "install", dir / "link");
    LogCapture log;
    // The expected side is canonical too, as the temporary folder may itself lie behind a link.
    EXPECT_EQ(assetsFolderFor(dir / "link" / "pelmor"), fs::canonical(dir / "install") / "assets");
    EXPECT_TRUE(log.linesContaining("MainWindow::assetsDir").empty());
}

struct NotFoundCase {
    const char* what;
    std::expected<fs::path, std::error_code> executable;
    std::string line;
};

TEST(AssetsFolder, UnknownProgramPathGivesTheEmptyFolderAndOneWarning) {
    TempDir dir{"assets-folder"};
    // Supplies the system's own wording for the second case, where neither "gone" nor "pelmor"
    // exists.
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const std::vector<NotFoundCase> cases{
        {"the system gives no name", std::unexpected(std::error_code(ERANGE, std::system_category())),
         "MainWindow::assetsDir: GetModuleFileNameW failed"},
        {"the name does not resolve", dir / "gone" / "pelmor",
         "MainWindow::assetsDir: canonical failed: " + missing.message()},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count below to that case's lines.
        LogCapture log;
        EXPECT_EQ(assetsFolderFor(c.executable), fs::path()) << c.what;
        const auto lines = log.linesContaining("MainWindow::assetsDir");
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        EXPECT_TRUE(test::hasLevel(lines[0], "warning")) << lines[0];
    }
}

TEST(AssetsFolder, AMissingFolderIsKeptButNamedInTheLog) {
    TempDir dir{"assets-folder"};
    test::makeFile(dir / "pelmor");
    LogCapture log;
    // Unlike an unresolved program path, a missing folder still yields its full path.
    EXPECT_EQ(assetsFolderFor(dir / "pelmor"), fs::canonical(dir.path()) / "assets");
    const auto lines = log.linesContaining("MainWindow::assetsDir: no assets folder at ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find((fs::canonical(dir.path()) / "assets").string()), std::string::npos);
}

}  // namespace
}  // namespace pelmor::casabel
