/*
 * Checks where the user data, home, executable and configuration paths come from. The fixture
 * saves six environment variables and clears them; use() then gives each case a complete
 * environment of its own, and TearDown restores what was saved. The executable path is tested on a
 * second copy of this very test program: a parent test starts it under a long name, the child
 * writes the path it finds to a report file named in its environment, and the parent compares the
 * two.
 */
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "testing/childTest.hpp"
#include "trellin/app/applicationPaths.hpp"

namespace {

namespace fs = std::filesystem;

// Sets the variables the paths are read from, and puts the process environment back afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"APPDATA",     "XDG_CONFIG_HOME", "HOME",
                                             "USERPROFILE", "HOMEDRIVE",       "HOMEPATH"};

    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The optional keeps "unset" apart from "set but empty", so TearDown can restore
            // either state. The value is copied because the pointer from getenv need not stay
            // valid once the environment changes.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // Only the given variables are set, all others of the list are unset.
    static void use(const std::map<std::string, std::string>& values) {
        // Clearing the whole list first keeps one case's variables from leaking into the next when
        // a table is looped over.
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Returns the text of the exception, or an empty string when nothing was thrown. Exceptions
    // other than std::runtime_error pass through and fail the calling test.
    static std::string failureOf(const std::map<std::string, std::string>& values) {
        use(values);
        try {
            trellin::applicationPaths();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A path the environment gives, or the portable "no such file or directory" (2) when it gives none.
void expectPath(const std::expected<fs::path, std::error_code>& path, const std::optional<fs::path>& expected) {
    if (expected) {
        // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
        // case.
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, *expected);
    } else {
        // The streamed *path is evaluated only if the assertion fails, which is just when there is
        // a value to print.
        ASSERT_FALSE(path.has_value()) << *path;
        EXPECT_EQ(path.error(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(path.error().value(), 2);
    }
}

TEST_F(EnvironmentTest, UserDataPathComesFromAppDataOrTheDesktopConfigFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<fs::path> expected;
    };
    // The empty variables matter here: an empty XDG_CONFIG_HOME gives way to HOME plus ".config",
    // while an empty APPDATA is an error even though the other two are set.
    const Case cases[] = {
        {{{"APPDATA", "/data/roaming"}, {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/data/roaming"},
        // The stand-in answers for a missing APPDATA, never for an empty one.
        {{{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config"},
        {{{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        use(c.env);
        expectPath(trellin::userDataPath(), c.expected);
    }
}

TEST_F(EnvironmentTest, HomePathTakesTheFirstVariableThatIsSet) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<fs::path> expected;
    };
    // For HOME and USERPROFILE empty counts as unset. HOMEDRIVE and HOMEPATH are used only as a
    // pair, so either one alone, or an empty HOMEPATH, gives an error.
    const Case cases[] = {
        {{{"HOME", "/home/u"}, {"USERPROFILE", "/profile"}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\u"}},
         "/home/u"},
        {{{"HOME", ""}, {"USERPROFILE", "/profile"}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\u"}}, "/profile"},
        {{{"USERPROFILE", ""}, {"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\u"}}, fs::path("C:") / "\\Users\\u"},
        {{{"HOMEDRIVE", "C:"}}, std::nullopt},
        {{{"HOMEPATH", "\\Users\\u"}}, std::nullopt},
        {{{"HOMEDRIVE", "C:"}, {"HOMEPATH", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        use(c.env);
        expectPath(trellin::homePath(), c.expected);
    }
}

TEST_F(EnvironmentTest, ApplicationPathsNamesTheFirstPathThatFails) {
    EXPECT_EQ(failureOf({{"APPDATA", ""}, {"HOME", "/home/u"}}), "Failed to determine userdata path");
    // With nothing set both lookups fail, and the message shows that user data is looked up before
    // home.
    EXPECT_EQ(failureOf({}), "Failed to determine userdata path");
    EXPECT_EQ(failureOf({{"APPDATA", "/data"}, {"HOMEDRIVE", "C:"}}), "Failed to determine home path");

    use({{"APPDATA", "/data"}, {"HOME", "/home/u"}});
    const auto paths = trellin::applicationPaths();
    EXPECT_EQ(paths.executablePath, fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(paths.userDataPath, "/data");
    EXPECT_EQ(paths.homePath, "/home/u");
}

// The last folder of the program's path is swapped for its sibling: /opt/app/bin/pelmor leads to
// /opt/app/etc/a.conf.
TEST(ApplicationPaths, ConfigFileLiesInEtcBesideTheExecutablesFolder) {
    trellin::ApplicationPaths paths{"/opt/app/bin/pelmor", "/data", "/home/u"};
    EXPECT_EQ(paths.configFilePath("a.conf"), fs::path("/opt/app/etc/a.conf"));
}

// The DISABLED_ prefix keeps this out of ordinary runs; the test below starts it in a child
// process and supplies the report variable.
TEST(ExecutablePathChild, DISABLED_Report) {
    const char* report = std::getenv("TRELLIN_TEST_REPORT");
    ASSERT_NE(report, nullptr);
    const auto path = trellin::executablePath();
    ASSERT_TRUE(path.has_value()) << path.error();
    std::ofstream(report) << path->string();
}

TEST(ApplicationPaths, ExecutablePathLongerThanTheFirstBufferIsWhole) {
    testsupport::TempDir dir;
    fs::path folder = dir.path();
    // Each name has 27 or 28 characters plus a separator, so the twelve add 338 characters before
    // the program name, enough to pass the 300 asserted below.
    for (int i = 0; i < 12; ++i) folder /= "a-rather-long-folder-name-" + std::to_string(i);
    fs::create_directories(folder);
    const fs::path program = folder / "trellin_tests_copy";
    // A hard link avoids copying the program but fails across file systems, hence the copy as a
    // second try. A symbolic link would not do, since /proc/self/exe names the link's target.
    std::error_code linkError;
    fs::create_hard_link(testsupport::currentProgram(), program, linkError);
    if (linkError) fs::copy_file(testsupport::currentProgram(), program);
    ASSERT_GT(program.string().size(), 300u);

    const fs::path report = dir.path() / "report.txt";
    const auto child = testsupport::runChildTest(program, "ExecutablePathChild.DISABLED_Report", dir.path(),
                                                   {"TRELLIN_TEST_REPORT=" + report.string()});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_EQ(testsupport::readFile(report), program.string());
}

}  // namespace
