// The main window with the assets folder the build puts beside the programs: its fonts and icons.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/tests/appTestSupport.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
namespace ui = vistral::ui;

TEST(MainWindowAssets, FontsAndIconsComeFromTheAssetsFolder) {
    test::FreshAppData home("pelmor-assets");
    ASSERT_TRUE(fs::exists(MainWindow::assetsDir() / "Inter-Variable.ttf"));
    test::ProgramArguments args;
    App app(args.count(), args.data(), nullptr);
    app.createMainWindow();
    MainWindow& window = *app.window;

    auto& fonts = ui::Application::instance()->fontRegistry();
    EXPECT_EQ(fonts.uiFamily(), "Inter");
    // Only static instances of the monospace face are installed: every weight finds the nearest.
    for (int weight : {300, 400, 500, 600, 700, 800}) {
        SCOPED_TRACE(weight);
        EXPECT_NE(fonts.matchTypeface("Inter", vistral::gfx::FontStyle(weight, 5, 0)), nullptr);
        EXPECT_NE(fonts.matchTypeface("JetBrainsMono", vistral::gfx::FontStyle(weight, 5, 0)), nullptr);
    }
    // The status text is measured and drawn in the monospace family.
    EXPECT_EQ(probe(window).statusLabel()->style()->font.family(), "JetBrainsMono");
    EXPECT_TRUE(probe(window).themeButton()->icon().isValid());
    EXPECT_TRUE(probe(window).presetsButton()->icon().isValid());
    app.window.reset();
}

}  // namespace
}  // namespace pelmor::casabel
