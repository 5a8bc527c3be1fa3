// The updater program end to end, with real processes: the one it waits for, an installer script
// and the program it starts again.
#include "testing/childProcess.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

using Outcome = testsupport::ChildOutcome;
using testsupport::readFile;

void writeScript(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all);
}

class UpdaterProgram : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = folder_ / "log";
        // The installer logs its arguments, one in brackets each, and exits with its second one.
        installer_ = folder_ / "install.sh";
        writeScript(installer_,
                    "log=$1; code=$2; shift 2\n"
                    "printf installer >> \"$log\"\n"
                    "for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$log\"; done\n"
                    "echo >> \"$log\"\n"
                    "exit \"$code\"\n");
        // The relaunched program reports how many arguments it got through a FIFO that this test
        // holds open, so its write never blocks.
        fifo_ = folder_ / "relaunched";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        fifoRead_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifoRead_, 0);
        relaunch_ = folder_ / "app";
        writeScript(relaunch_, "echo \"relaunched $#\" > '" + fifo_.string() + "'\n");
    }

    void TearDown() override {
        close(fifoRead_);
    }

    // The updater run with its output captured; without its own name, argv holds nothing at all.
    Outcome runUpdater(const Args& arguments, bool withOwnName = true) {
        Args argv;
        if (withOwnName) argv.push_back(UPDATER_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return testsupport::runToEnd({.argv = argv, .program = UPDATER_PROGRAM}, folder_, "updater");
    }

    // Blocks until the relaunched program has reported.
    std::string awaitRelaunch() {
        pollfd entry{fifoRead_, POLLIN, 0};
        poll(&entry, 1, -1);
        char buffer[64];
        const auto n = read(fifoRead_, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

    bool relaunched() {
        char buffer[64];
        return read(fifoRead_, buffer, sizeof buffer) > 0;
    }

    testsupport::TempDir temp_;
    const fs::path& folder_ = temp_.path();
    fs::path log_, installer_, fifo_, relaunch_;
    int fifoRead_ = -1;
};

// A process that runs until its standard input closes, and notes its end in the log.
struct Waitee {
    explicit Waitee(const fs::path& log) {
        int input[2];
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        const std::string script = "read x; echo waitee-ended >> '" + log.string() + "'";
        pid = testsupport::spawn({.argv = {"/bin/sh", "-c", script}, .descriptors = {testsupport::copyOf(0, input[0])}});
        EXPECT_GT(pid, 0);
        close(input[0]);
        release = input[1];
    }
    void end() {
        close(release);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    pid_t pid = 0;
    int release = -1;
};

TEST_F(UpdaterProgram, WaitsForTheProcessRunsTheInstallerAndRelaunchesAfterSuccess) {
    Waitee waitee(log_);
    const Args installerArguments{"/quiet", "two words", "--", "--wait-pid", "--relaunch", "C:\\dir\\", ""};
    Args arguments{"--wait-pid", std::to_string(waitee.pid), "--relaunch", relaunch_.string(), "--",
                   installer_.string(), log_.string(), "0"};
    arguments.insert(arguments.end(), installerArguments.begin(), installerArguments.end());

    Outcome outcome;
    std::thread updater([&] { outcome = runUpdater(arguments); });
    waitee.end();
    updater.join();

    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readFile(log_), "waitee-ended\ninstaller [/quiet] [two words] [--] [--wait-pid] [--relaunch] [C:\\dir\\] []\n");
    EXPECT_EQ(awaitRelaunch(), "relaunched 0\n");
    EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST_F(UpdaterProgram, AFailedInstallIsNotRelaunchedAndGivesTheInstallersCode) {
    Waitee ended(log_);
    ended.end();  // reaped: waiting for it must not block
    fs::remove(log_);

    const auto outcome = runUpdater({"--wait-pid", std::to_string(ended.pid), "--relaunch", relaunch_.string(),
                                     "--", installer_.string(), log_.string(), "5"});
    EXPECT_EQ(outcome.exitCode, 5);
    EXPECT_EQ(readFile(log_), "installer\n");
    EXPECT_FALSE(relaunched());

    // An installer that cannot be started: -1, which the system reports as 255 here.
    const auto missing = runUpdater({"--wait-pid", std::to_string(ended.pid), "--relaunch", relaunch_.string(),
                                     "--", (folder_ / "missing-setup.exe").string()});
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_FALSE(relaunched());

    // A relaunch target that cannot be started does not undo a successful install.
    const auto unstartable = runUpdater({"--wait-pid", std::to_string(ended.pid), "--relaunch",
                                         (folder_ / "missing-app").string(), "--", installer_.string(),
                                         log_.string(), "0"});
    EXPECT_EQ(unstartable.exitCode, 0);

    // Without --relaunch nothing is started after a successful install.
    const auto plain = runUpdater({"--wait-pid", std::to_string(ended.pid), "--", installer_.string(),
                                   log_.string(), "0"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_FALSE(relaunched());
}

TEST_F(UpdaterProgram, EveryWrongCommandLineGivesTheUsageTextAndCode2) {
    const std::string pid = std::to_string(getpid());
    const std::string installer = installer_.string(), log = log_.string();
    const std::vector<Args> wrong{
        {},
        {"--", installer, log, "0"},
        {"--wait-pid", pid, installer, log, "0"},
        {"--wait-pid", pid, "--"},
        {"--wait-pid", pid, "--", ""},
        {"--wait-pid", "0", "--", installer, log, "0"},
        {"--wait-pid", "-5", "--", installer, log, "0"},
        {"--wait-pid", "+5", "--", installer, log, "0"},
        {"--wait-pid", "abc", "--", installer, log, "0"},
        {"--wait-pid", "", "--", installer, log, "0"},
        {"--wait-pid", "99999999999999999999", "--", installer, log, "0"},
        {"--wait-pid", "4294967297", "--", installer, log, "0"},
        {"--relaunch", relaunch_.string(), "--", installer, log, "0"},
        {"--wait-pid"},
    };
    for (const auto& arguments : wrong) {
        const auto outcome = runUpdater(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.size();
        EXPECT_EQ(outcome.err, "pelmorUpdater: usage: --wait-pid <pid> [--relaunch <app>] -- <program> [args...]\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_FALSE(relaunched());

    const auto nameless = runUpdater({}, false);
    EXPECT_EQ(nameless.exitCode, 2);
    EXPECT_EQ(nameless.err, "relauncher: usage: --wait-pid <pid> [--relaunch <app>] -- <program> [args...]\n");
}

}  // namespace
