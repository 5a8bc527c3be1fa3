// Real crashes: a child program starts crash reporting from its own folder, as the application
// does, and then faults; the handler beside it writes the report into the child's database.
#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/crashReporter.hpp"
#include "casabel/process/process.hpp"
#include "casabel/version/version.hpp"
#include "testing/tempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;

// The line break put in front lets the first line match too. Whole lines are compared: "signal: 1"
// is not found in "signal: 11 SIGSEGV". The last line needs its own line break to match.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Gives each test a fresh installation in "bin" and an empty application folder in "app". A test
// runs the child to its end and then reads the database the child left.
class CrashingProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // The program and its handler in one folder, as they are installed; copies, because the
        // handler is found beside the program's real file.
        fs::create_directories(folder_ / "bin");
        // copy_file carries the permission bits over, so the copies can be executed.
        fs::copy_file(CRASHING_CHILD, folder_ / "bin" / "crashingChild");
        fs::copy_file(CRASHPAD_HANDLER, folder_ / "bin" / "crashpad_handler");
        app_ = folder_ / "app";
        fs::create_directories(app_);
    }
    // A child killed by a signal gives 128 plus its number, otherwise its exit code. The child's
    // own setup failures are 100 to 103, so they cannot be taken for a crash.
    int runChild(const std::string& mode) {
        return casabel::runAndWait((folder_ / "bin" / "crashingChild").string(), {app_.string(), mode});
    }

    // A database that cannot be opened looks the same as one without reports.
    std::vector<casabel::crash::CrashReportEntry> pending() {
        auto database = casabel::crash::CrashDatabase::initialize(app_ / "crashes");
        return database ? database->pendingReports().value_or(std::vector<casabel::crash::CrashReportEntry>{})
                        : std::vector<casabel::crash::CrashReportEntry>{};
    }

    testsupport::TempDir temp_;
    const fs::path& folder_ = temp_.path();
    fs::path app_;
};

TEST_F(CrashingProcess, AFaultLeavesOnePendingReportWithTheAnnotationsAndTheLog) {
    // The name follows the "crashtest" the child passes as its application name. The file must
    // exist before the child starts, or it is not attached.
    const std::string logText = "2026-12-15 21:00:00.000 [1] [1] [info]: Log level: info\n";
    std::ofstream(app_ / "crashtest.log") << logText;

    // 128 + 11 = 139: the child still dies of its own signal after the report is written.
    EXPECT_EQ(runChild("segv"), 128 + SIGSEGV);

    const auto reports = pending();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0].folder / "report.txt");
    EXPECT_TRUE(hasLine(report, "id: " + reports[0].id)) << report;
    EXPECT_TRUE(hasLine(report, "signal: 11 SIGSEGV")) << report;
    // The child touches the first byte of a page without access, so the fault address equals the
    // page address it wrote down. That file is closed before the fault, and its pointer is printed
    // in the same 0x form as in the report.
    EXPECT_TRUE(hasLine(report, "address: " + readFile(app_ / "fault-address"))) << report;
    EXPECT_TRUE(hasLine(report, "annotation product: crashtest")) << report;
    EXPECT_TRUE(hasLine(report, "annotation version: 0.2")) << report;
    EXPECT_TRUE(hasLine(report, "annotation channel: stable")) << report;
    EXPECT_TRUE(hasLine(report, "annotation gitHash: " + std::string(pelmor::casabel::kGitHash))) << report;
    EXPECT_NE(report.find("\nthread: "), std::string::npos) << report;
    EXPECT_TRUE(hasLine(report, "attachment: crashtest.log")) << report;
    // The faulting frame lies in the program itself.
    EXPECT_NE(report.find((folder_ / "bin" / "crashingChild").string() + "+0x"), std::string::npos) << report;
    EXPECT_EQ(readFile(reports[0].folder / "attachments" / "crashtest.log"), logText);
    // The database the program creates is the user's alone.
    EXPECT_EQ(fs::status(app_ / "crashes").permissions() & fs::perms::all, fs::perms::owner_all);

    // What the application shell counts.
    casabel::crash::CrashReporterOptions options;
    options.handlerPath = folder_ / "bin" / "crashpad_handler";
    options.databasePath = app_ / "crashes";
    // Opens the database again from this process, with the child already gone, and finds the
    // report it left.
    auto reporter = casabel::crash::createCrashReporter(options);
    ASSERT_TRUE(reporter.has_value());
    EXPECT_EQ((*reporter)->reportCounts().pending, 1u);
    EXPECT_EQ((*reporter)->reportCounts().completed, 0u);
    EXPECT_TRUE(casabel::crash::hasNewReports((*reporter)->reportCounts(), 0));
}

TEST_F(CrashingProcess, BeforeTheFirstLogFileNothingIsAttached) {
    EXPECT_EQ(runChild("abort"), 128 + SIGABRT);

    const auto reports = pending();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0].folder / "report.txt");
    EXPECT_TRUE(hasLine(report, "signal: 6 SIGABRT")) << report;
    EXPECT_EQ(report.find("attachment:"), std::string::npos) << report;
    // With no attachment passed to the handler, writeReport does not create the folder.
    EXPECT_FALSE(fs::exists(reports[0].folder / "attachments"));
}

TEST_F(CrashingProcess, AProgramThatEndsNormallyLeavesNoReport) {
    EXPECT_EQ(runChild("exit"), 0);
    // Shows that the child really set up its database, so the empty list below means no crash was
    // recorded. It is checked before pending() opens the database itself.
    EXPECT_TRUE(fs::is_directory(app_ / "crashes"));
    EXPECT_TRUE(pending().empty());
}

}  // namespace
