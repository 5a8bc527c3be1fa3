/*
 * Runs createCrashReporter with the real handler program and checks the returned reporter, the
 * database folder and the log lines, then tests two helper functions without a handler. Each
 * fixture test has its own temporary folder for its database, while the log file is shared by the
 * suite. Log checks that must belong to one test therefore include that test's folder path in the
 * expected text.
 */
#include "casabel/crash/crashReporter.hpp"

#include "testing/tempDir.hpp"
#include "trellin/common/logging.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using casabel::crash::CrashReporterOptions;

class CrashReporterTest : public ::testing::Test {
protected:
    // The logger keeps the first file it is given for the whole process, so the suite sets up one,
    // and every test of it reads what it wrote there.
    static void SetUpTestSuite() {
        logFolder_ = new testsupport::TempDir;
        trellin::setupLogging("file", "debug", logFile());
    }
    static void TearDownTestSuite() {
        // Logging stops before the folder holding its file is removed.
        trellin::shutdownLogging();
        delete logFolder_;
        logFolder_ = nullptr;
    }
    static fs::path logFile() { return logFolder_->path() / "test.log"; }
    std::string logText() {
        // Lines may still be buffered, so they are flushed before the file is read.
        trellin::flushLogging();
        return testsupport::readFile(logFile());
    }

    CrashReporterOptions options(std::string url = {}) {
        CrashReporterOptions o;
        o.handlerPath = CRASHPAD_HANDLER;
        // Neither "app" nor "crashes" exists yet, so starting has to create both levels.
        o.databasePath = folder_ / "app" / "crashes";
        o.uploadUrl = std::move(url);
        return o;
    }

    // The level of the log line that ends with this message, in lower case; empty without one.
    static std::string levelOf(const std::string& log, const std::string& message) {
        const auto end = log.find("]: " + message + "\n");
        if (end == std::string::npos) return {};
        // Searches backwards from the closing bracket: in "[1] [info]: Log level: info" the
        // nearest opening bracket is the one before "info", so the thread number is passed over.
        const auto start = log.rfind('[', end);
        std::string level = log.substr(start + 1, end - start - 1);
        for (char& c : level) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return level;
    }

    static inline testsupport::TempDir* logFolder_ = nullptr;
    testsupport::TempDir temp_;
    // Refers to temp_, so it must be declared after it.
    const fs::path& folder_ = temp_.path();
};

TEST_F(CrashReporterTest, WithoutAnUploadAddressUploadsStayOff) {
    auto reporter = casabel::crash::createCrashReporter(options());
    ASSERT_TRUE(reporter.has_value());
    EXPECT_EQ((*reporter)->reportCounts().pending, 0u);
    EXPECT_EQ((*reporter)->reportCounts().completed, 0u);
    (*reporter)->setUploadsEnabled(true);
    // The call just before asks for uploads, yet they stay off because no upload address was
    // given.
    EXPECT_FALSE((*reporter)->uploadsEnabled());
    EXPECT_NE(logText().find("Crash reporting active (database=" + (folder_ / "app" / "crashes").string() +
                             ", uploads=disabled)"),
              std::string::npos);
}

TEST_F(CrashReporterTest, WithAnUploadAddressTheSwitchIsKeptInTheDatabase) {
    // The .invalid domain is reserved and does not resolve, so no upload can reach a server.
    auto o = options("https://crashes.invalid/submit");
    o.uploadsEnabled = true;
    {
        // The scope ends this reporter before the second one opens the same database. It leaves
        // uploads switched on, so the later "off" must come from the second start's options.
        auto reporter = casabel::crash::createCrashReporter(o);
        ASSERT_TRUE(reporter.has_value());
        EXPECT_TRUE((*reporter)->uploadsEnabled());
        (*reporter)->setUploadsEnabled(false);
        EXPECT_FALSE((*reporter)->uploadsEnabled());
        (*reporter)->setUploadsEnabled(true);
    }
    EXPECT_NE(logText().find(", uploads=enabled)"), std::string::npos);
    // Only uploads wanted and possible switch them on at the start; the database keeps the choice.
    o.uploadsEnabled = false;
    auto reporter = casabel::crash::createCrashReporter(o);
    ASSERT_TRUE(reporter.has_value());
    EXPECT_FALSE((*reporter)->uploadsEnabled());
}

// An application folder whose name is no UTF-8 (an APPDATA holding such a byte) reaches the
// handler unchanged, which then keeps its database there.
TEST_F(CrashReporterTest, ADatabaseFolderThatIsNoUtf8StillWorks) {
    auto o = options();
    // The bytes 0xff and 0xfe do not occur in valid UTF-8.
    o.databasePath = folder_ / "app\xff\xfe" / "crashes";
    auto reporter = casabel::crash::createCrashReporter(o);
    ASSERT_TRUE(reporter.has_value()) << reporter.error().message();
    EXPECT_EQ((*reporter)->reportCounts().pending, 0u);
    EXPECT_TRUE(fs::is_directory(o.databasePath));
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD. A lossy conversion would
    // turn the two bytes into two of these and create this folder instead.
    EXPECT_FALSE(fs::exists(folder_ / "app\xef\xbf\xbd\xef\xbf\xbd"));
}

// Covers three failures in turn: no handler file, a database path that cannot be a folder, and a
// handler that exits before it reports ready.
TEST_F(CrashReporterTest, StartFailuresGiveNoReporterAndTheirLogLine) {
    auto missing = options();
    missing.handlerPath = folder_ / "crashpad_handler";
    auto result = casabel::crash::createCrashReporter(missing);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory);
    // ENOENT is 2 on Linux; the raw value is pinned besides the portable comparison above.
    EXPECT_EQ(result.error().value(), 2);

    auto blocked = options();
    blocked.databasePath = folder_ / "a-file";
    std::ofstream(blocked.databasePath) << "not a folder";
    result = casabel::crash::createCrashReporter(blocked);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::errc::io_error);

    auto broken = options();
    broken.handlerPath = folder_ / "broken_handler";
    // The temporary stream closes at the end of the statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(broken.handlerPath) << "#!/bin/sh\nexit 1\n";
    fs::permissions(broken.handlerPath, fs::perms::owner_all);
    result = casabel::crash::createCrashReporter(broken);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::errc::io_error);

    const auto log = logText();
    // A missing handler is logged as a warning, the two other failures as errors.
    EXPECT_EQ(levelOf(log, "Crash reporting disabled: crashpad_handler not found at " + missing.handlerPath.string()),
              "warning")
        << log;
    EXPECT_EQ(levelOf(log, "Crash reporting disabled: cannot open crash database at " + blocked.databasePath.string()),
              "error");
    EXPECT_EQ(levelOf(log, "Crash reporting disabled: crashpad_handler failed to start"), "error");
}

TEST(CrashReporterHelpers, NewReportsAndTheHandlerPath) {
    // The counts add up to 5, which is more than 4 but not more than 5 or 6.
    const casabel::crash::ReportCounts counts{2, 3};
    EXPECT_TRUE(casabel::crash::hasNewReports(counts, 4));
    EXPECT_FALSE(casabel::crash::hasNewReports(counts, 5));
    EXPECT_FALSE(casabel::crash::hasNewReports(counts, 6));
    EXPECT_TRUE(casabel::crash::hasNewReports({1, 0}, 0));
    // A negative number gives false although 1 is greater than -1, so it is not simply compared.
    EXPECT_FALSE(casabel::crash::hasNewReports({1, 0}, -1));

    EXPECT_EQ(casabel::crash::defaultHandlerPath("/X/app"), fs::path("/X/crashpad_handler"));
}

}  // namespace
