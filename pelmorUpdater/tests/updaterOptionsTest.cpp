/*
 * Pins down how the updater's command line is read: which words are options, where the installer's
 * command begins, and which lines are refused. The last test covers the relaunch command and the
 * name shown in the usage text.
 */
#include "pelmorUpdater/updaterOptions.hpp"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// The first free-standing \"--\" ends the options: the next word is the program, and the rest
// reach it untouched, even another \"--\" or words spelled like the updater's own options.
TEST(UpdaterOptions, ReadsTheOptionsAndTheInstallerCommand) {
    const auto options = parseUpdaterArguments(
        {"--wait-pid", "1234", "--relaunch", "C:\\Apps\\app.exe", "--", "setup.exe", "/quiet", "--", "--wait-pid", "--relaunch"});
    EXPECT_TRUE(options.valid);
    EXPECT_EQ(options.waitPid, 1234);
    EXPECT_EQ(options.relaunch, std::filesystem::path("C:\\Apps\\app.exe"));
    EXPECT_EQ(options.program, "setup.exe");
    EXPECT_EQ(options.arguments, (Args{"/quiet", "--", "--wait-pid", "--relaunch"}));
}

// Reading stops at the first character that is no digit, so \"42x\" gives 42, while a leading plus
// or space gives 0. The largest id accepted is 4294967295; one more reads as 0 rather than
// wrapping. A negative id keeps its value but makes the line invalid.
TEST(UpdaterOptions, ProcessIdsAreReadAsSignedDecimalPrefixes) {
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"42", 42}, {"42x", 42}, {"0", 0}, {"-5", -5}, {"+5", 0}, {"abc", 0}, {"", 0},
        {"4294967295", 4294967295}, {"4294967296", 0}, {"4294967297", 0},
        {"9223372036854775807", 0}, {"9223372036854775808", 0}, {" 7", 0},
    };
    for (const auto& [text, pid] : cases) {
        const auto options = parseUpdaterArguments({"--wait-pid", text, "--", "setup"});
        EXPECT_EQ(options.waitPid, pid) << text;
        EXPECT_EQ(options.valid, pid > 0) << text;
    }
}

TEST(UpdaterOptions, ValuesAreTakenAsTheyStandAndLaterOptionsWin) {
    // "--relaunch" swallows the "--", so the next word is read as an option again.
    auto options = parseUpdaterArguments({"--relaunch", "--", "--wait-pid", "7", "--", "setup"});
    EXPECT_EQ(options.relaunch, std::filesystem::path("--"));
    EXPECT_EQ(options.waitPid, 7);
    EXPECT_EQ(options.program, "setup");

    // The unknown word is skipped without taking the word after it as a value.
    options = parseUpdaterArguments({"--wait-pid", "1", "--unknown", "--relaunch", "a", "--wait-pid", "2",
                                     "--relaunch", "b", "--", "setup"});
    EXPECT_EQ(options.waitPid, 2);
    EXPECT_EQ(options.relaunch, std::filesystem::path("b"));
    EXPECT_TRUE(options.valid);
}

// A valid line needs a positive process id before the \"--\" and a non-empty program after it; in
// the seventh case the id comes too late and belongs to the installer.
TEST(UpdaterOptions, IncompleteCommandLinesAreInvalid) {
    const std::vector<Args> cases{
        {},
        {"--wait-pid", "12"},
        {"--wait-pid", "12", "setup"},
        {"--wait-pid", "12", "--"},
        {"--wait-pid", "12", "--", ""},
        {"--", "setup"},
        {"--relaunch", "app", "--", "setup", "--wait-pid", "12"},
        {"--wait-pid"},
        {"setup", "--wait-pid", "12", "--relaunch"},
    };
    for (const auto& args : cases) {
        // The index comes from the element's address, so args must stay a reference into cases.
        SCOPED_TRACE(::testing::Message() << "case " << (&args - cases.data()));
        EXPECT_FALSE(parseUpdaterArguments(args).valid);
    }
}

TEST(UpdaterOptions, RelaunchCommandIsThePathAloneAndProgramNameItsFileName) {
    const Command command = relaunchCommand("/opt/Pelmor/pelmor");
    EXPECT_EQ(command.program, "/opt/Pelmor/pelmor");
    EXPECT_TRUE(command.arguments.empty());

    // Backslash, slash and a drive's colon each end the directory part; when nothing follows, or
    // no path is given, a fixed name stands in.
    const std::vector<std::pair<std::optional<std::string>, std::string>> names{
        {"C:\\Apps\\pelmorUpdater.exe", "pelmorUpdater.exe"},
        {"/usr/lib/pelmor/pelmorUpdater", "pelmorUpdater"},
        {"C:pelmorUpdater.exe", "pelmorUpdater.exe"},
        {"pelmorUpdater", "pelmorUpdater"},
        {"C:\\Apps\\", "relauncher"},
        {"", "relauncher"},
        {std::nullopt, "relauncher"},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(programName(path), name) << path.value_or("(none)");
}

}  // namespace
