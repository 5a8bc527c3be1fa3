// The main window's frame, menus, shortcut keys and theme toggle, on the real application object
// with its real settings file in a temporary application-data folder, through the stand-in layer.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "pelmor/casabel/pipeline/addStepsPopup.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/searchBox.hpp"
#include "pelmor/casabel/tests/appTestSupport.hpp"
#include "pelmor/casabel/tests/windowTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"
#include "testing/windowInput.hpp"
#include "winport/timers.hpp"
#include "winport/windows.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/text/fontRegistry.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "winport/detail/windowRegistry.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
namespace ui = vistral::ui;

using test::all;
using test::labelTexts;
using test::ManualTimers;
using testsupport::pump;

// A key press as the window system delivers it, with its typed text when it has one.
void pressKey(ui::Window& window, SDL_Keycode key, Uint16 modifiers, const char* text = nullptr) {
    testsupport::WindowInput(window).key(key, text, modifiers);
    pump();
}

// A left click on the middle of a widget.
void clickOn(ui::Window& window, const ui::Widget* widget) {
    testsupport::WindowInput input(window);
    test::clickOn(input, widget);
}

// The real application in a fresh application-data folder; the window is made as the shell
// makes it.
class MainWindowFrame : public ::testing::Test {
protected:
    MainWindow& open() {
        app = std::make_unique<App>(args.count(), args.data(), nullptr);
        app->createMainWindow();
        pump();
        return *app->window;
    }
    // The stored settings as a second start would find them.
    fs::path settingsFile() const { return home / "pelmor" / "pelmor.db"; }

    ui::ColorMode mode() const { return ui::Application::instance()->colorMode(); }

    test::FreshAppData home{"pelmor-frame"};
    test::ProgramArguments args;
    ManualTimers timers;
    std::unique_ptr<App> app;
};

ui::Rect inWindow(const ui::Widget* widget) { return ui::Rect(widget->absoluteOrigin(), widget->rect().size()); }

TEST_F(MainWindowFrame, HeaderContentAndStatusStripStackInTheWindow) {
    MainWindow& window = open();
    EXPECT_EQ(window.title(), "Pelmor");
    ASSERT_EQ(window.width(), 960);
    ASSERT_EQ(window.height(), 720);

    ASSERT_NE(window.menuBarWidget(), nullptr);
    const int top = window.menuBarWidget()->height();
    ui::Widget* header = window.presetsButton_->parent();
    ui::Widget* status = window.statusLabel_->parent();
    EXPECT_EQ(inWindow(header), ui::Rect(0, top, 960, 52));
    EXPECT_EQ(inWindow(window.contentScroll_), ui::Rect(0, top + 52, 960, 720 - top - 52 - 36));
    EXPECT_EQ(inWindow(status), ui::Rect(0, 720 - 36, 960, 36));

    // The header's buttons sit right of the spacer, in their order, centred in the strip.
    for (ui::PushButton* button : {window.themeButton_, window.runButton_}) {
        EXPECT_EQ(button->rect().size(), (ui::Size{92, 30}));
        EXPECT_EQ(button->rect().top, (52 - 30) / 2);
    }
    EXPECT_EQ(window.presetsButton_->height(), 30);
    EXPECT_LT(window.presetsButton_->rect().left, window.themeButton_->rect().left);
    EXPECT_LT(window.themeButton_->rect().left, window.runButton_->rect().left);
    EXPECT_EQ(window.runButton_->rect().right, 960 - 16);
    EXPECT_EQ(labelTexts(header), std::vector<std::string>{"Pelmor"});

    // The status strip: its text, then the 180 × 6 bar against the right padding.
    EXPECT_EQ(window.statusLabel_->rect().left, 16);
    EXPECT_EQ(window.progress_->rect().size(), (ui::Size{180, 6}));
    EXPECT_EQ(window.progress_->rect().right, 960 - 16);
    EXPECT_EQ(window.statusLabel_->text(), "idle — add a source");
}

