/*
 * Checks what an Application keeps from its construction, what its run logs and returns, and how
 * the error category maps codes to messages. The run is tested in a child process, because the
 * logger belongs to the whole process and its output goes to standard output; the parent reads
 * that output back and inspects the single line.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/childTest.hpp"
#include "trellin/app/application.hpp"
#include "trellin/common/error.hpp"

namespace {

trellin::ApplicationPaths samplePaths() {
    return {"/opt/app/bin/pelmor", "/data", "/home/u"};
}

TEST(Application, KeepsNameArgumentsAndPaths) {
    char a0[] = "/opt/app/bin/pelmor";
    char a1[] = "--flag";
    // The literal is split because "e" is a hexadecimal digit: written in one piece, \x9F would
    // swallow it.
    char a2[] = "Gr\xC3\xBC\xC3\x9F" "e";
    char* argv[] = {a0, a1, a2, nullptr};
    const trellin::Application app(3, argv, "pelmor", samplePaths());
    EXPECT_EQ(app.name(), "pelmor");
    EXPECT_EQ(app.arguments(), (std::vector<std::string>{a0, a1, a2}));
    EXPECT_EQ(app.paths().userDataPath, "/data");

    // A count of zero must give an empty list, with not even a program name taken from argv.
    char* none[] = {nullptr};
    EXPECT_TRUE(trellin::Application(0, none, "x", samplePaths()).arguments().empty());

    const auto options = app.loggingOptions();
    EXPECT_EQ(options.type, "stdout");
    EXPECT_EQ(options.level, "debug");
    EXPECT_FALSE(options.file.has_value());
}

// Started only by the test below, which needs the first logging set-up of a fresh process.
TEST(ApplicationChild, DISABLED_RunWithDefaultOptions) {
    char* none[] = {nullptr};
    trellin::Application app(0, none, "pelmor", samplePaths());
    const auto result = app.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
}

TEST(Application, RunLogsTheLevelToStandardOutputAndReturnsZero) {
    testsupport::TempDir dir;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                   "ApplicationChild.DISABLED_RunWithDefaultOptions", dir.path());
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const auto lines = testsupport::logLines(child.out);
    ASSERT_EQ(lines.size(), 1u) << child.out;
    EXPECT_THAT(lines[0], ::testing::EndsWith("] [INFO]: Log level: debug"));
}

TEST(ErrorCategory, NamesAndMessages) {
    EXPECT_STREQ(trellin::errorCategory().name(), "trellin");
    // std::error_code compares categories by address, so each call has to return the same object.
    EXPECT_EQ(&trellin::errorCategory(), &trellin::errorCategory());
    // Codes 0 and 4 lie just outside the known range 1 to 3 and share the fallback message.
    const std::pair<int, std::string> cases[] = {
        {1, "Failed to load configuration file"},
        {2, "Failed to parse command line arguments"},
        {3, "Unsupported platform"},
        {0, "Unknown error"},
        {4, "Unknown error"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(trellin::errorCategory().message(code), message) << code;
    }
    // The conversion is implicit: it compiles only while Error is registered as an error code
    // enum.
    const std::error_code ec = trellin::Error::CommandLineParseFailed;
    EXPECT_EQ(ec, trellin::make_error_code(trellin::Error::CommandLineParseFailed));
    EXPECT_EQ(&ec.category(), &trellin::errorCategory());
    EXPECT_EQ(ec.value(), 2);
}

}  // namespace
