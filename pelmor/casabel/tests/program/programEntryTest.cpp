// The pelmor program started as a person starts it: its exit codes and what it says on the
// standard streams, with the application-data folder in a temporary folder.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/childProcess.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::readFile;

using Outcome = testsupport::ChildOutcome;

// Runs the program with the arguments, its APPDATA pointing at appData; headless unless a display
// is named.
Outcome runProgram(const std::vector<std::string>& words, const fs::path& appData, const fs::path& scratch,
                   const char* display = nullptr, const std::string& program = PELMOR_PROGRAM) {
    std::vector<std::string> environment{"APPDATA=" + appData.string()};
    if (display) {
        environment.insert(environment.end(), {std::string("DISPLAY=") + display, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
    } else {
        environment.push_back("SDL_VIDEODRIVER=offscreen");
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), words.begin(), words.end());
    return testsupport::runToEnd({.argv = argv, .environment = environment}, scratch, "program");
}

class ProgramEntry : public ::testing::Test {
protected:
    testsupport::TempDir scratch{"pelmor-entry"};
    fs::path appData = scratch / "appdata";
};

constexpr const char* kUsage =
    "Pelmor - Batch image processing\n\nOptions:\n  -h [ --help ]         Show this help message and exit\n";

TEST_F(ProgramEntry, HelpPrintsTheUsageAndEndsWithZero) {
    const std::vector<std::vector<std::string>> lines = {{"--help"}, {"-h"}, {"a b", "-h", "ignored"}};
    for (const auto& words : lines) {
        SCOPED_TRACE(words.front());
        const Outcome outcome = runProgram(words, appData, scratch.path());
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_THAT(outcome.out, StartsWith(kUsage));
        EXPECT_EQ(outcome.err, "");
    }
    // The application folder exists from the start; no log, since no loop ran.
    EXPECT_TRUE(fs::exists(appData / "pelmor" / "pelmor.db"));
    EXPECT_FALSE(fs::exists(appData / "pelmor" / "pelmor.log"));
}

// The program's own path comes back whole from its command line, or the start says why it cannot.
TEST_F(ProgramEntry, AProgramPathHoldingAQuoteSurvivesOrIsNamed) {
    const fs::path quoted = scratch / "a\"b" / "pelmor";
    const fs::path spaced = scratch / "a\"b --x" / "pelmor";
    for (const fs::path& link : {quoted, spaced}) {
        fs::create_directories(link.parent_path());
        fs::create_symlink(PELMOR_PROGRAM, link);
    }
    const Outcome carried = runProgram({"--help"}, appData, scratch.path(), nullptr, quoted.string());
    EXPECT_EQ(carried.exitCode, 0) << carried.err;
    EXPECT_THAT(carried.out, StartsWith(kUsage));

    const Outcome refused = runProgram({"--help"}, appData, scratch.path(), nullptr, spaced.string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Error: a command line cannot carry the double quote in the program's path: " + spaced.string() +
                               "\n");
}

TEST_F(ProgramEntry, ABadOptionIsNamedWithTheUsageAndFailsTheStart) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "Error: unrecognised option '--bogus'\n"},
        // Non-ASCII arguments reach the parser as UTF-8.
        {{"--größe"}, "Error: unrecognised option '--größe'\n"},
        {{"--help=yes"}, "Error: option '--help' does not take any arguments\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        const Outcome outcome = runProgram(c.words, appData, scratch.path());
        EXPECT_EQ(outcome.exitCode, 255);  // the run's -1
        EXPECT_THAT(outcome.err, StartsWith(c.message));
        EXPECT_THAT(outcome.err, HasSubstr(kUsage));
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(ProgramEntry, AnApplicationFolderThatCannotBeMadeEndsWithOne) {
    testsupport::writeFile(appData, "a file where the folder should be");
    const Outcome outcome = runProgram({}, appData, scratch.path());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.err, StartsWith("Error: filesystem error: "));
    EXPECT_THAT(outcome.err, HasSubstr((appData / "pelmor").string()));
}

// A display that is named but cannot be opened fails the start instead of leaving the program
// running with a window nobody can see.
TEST_F(ProgramEntry, ADisplayThatCannotBeOpenedFailsTheStart) {
    const Outcome outcome = runProgram({}, appData, scratch.path(), ":9731");
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_THAT(outcome.err, HasSubstr("Error: Failed to create window"));
}

}  // namespace