TEST_F(MainWindowFrame, SectionsStandInTheirOrderWithTheirHeaders) {
    MainWindow& window = open();
    ui::Widget* column = window.contentColumn_;
    ASSERT_NE(column, nullptr);
    const auto& children = column->children();
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(children[1].get(), window.sourcesPanel_);
    EXPECT_EQ(children[3].get(), window.pipelineSection_);

    struct Header {
        std::vector<std::string> labels;
        ui::PushButton* clear;
    };
    const Header expected[] = {{{"SOURCE", "originals are never modified"}, window.clearSourcesButton_},
                               {{"PIPELINE", "steps run top to bottom"}, window.clearPipelineButton_},
                               {{"OUTPUT"}, nullptr}};
    for (int i = 0; i < 3; ++i) {
        ui::Widget* header = children[static_cast<std::size_t>(2 * i)].get();
        SCOPED_TRACE(expected[i].labels.front());
        EXPECT_EQ(header->height(), 26);
        EXPECT_EQ(labelTexts(header), expected[i].labels);
        const auto buttons = all<ui::PushButton>(header);
        if (expected[i].clear == nullptr) {
            // Title only: no spacer, no button.
            EXPECT_TRUE(buttons.empty());
            EXPECT_EQ(header->children().size(), 1u);
            continue;
        }
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0], expected[i].clear);
        EXPECT_EQ(buttons[0]->text(), "Clear");
        EXPECT_EQ(buttons[0]->rect().size(), (ui::Size{52, 22}));
        // Pushed to the right edge by the spacer, inside the header's padding of 2.
        EXPECT_EQ(buttons[0]->rect().right, header->width() - 2);
    }

    // The column's padding: 28 above and 32 at the sides.
    EXPECT_EQ(children[0]->rect().top, 28);
    EXPECT_EQ(children[0]->rect().left, 32);
    EXPECT_EQ(children[0]->width(), column->width() - 64);
}

TEST_F(MainWindowFrame, ContentScrollsOnceItNeedsMoreThanThePane) {
    MainWindow& window = open();
    ui::Widget* outer = window.contentColumn_->parent();
    ASSERT_NE(outer, nullptr);
    // Roomy: the content fills the pane.
    EXPECT_EQ(outer->height(), window.contentScroll_->height());

    // Short window: the content keeps 316 plus the two sections' heights and scrolls.
    window.setGeometry(ui::Rect(0, 0, 960, 360));
    pump();
    const int needed = 316 + window.pipelineSection_->sizeHint().height + window.sourcesPanel_->sizeHint().height;
    window.updateContentHeight();
    ASSERT_GT(needed, window.contentScroll_->height());
    EXPECT_EQ(outer->height(), needed);
    EXPECT_EQ(outer->width(), 960 - 10);
}

// Run by the next test from a copy of this program in a folder with no assets beside it, as in a
// broken installation.
TEST_F(MainWindowFrame, DISABLED_OpensWithoutAnAssetsFolder) {
    ASSERT_FALSE(fs::exists(MainWindow::assetsDir()));
    MainWindow& window = open();
    EXPECT_NE(ui::Application::instance()->fontRegistry().uiFamily(), "Inter");
    EXPECT_FALSE(window.themeButton_->icon().isValid());
    EXPECT_FALSE(window.presetsButton_->icon().isValid());
    EXPECT_EQ(window.themeButton_->text(), "Dark");
    EXPECT_EQ(window.statusLabel_->text(), "idle — add a source");
}

