/*
 * Checks that lines told to a script stay whole beside a logging thread: a disabled test writes
 * both to standard output in a child process, and the other test runs it and counts the lines.
 */
#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/childTest.hpp"
#include "testing/lineToScript.hpp"
#include "testing/tempDir.hpp"
#include "trellin/common/logging.hpp"

namespace {

constexpr int kTold = 60000;

// Tells its script "ready" over and over while another thread keeps the logger writing to the
// same standard output.
TEST(LineToScriptChild, DISABLED_TellsBesideTheLogger) {
    trellin::setupLogging("stdout", "debug", std::nullopt);
    std::atomic<bool> done{false};
    std::thread logging([&] {
        for (int n = 0; !done.load(); ++n) TRELLIN_LOG_INFO << "line " << n;
    });
    for (int i = 0; i < kTold; ++i) testsupport::tellScript("ready");
    done = true;
    // Joined before the logger shuts down, so that the thread cannot log afterwards.
    logging.join();
    trellin::shutdownLogging();
}

TEST(LineToScript, EveryLineToldStandsAloneBesideTheLoggersLines) {
    const testsupport::TempDir dir;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 "LineToScriptChild.DISABLED_TellsBesideTheLogger", dir.path());
    ASSERT_EQ(child.exitCode, 0) << child.err;
    std::istringstream in(child.out);
    int whole = 0, logged = 0;
    for (std::string line; std::getline(in, line);) {
        // A "ready" with log text on its line fails this exact comparison, so one such line leaves
        // the count at 59999.
        whole += line == "ready" ? 1 : 0;
        logged += line.find("line ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(whole, kTold);
    // With no logged lines, the full count would prove nothing about interleaving.
    EXPECT_GT(logged, 0);
}

}  // namespace
