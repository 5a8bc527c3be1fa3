// The program's mark on its windows, as the window system holds it for the task bar and the
// window list: read by another X client.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/tempDir.hpp"
#include "testing/xInput.hpp"
#include "vistral/ui/win32/tests/nativeWindowFixture.hpp"

namespace {

using WindowIcon = vistral::ui::win32::testing::NativeWindowTest;

// What xprop says of the window's icon property.
std::string iconProperty(const std::string& title) {
    const testsupport::TempDir folder;
    const auto out = folder / "xprop";
    const pid_t pid = testsupport::spawn({.argv = {"xprop", "-name", title, "_NET_WM_ICON"},
                                          .descriptors = {testsupport::readFrom(0, "/dev/null"),
                                                          testsupport::writeTo(1, out),
                                                          testsupport::writeTo(2, "/dev/null")}});
    if (pid <= 0 || testsupport::exitCodeOf(pid, "xprop") != 0) return {};
    return testsupport::readFile(out);
}

TEST_F(WindowIcon, EveryTopLevelWindowCarriesTheProgramsIcon) {
    if (!testsupport::haveXInput() || !testsupport::haveTool("xprop")) GTEST_SKIP() << "needs Xvfb and xprop";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* server = testsupport::useOwnXServer();
            vistral::ui::win32::WindowImpl& window = open(vistral::ui::Rect(10, 20, 120, 80));
            window.setTitle("Iconic");
            window.setVisible(true);
            pump();
            const std::string icon = iconProperty("Iconic");
            std::fprintf(stderr, "%s\n", icon.c_str());
            // xprop draws the picture in characters, a transparent pixel as a space: the mark has a shape.
            const auto picture = icon.find("Icon (32 x 32)");
            std::size_t marked = 0;
            if (picture != std::string::npos)
                for (std::size_t i = picture + 15; i < icon.size() && icon[i] != ':'; ++i)
                    marked += icon[i] != ' ' && icon[i] != '\n' && icon[i] != '\t' ? 1u : 0u;
            const bool ok = picture != std::string::npos && marked > 64;
            std::fprintf(stderr, "%s\n", ok ? "the icon is there" : "no icon");
            delete server;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "the icon is there");
}

}  // namespace
