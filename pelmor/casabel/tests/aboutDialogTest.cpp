/*
 * Tests the about dialog over a visible owner window: where it opens, which texts and buttons it
 * shows, and what its licences button hands to the desktop opener. The fixture shows the owner
 * first, and each test then builds dialogs with an assets folder of its own choosing. Clicks enter
 * as window input, and their effect is read from the scripted opener's record or, when the opener
 * cannot start, from the captured log.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "casabel/version/version.hpp"
#include "pelmor/casabel/mainWindow/aboutDialog.hpp"
#include "testing/scriptedDesktopOpener.hpp"
#include "testSupport.hpp"
#include "uiTestSupport.hpp"
#include "vistral/ui/window.hpp"
#include "windowTestSupport.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::buttonWithText;
using test::clickOn;
using test::labelTexts;

// The desktop opener is a scripted one; reading what it received waits for it.
class AboutDialogTest : public testing::Test {
protected:
    AboutDialogTest() {
        owner.setVisible(true);
        testsupport::pump();
    }

    std::vector<std::string> received() const { return opener.received(); }

    testsupport::ScriptedDesktopOpener opener{"about"};
    // A reference into opener, so opener has to be declared before it. The owner window comes
    // last, which means it is destroyed before the timers and the application.
    const testsupport::TempDir& dir = opener.dir();
    test::TestApplication app;
    test::ManualTimers timers;
    vistral::ui::Window owner{vistral::ui::Rect(0, 0, 960, 720), "owner"};
};

TEST_F(AboutDialogTest, CentredOnItsOwnerAndFixedInSize) {
    // The offset is half the difference in size: (960 - 360) / 2 = 300 and (720 - 340) / 2 = 190.
    // A smaller owner gives negative offsets, which are kept, and a spare single pixel is rounded
    // down to 0.
    const std::pair<vistral::ui::Rect, vistral::ui::Rect> cases[] = {
        {{0, 0, 960, 720}, {300, 190, 360, 340}},
        {{40, 30, 200, 100}, {40 - 80, 30 - 120, 360, 340}},
        {{10, 10, 361, 341}, {10, 10, 360, 340}},
    };
    for (const auto& [ownerRect, expected] : cases) {
        owner.setGeometry(ownerRect);
        AboutDialog dialog(&owner, dir.path());
        EXPECT_EQ(dialog.rect(), expected);
        EXPECT_FALSE(dialog.isResizable());
        EXPECT_EQ(dialog.title(), "About Pelmor");
    }
}

TEST_F(AboutDialogTest, ShowsNameVersionAndTheLicencesButtonOnlyWithAnAssetsFolder) {
    AboutDialog with(&owner, dir.path());
    const auto texts = labelTexts(&with);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Pelmor");
    EXPECT_EQ(texts[1], "Version 0.2 (" + std::string(kGitHash) + ")");
    EXPECT_EQ(kGitHash.size(), 7u);
    EXPECT_EQ(texts[2], "A cross-platform batch image processor.");
    EXPECT_NE(buttonWithText(&with, "Open Source Licenses"), nullptr);
    EXPECT_NE(buttonWithText(&with, "OK"), nullptr);

    // An empty path stands for no assets folder; the labels must stay the same and only the
    // licences button may go.
    AboutDialog without(&owner, {});
    EXPECT_EQ(labelTexts(&without), texts);
    EXPECT_EQ(buttonWithText(&without, "Open Source Licenses"), nullptr);
    EXPECT_NE(buttonWithText(&without, "OK"), nullptr);
    EXPECT_LT(without.children().size(), with.children().size());
}

TEST_F(AboutDialogTest, EachClickOpensTheLicenceTextThroughTheDesktopOpener) {
    // A folder name outside ASCII, with a quote in it: the path goes over as one UTF-8 argument.
    const fs::path assets = dir / "Programme \"ä\" ñ" / "assets";
    test::makeFile(assets / "THIRD-PARTY-LICENSES.txt");
    AboutDialog dialog(&owner, assets);
    dialog.setVisible(true);
    testsupport::pump();
    testsupport::WindowInput input(dialog);
    // Both rounds expect exactly one path, so the first click must not show up again in what the
    // second one reads.
    for (int i = 0; i < 2; ++i) {
        clickOn(input, buttonWithText(&dialog, "Open Source Licenses"));
        EXPECT_EQ(received(), std::vector<std::string>{(assets / "THIRD-PARTY-LICENSES.txt").string()});
    }
    // OK ends the modal run with 1.
    app.post([&] { clickOn(input, buttonWithText(&dialog, "OK")); });
    // The click on OK is posted beforehand because exec() returns only once the dialog has ended.
    EXPECT_EQ(dialog.exec(), 1);
}

TEST_F(AboutDialogTest, AnOpenerThatCannotStartIsLogged) {
    ::setenv("WINPORT_DESKTOP_OPENER", (dir / "no-such-opener").c_str(), 1);
    const fs::path assets = dir / "a\\b\"c";
    AboutDialog dialog(&owner, assets);
    dialog.setVisible(true);
    testsupport::pump();
    testsupport::WindowInput input(dialog);
    // Capturing starts after the dialog is up, so the single line expected below comes from the
    // click.
    test::LogCapture log;
    clickOn(input, buttonWithText(&dialog, "Open Source Licenses"));
    const auto lines = log.linesContaining("AboutDialog: failed to open ");
    ASSERT_EQ(lines.size(), 1u);
    // The log quotes the path and escapes it: the folder a\b"c appears as a\\b\"c.
    const std::string quoted = "\"" + dir.path().string() + "/a\\\\b\\\"c/THIRD-PARTY-LICENSES.txt\": ";
    EXPECT_NE(lines[0].find(quoted), std::string::npos) << lines[0];
    EXPECT_TRUE(test::hasLevel(lines[0], "warning")) << lines[0];
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace pelmor::casabel