TEST(MainWindowAssetsMissing, TheWindowStillOpens) {
    testsupport::TempDir dir{"no-assets"};
    const fs::path program = dir / "pelmor_casabel_tests";
    std::error_code linkError;
    fs::create_hard_link(testsupport::currentProgram(), program, linkError);
    if (linkError) fs::copy_file(testsupport::currentProgram(), program);
    const auto child = testsupport::runChildTest(program, "MainWindowFrame.DISABLED_OpensWithoutAnAssetsFolder",
                                                   dir.path());
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST_F(MainWindowFrame, MenusListTheirEntriesAndShortcuts) {
    MainWindow& window = open();
    ui::MenuBar* bar = window.menuBar();
    ASSERT_NE(bar, nullptr);
    struct Entry {
        std::string text;
        std::string shortcut;
    };
    const std::vector<std::pair<std::string, std::vector<Entry>>> expected = {
        {"File",
         {{"Add Folder…", "Ctrl+O"},
          {"Add Files…", "Ctrl+Shift+O"},
          {"", ""},
          {"Choose Output Folder…", ""},
          {"", ""},
          {"Run", "Ctrl+R"},
          {"", ""},
          {"Quit", "Ctrl+Q"}}},
        {"Pipeline", {{"Add Step…", "Ctrl+Shift+A"}, {"", ""}, {"Manage Presets…", ""}}},
        {"View", {{"Toggle Theme", "Ctrl+D"}}},
        {"Help", {{"Report an Issue…", ""}, {"", ""}, {"About Pelmor", ""}}},
    };
    ASSERT_EQ(bar->menuCount(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        ui::Menu* menu = bar->menu(m);
        EXPECT_EQ(menu->title(), expected[m].first);
        ASSERT_EQ(menu->items().size(), expected[m].second.size()) << menu->title();
        for (std::size_t i = 0; i < menu->items().size(); ++i) {
            const auto& item = *menu->items()[i];
            const Entry& want = expected[m].second[i];
            SCOPED_TRACE(menu->title() + " " + std::to_string(i));
            if (want.text.empty()) {
                EXPECT_EQ(item.kind(), ui::MenuItem::Kind::Separator);
                continue;
            }
            EXPECT_EQ(item.kind(), ui::MenuItem::Kind::Action);
            EXPECT_EQ(item.text(), want.text);
            EXPECT_EQ(item.shortcut().toString(), want.shortcut);
            EXPECT_TRUE(item.isEnabled());
        }
    }
    EXPECT_EQ(window.runMenuItem_, bar->menu(0)->items()[5].get());
}

TEST_F(MainWindowFrame, ThemeToggleSwitchesRestylesAndIsStored) {
    MainWindow& window = open();
    ASSERT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(window.themeButton_->text(), "Dark");
    const std::size_t callbacks = window.restyleCallbacks_.size();

    // Ctrl+D reaches the window's own handler: no widget takes it.
    pressKey(window, SDLK_d, KMOD_LCTRL);
    EXPECT_EQ(mode(), ui::ColorMode::Dark);
    EXPECT_EQ(currentPalette().panel, darkPalette().panel);
    EXPECT_EQ(window.themeButton_->text(), "Light");
    EXPECT_EQ(window.restyleCallbacks_.size(), callbacks);
    {
        SettingsStore stored(settingsFile());
        EXPECT_EQ(stored.colorMode(), ui::ColorMode::Dark);
    }

    // The header's button and the menu entry do the same.
    clickOn(window, window.themeButton_);
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(window.themeButton_->text(), "Dark");
    window.menuBar()->menu(2)->items()[0]->trigger();
    window.menuBar()->menu(2)->items()[0]->trigger();
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(window.restyleCallbacks_.size(), callbacks);
    SettingsStore stored(settingsFile());
    EXPECT_EQ(stored.colorMode(), ui::ColorMode::Light);
}

TEST_F(MainWindowFrame, TheWindowsKeysNeedCtrlAndOneCharacter) {
    MainWindow& window = open();

    struct Case {
        ui::Key key;
        ui::KeyModifier modifiers;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {ui::Key::Character, ui::KeyModifier::Ctrl, "d", true},
        // No menu shortcut, but its text is "d": the window acts on it.
        {ui::Key::Character, ui::KeyModifier::Ctrl | ui::KeyModifier::Shift, "d", true},
        {ui::Key::Character, ui::KeyModifier::None, "d", false},
        {ui::Key::Character, ui::KeyModifier::Ctrl, "dd", false},
        {ui::Key::Character, ui::KeyModifier::Ctrl, "x", false},
        {ui::Key::F2, ui::KeyModifier::Ctrl, "d", false},
        {ui::Key::Character, ui::KeyModifier::Ctrl | ui::KeyModifier::Alt, "d", true},
    };
    for (const Case& c : cases) {
        const ui::ColorMode before = mode();
        ui::KeyPressEvent event(&window, c.key, c.modifiers, c.text);
        window.keyPressDefault(event);
        EXPECT_EQ(event.accepted, c.accepted) << c.text;
        EXPECT_EQ(mode() != before, c.accepted) << c.text;
    }
}

TEST_F(MainWindowFrame, AFocusedFieldTakesTheLetterButNotCtrlD) {
    MainWindow& window = open();
    ASSERT_NE(window.patternField_, nullptr);
    clickOn(window, window.patternField_);
    ASSERT_TRUE(window.patternField_->hasFocus());
    const std::string before = window.patternField_->text();

    pressKey(window, SDLK_d, KMOD_NONE, "d");
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(window.patternField_->text().size(), before.size() + 1);

    pressKey(window, SDLK_d, KMOD_LCTRL);
    EXPECT_EQ(mode(), ui::ColorMode::Dark);
    EXPECT_EQ(window.patternField_->text().size(), before.size() + 1);
}

TEST_F(MainWindowFrame, CtrlShiftAInAFieldOpensAddStepsAndLeavesTheFieldAlone) {
    MainWindow& window = open();
    clickOn(window, window.patternField_);
    ASSERT_TRUE(window.patternField_->hasFocus());
    const std::string pattern = window.patternField_->text();

    pressKey(window, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT);
    AddStepsPopup* popup = window.pipelineSection_->addStepsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isAttached());
    EXPECT_EQ(window.patternField_->selectedText(), "");
    // The search words go to the popup; the pattern stays as it was.
    pressKey(window, SDLK_b, KMOD_NONE, "b");
    EXPECT_EQ(popup->searchBox()->text(), "b");
    EXPECT_EQ(window.patternField_->text(), pattern);

    // Ctrl+A alone is still the field's own.
    const auto popupOpen = [&] {
        return window.pipelineSection_->addStepsPopup() && window.pipelineSection_->addStepsPopup()->isAttached();
    };
    pressKey(window, SDLK_ESCAPE, KMOD_NONE);
    ASSERT_FALSE(popupOpen());
    clickOn(window, window.patternField_);
    pressKey(window, SDLK_a, KMOD_LCTRL);
    EXPECT_EQ(window.patternField_->selectedText(), pattern);
    EXPECT_FALSE(popupOpen());
}

TEST_F(MainWindowFrame, ManagePresetsOpensAndClosesAFreshPopup) {
    MainWindow& window = open();
    ui::MenuItem* manage = window.menuBar()->menu(1)->items()[2].get();
    manage->trigger();
    ASSERT_NE(window.presetsPopup_, nullptr);
    EXPECT_TRUE(window.presetsPopup_->isAttached());
    manage->trigger();
    EXPECT_EQ(window.presetsPopup_, nullptr);
    manage->trigger();
    EXPECT_TRUE(window.presetsPopup_ && window.presetsPopup_->isAttached());
}

TEST_F(MainWindowFrame, AppliedPresetFillsThePipelineAndNamesTheButton) {
    {
        SettingsStore seed(settingsFile());
        Presets presets;
        presets.add("Web export", {PresetStep{"Grayscale", {}, true}});
        seed.setPresetsJson(presets.toJson());
    }
    MainWindow& window = open();
    EXPECT_EQ(window.presetsButton_->text(), "Presets");
    ASSERT_EQ(window.presets_.items.size(), 1u);
    const auto id = window.presets_.items[0].id;
    const int narrow = window.presetsButton_->sizeHint().width;

    window.activePresetId_ = id;
    window.applyPreset(id);
    EXPECT_EQ(window.pipelineSection_->steps().size(), 1u);
    EXPECT_EQ(window.presetsButton_->text(), "Web export");
    EXPECT_GT(window.presetsButton_->sizeHint().width, narrow);
    EXPECT_EQ(window.presetsButton_->sizeHint().height, 30);
    SettingsStore stored(settingsFile());
    EXPECT_EQ(stored.activePresetId(), id);

    // An identifier not in the list changes nothing.
    window.applyPreset(boost::uuids::uuid{});
    EXPECT_EQ(window.pipelineSection_->steps().size(), 1u);
}

TEST_F(MainWindowFrame, AnInvalidStoredActivePresetMeansNone) {
    {
        SettingsStore seed(settingsFile());
        seed.setString("activePresetId", "not-a-preset-id");
    }
    MainWindow& window = open();
    EXPECT_FALSE(window.activePresetId_.has_value());
    EXPECT_EQ(window.presetsButton_->text(), "Presets");
}

}  // namespace
}  // namespace pelmor::casabel
