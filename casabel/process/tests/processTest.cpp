#include "casabel/process/process.hpp"

#include "testing/childProcess.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The words a probe wrote, each ended by a zero byte.
std::vector<std::string> readWords(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(raw.substr(start, end - start));
    return words;
}

class ProcessHelpers : public ::testing::Test {
protected:
    testsupport::TempDir temp_;
    const fs::path& folder_ = temp_.path();
};

const std::vector<std::string> kAwkward{
    "two words", "", "\"quoted\"", "C:\\dir\\", "trailing\\\\", "a\\\"b", "Grüße 日本 😀", "--", "\t"};

TEST_F(ProcessHelpers, RunAndWaitReturnsTheExitCodeOfAChildThatGotEveryArgument) {
    const auto out = folder_ / "words";
    std::vector<std::string> arguments{out.string(), "3"};
    arguments.insert(arguments.end(), kAwkward.begin(), kAwkward.end());

    EXPECT_EQ(casabel::runAndWait(PROCESS_PROBE, arguments), 3);
    EXPECT_EQ(readWords(out), kAwkward);

    EXPECT_EQ(casabel::runAndWait(PROCESS_PROBE, {out.string(), "0"}), 0);
    // A name without a folder is looked up on the PATH.
    EXPECT_EQ(casabel::runAndWait("sh", {"-c", "exit 7"}), 7);
}

// Paths here are bytes: one that is no UTF-8 reaches the child unchanged, as its program's
// name, its folder or any argument.
TEST_F(ProcessHelpers, ArgumentsThatAreNoUtf8PassByteForByte) {
    const std::vector<std::string> bytes{"bad\xff\xfe", "\xed\xb2\x80", "caf\xc3", "\xc0\xaf", "ok \xe6\x97\xa5"};
    const fs::path folder = folder_ / "b\xff" "d";
    fs::create_directories(folder);
    fs::copy_file(PROCESS_PROBE, folder / "probe\xfe");
    fs::permissions(folder / "probe\xfe", fs::perms::owner_all);
    const auto out = folder / "words";
    std::vector<std::string> arguments{out.string(), "5"};
    arguments.insert(arguments.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(casabel::runAndWait((folder / "probe\xfe").string(), arguments), 5);
    EXPECT_EQ(readWords(out), bytes);
}

TEST_F(ProcessHelpers, StartFailuresAreReported) {
    const auto missing = (folder_ / "no-such-program.exe").string();
    EXPECT_EQ(casabel::runAndWait(missing, {}), -1);
    EXPECT_EQ(casabel::startDetached(missing, {"x"}), std::error_code(2, std::system_category()));
    EXPECT_EQ(casabel::runAndWait("no-such-program-anywhere", {}), -1);
    // A program name the command line cannot carry is refused before anything starts.
    EXPECT_EQ(casabel::runAndWait("sh\" \"-c", {"exit 0"}), -1);
    EXPECT_EQ(casabel::startDetached("sh\"", {}), std::error_code(87, std::system_category()));
}

TEST_F(ProcessHelpers, StartDetachedStartsTheChildWithoutWaitingForIt) {
    const auto fifo = folder_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> arguments{fifo.string(), "0"};
    arguments.insert(arguments.end(), kAwkward.begin(), kAwkward.end());

    // The child blocks on the FIFO until it is read here, so it is still running when the start
    // has returned.
    ASSERT_EQ(casabel::startDetached(PROCESS_PROBE, arguments), std::error_code());
    EXPECT_EQ(readWords(fifo), kAwkward);
}

TEST_F(ProcessHelpers, WaitForProcessExitReturnsOnceTheProcessHasEnded) {
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const pid_t pid = testsupport::spawn({.argv = {PROCESS_PROBE, "--until-eof"},
                                          .descriptors = {testsupport::copyOf(0, input[0])}});
    ASSERT_GT(pid, 0);
    close(input[0]);

    bool endedWhenReturned = false;
    std::thread waiter([&] {
        casabel::waitForProcessExit(pid);
        siginfo_t info{};
        endedWhenReturned = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                            info.si_pid == pid;
    });
    close(input[1]);  // lets the child end
    waiter.join();
    EXPECT_TRUE(endedWhenReturned);

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Now reaped, the id names no process: nothing to wait for.
    casabel::waitForProcessExit(pid);
}

TEST_F(ProcessHelpers, WaitForProcessExitReturnsForIdsOfNoProcessOrAnEndedOneAndReapsNothing) {
    const auto out = folder_ / "words";
    const pid_t pid = testsupport::spawn({.argv = {PROCESS_PROBE, out.string(), "4"}});
    ASSERT_GT(pid, 0);
    // Ended but not yet reaped: its exit status still waits for this process.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);

    for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::max(),
                                  static_cast<std::int64_t>(pid),
                                  // Cut to 32 bits, this one would be this very process.
                                  (std::int64_t{1} << 32) + getpid()}) {
        SCOPED_TRACE(id);
        casabel::waitForProcessExit(id);
        // Waiting for nothing (0 and below mean whole process groups to the system) or for an
        // ended process must leave the child's status to its parent.
        siginfo_t still{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &still, WEXITED | WNOHANG | WNOWAIT), 0);
        EXPECT_EQ(still.si_pid, pid);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST_F(ProcessHelpers, ChildrenStartInTheSystemFolderWhateverTheCallersFolder) {
    const fs::path systemFolder = casabel::systemDirectory();
    ASSERT_TRUE(systemFolder.is_absolute()) << systemFolder;
    EXPECT_EQ(systemFolder, "/usr/bin");

    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const auto out = folder_ / "folder";
    const int code = casabel::runAndWait("sh", {"-c", "pwd -P > \"$1\"", "sh", out.string()});
    const auto fifo = folder_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto started = casabel::startDetached("sh", {"-c", "pwd -P > \"$1\"", "sh", fifo.string()});
    fs::current_path(before);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::readFile(out), fs::canonical(systemFolder).string() + "\n");
    ASSERT_EQ(started, std::error_code());
    EXPECT_EQ(testsupport::readFile(fifo), fs::canonical(systemFolder).string() + "\n");
}

TEST_F(ProcessHelpers, CurrentProcessIdIsThisProcess) { EXPECT_EQ(casabel::currentProcessId(), getpid()); }

}  // namespace
