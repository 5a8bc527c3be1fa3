// The handler program on its own, with this test as its client: what it believes of a message,
// and how it keeps what it writes.
#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/crashMessage.hpp"
#include "testing/childProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using casabel::crash::CrashMessage;
using testsupport::readFile;

// Looks at a link itself rather than its target, and masks off the set-id and sticky bits.
fs::perms permissionsOf(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

// Makes the test process the handler's client. A test calls start, then report, and reads the
// result with pending; each report call is one message and one answer.
class CrashHandler : public ::testing::Test {
protected:
    // Made with the default mode, which is why the permission checks below look at what lies
    // inside the database and not at this folder.
    void SetUp() override { fs::create_directories(database_); }

    void TearDown() override {
        // Closing comes first: it ends the handler's receive loop. Waiting with the connection
        // still open would block for good.
        if (connection_ >= 0) close(connection_);
        if (handler_ > 0) waitpid(handler_, nullptr, 0);
    }

    // Starts the handler over one end of a socket pair, as the crash client does, and waits for
    // its ready answer.
    void start(const std::vector<std::string>& extra = {}) {
        int ends[2];
        // SEQPACKET keeps message boundaries, so one send arrives as one whole CrashMessage. The
        // peer credentials of a socket pair are those of the process that made it, here the test.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        // If the handler inherited this end, it would hold its own connection open and not see the
        // client leave. The other end stays inheritable, since its number is passed as an
        // argument.
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> words{CRASHPAD_HANDLER, "--database=" + database_.string(),
                                       "--client-fd=" + std::to_string(ends[1])};
        words.insert(words.end(), extra.begin(), extra.end());
        handler_ = testsupport::spawn({.argv = words});
        ASSERT_GT(handler_, 0);
        // With this copy gone, a handler that dies early makes the read below return 0 instead of
        // blocking.
        close(ends[1]);
        connection_ = ends[0];
        char answer = 0;
        ASSERT_EQ(read(connection_, &answer, 1), 1);
        ASSERT_EQ(answer, casabel::crash::kHandlerReady);
    }

    // Hands over one crash message and waits until its report is written.
    void report(std::int32_t claimedProcessId) {
        CrashMessage message{};
        message.magic = casabel::crash::kCrashMessageMagic;
        message.signal = SIGSEGV;
        message.processId = claimedProcessId;
        // A real thread of this process, so the handler can look up its name under /proc.
        message.threadId = static_cast<std::int32_t>(syscall(SYS_gettid));
        ASSERT_EQ(send(connection_, &message, sizeof message, 0), static_cast<ssize_t>(sizeof message));
        char answer = 0;
        ASSERT_EQ(read(connection_, &answer, 1), 1);
        // This answer means the handler is done with the message, even when writing failed, so the
        // tests count the reports themselves.
        ASSERT_EQ(answer, casabel::crash::kReportWritten);
    }

    std::vector<casabel::crash::CrashReportEntry> pending() {
        auto database = casabel::crash::CrashDatabase::initialize(database_);
        return database->pendingReports().value_or(std::vector<casabel::crash::CrashReportEntry>{});
    }

    // Declared first because the two paths below are built from it. It is destroyed after
    // TearDown, when the handler has already ended.
    testsupport::TempDir temp_;
    const fs::path& folder_ = temp_.path();
    fs::path database_ = folder_ / "crashes";
    pid_t handler_ = -1;
    int connection_ = -1;
};

TEST_F(CrashHandler, TakesTheProcessIdFromTheConnectionNotFromTheMessage) {
    start();
    report(1);  // a forged message naming init
    const auto reports = pending();
    ASSERT_EQ(reports.size(), 1u);
    const std::string text = readFile(reports[0].folder / "report.txt");
    // The line breaks on both sides pin the whole line, so a longer number that merely contains
    // this one does not match.
    EXPECT_NE(text.find("\nprocess: " + std::to_string(getpid()) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nprocess: 1\n"), std::string::npos) << text;
}

TEST_F(CrashHandler, ReportsAreTheUsersAloneAndALinkedAttachmentIsLeftOut) {
    testsupport::writeFile(folder_ / "app.log", "log line\n");
    testsupport::writeFile(folder_ / "secret.txt", "not for the report\n");
    fs::create_symlink(folder_ / "secret.txt", folder_ / "linked.log");
    start({"--attachment=" + (folder_ / "app.log").string(), "--attachment=" + (folder_ / "linked.log").string()});
    report(getpid());

    const auto reports = pending();
    ASSERT_EQ(reports.size(), 1u);
    const fs::path& report = reports[0].folder;
    const std::string text = readFile(report / "report.txt");
    EXPECT_NE(text.find("\nattachment: app.log\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("linked.log"), std::string::npos) << text;
    // Checks the name without following it, so a copied link would be found even if its target
    // were missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(report / "attachments" / "linked.log")));
    EXPECT_EQ(readFile(report / "attachments" / "app.log"), "log line\n");

    for (const fs::path& folder : {database_ / "new", database_ / "pending", database_ / "completed", report,
                                   report / "attachments"}) {
        EXPECT_EQ(permissionsOf(folder), fs::perms::owner_all) << folder;
    }
    const auto ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
    for (const fs::path& file : {database_ / "settings", report / "report.txt", report / "attachments" / "app.log"}) {
        EXPECT_EQ(permissionsOf(file), ownerReadWrite) << file;
    }
}

}  // namespace
