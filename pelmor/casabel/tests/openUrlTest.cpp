/*
 * Runs openURL against a scripted desktop opener and reads back the arguments that opener was
 * started with. An http or https address has to arrive unchanged, an existing file as its
 * canonical path. Refusals and failures to start show up in the log instead, so those tests open a
 * LogCapture before they call openURL.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/testSupport.hpp"
#include "pelmor/casabel/widgets/openUrl.hpp"
#include "testing/scriptedDesktopOpener.hpp"

namespace pelmor::casabel {
namespace {

using test::LogCapture;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The desktop opener is a scripted one; reading what it received waits for it.
class OpenUrl : public ::testing::Test {
protected:
    std::vector<std::string> received() const { return opener.received(); }

    testsupport::ScriptedDesktopOpener opener{"open-url"};
    // Initialised by a call on opener, so opener has to stay declared above it.
    const TempDir& dir = opener.dir();
};

TEST_F(OpenUrl, AnAddressReachesTheOpenerAsOneArgument) {
    // The blanks, quotes, backslashes and shell characters must come through untouched: nothing on
    // the way may split or expand the text. The last address also shows that the scheme is matched
    // without regard to case.
    const std::vector<std::string> addresses{
        "https://pelmor.example/feedback?subject=a b&body=\"quoted\" \\\\ end",
        "http://127.0.0.1:8080/path with spaces/",
        "HTTPS://PELMOR.EXAMPLE/; rm -rf ~ `id` $(id)",
    };
    for (const auto& address : addresses) {
        openURL(address);
        EXPECT_EQ(received(), std::vector<std::string>{address});
    }
}

TEST_F(OpenUrl, AnExistingFileGoesByItsFullPath) {
    const fs::path file = dir / "licences — a \"copy\" .txt";
    test::makeFile(file);
    // The folder has to exist for "sub/.." to resolve; the opener must then get the path without
    // that detour.
    fs::create_directory(dir / "sub");
    openURL((dir / "sub" / ".." / file.filename()).string());
    EXPECT_EQ(received(), std::vector<std::string>{fs::canonical(file).string()});
}

TEST_F(OpenUrl, OtherSchemesAndMissingOrRelativeFilesAreRefused) {
    test::makeFile(dir / "here.txt");
    const std::vector<std::string> refused{
        "file:///etc/passwd", "javascript:alert(1)", "ftp://pelmor.example/", "smb://host/share",
        "mailto:someone@example.com", "--help", "-", "", "http://", "https:", "http:/x",
        "here.txt", (dir / "missing.txt").string(), " https://leading.space/",
    };
    LogCapture log;
    for (const auto& url : refused) openURL(url);
    // One line for each entry, so no address is dropped silently.
    EXPECT_EQ(log.linesContaining("openURL: refused to open ").size(), refused.size());
    // Had any of them started the opener, its arguments would arrive before these.
    openURL("https://pelmor.example/");
    EXPECT_EQ(received(), std::vector<std::string>{"https://pelmor.example/"});
}

TEST_F(OpenUrl, AnOpenerThatCannotStartIsLogged) {
    ::setenv("WINPORT_DESKTOP_OPENER", (dir / "no such opener").c_str(), 1);
    LogCapture log;
    openURL("https://pelmor.example/feedback");
    const auto lines = log.linesContaining("openURL: failed to open https://pelmor.example/feedback: ");
    // Stops the test here when nothing was logged, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::hasLevel(lines[0], "warning")) << lines[0];
}

}  // namespace
}  // namespace pelmor::casabel
