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
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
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
using test::probe;
namespace ui = vistral::ui;

using test::all;
using test::labelTexts;
using test::ManualTimers;
using testsupport::pump;

// A key press as the window system delivers it, with its typed text when it has one.
void pressKey(ui::Window& window, SDL_Keycode key, Uint16 modifiers, const char* text = nullptr) {
    // Text is passed apart from the key code because a shortcut such as Ctrl+D types nothing.
    // Pumping before returning lets callers check the result on the next line.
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
    // Anything the window should find at start, such as seeded settings, has to be written before
    // this call. The reference stays valid as long as app holds the same App, so a test opens once
    // and keeps it.
    MainWindow& open() {
        app = std::make_unique<App>(args.count(), args.data(), nullptr);
        app->createMainWindow();
        pump();
        return *app->window;
    }
    // The stored settings as a second start would find them.
    fs::path settingsFile() const { return home / "pelmor" / "pelmor.db"; }

    // Reads the application singleton, so it needs open() to have run.
    ui::ColorMode mode() const { return ui::Application::instance()->colorMode(); }

    // Members are destroyed in reverse order, so app goes first, while the timers, the arguments
    // and the data folder it was started with are still there. Keep app last.
    test::FreshAppData home{"pelmor-frame"};
    test::ProgramArguments args;
    ManualTimers timers;
    std::unique_ptr<App> app;
};

// A widget's rect() is relative to its parent. Pairing its size with the absolute origin lets
// widgets from different parents be compared in one coordinate system.
ui::Rect inWindow(const ui::Widget* widget) { return ui::Rect(widget->absoluteOrigin(), widget->rect().size()); }

TEST_F(MainWindowFrame, HeaderContentAndStatusStripStackInTheWindow) {
    MainWindow& window = open();
    EXPECT_EQ(window.title(), "Pelmor");
    ASSERT_EQ(window.width(), 960);
    ASSERT_EQ(window.height(), 720);

    ASSERT_NE(window.menuBarWidget(), nullptr);
    // The menu bar's height depends on its style, so it is measured and not written down as a
    // number. The other edges follow from it: with a bar of 24 the header would start at 24, and
    // the content at 76 with a height of 720 - 24 - 52 - 36 = 608.
    const int top = window.menuBarWidget()->height();
    ui::Widget* header = probe(window).presetsButton()->parent();
    ui::Widget* status = probe(window).statusLabel()->parent();
    EXPECT_EQ(inWindow(header), ui::Rect(0, top, 960, 52));
    EXPECT_EQ(inWindow(probe(window).contentScroll()), ui::Rect(0, top + 52, 960, 720 - top - 52 - 36));
    EXPECT_EQ(inWindow(status), ui::Rect(0, 720 - 36, 960, 36));

    // The header's buttons sit right of the spacer, in their order, centred in the strip.
    for (ui::PushButton* button : {probe(window).themeButton(), probe(window).runButton()}) {
        EXPECT_EQ(button->rect().size(), (ui::Size{92, 30}));
        // A 30 high button in the 52 high strip leaves 22, so 11 above it.
        EXPECT_EQ(button->rect().top, (52 - 30) / 2);
    }
    EXPECT_EQ(probe(window).presetsButton()->height(), 30);
    // The order is checked by left edges alone, because the presets button's width follows its
    // caption and its position is not fixed.
    EXPECT_LT(probe(window).presetsButton()->rect().left, probe(window).themeButton()->rect().left);
    EXPECT_LT(probe(window).themeButton()->rect().left, probe(window).runButton()->rect().left);
    EXPECT_EQ(probe(window).runButton()->rect().right, 960 - 16);
    // The application's name is the header's one label. The buttons' captions are not labels and
    // do not show up in this list.
    EXPECT_EQ(labelTexts(header), std::vector<std::string>{"Pelmor"});

    // The status strip: its text, then the 180 × 6 bar against the right padding.
    EXPECT_EQ(probe(window).statusLabel()->rect().left, 16);
    EXPECT_EQ(probe(window).progress()->rect().size(), (ui::Size{180, 6}));
    EXPECT_EQ(probe(window).progress()->rect().right, 960 - 16);
    EXPECT_EQ(probe(window).statusLabel()->text(), "idle — add a source");
}

TEST_F(MainWindowFrame, SectionsStandInTheirOrderWithTheirHeaders) {
    MainWindow& window = open();
    ui::Widget* column = probe(window).contentColumn();
    ASSERT_NE(column, nullptr);
    // Headers and sections alternate: 0, 2 and 4 are headers, and 1, 3 and 5 are the sections
    // beneath them. A widget inserted between them shifts the indices used here and in the loop
    // below.
    const auto& children = column->children();
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(children[1].get(), probe(window).sourcesPanel());
    EXPECT_EQ(children[3].get(), probe(window).pipelineSection());

    struct Header {
        std::vector<std::string> labels;
        ui::PushButton* clear;
    };
    // A null button marks a section that has nothing to clear, and the loop takes a separate
    // branch for it.
    const Header expected[] = {{{"SOURCE", "originals are never modified"}, probe(window).clearSourcesButton()},
                               {{"PIPELINE", "steps run top to bottom"}, probe(window).clearPipelineButton()},
                               {{"OUTPUT"}, nullptr}};
    for (int i = 0; i < 3; ++i) {
        ui::Widget* header = children[static_cast<std::size_t>(2 * i)].get();
        // Names the section in a failure message, since the three passes share the same lines.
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
    // The side padding of 32 counts twice, once for each edge.
    EXPECT_EQ(children[0]->width(), column->width() - 64);
}

TEST_F(MainWindowFrame, ContentScrollsOnceItNeedsMoreThanThePane) {
    MainWindow& window = open();
    // The column's parent is the widget the pane scrolls. Its height is what switches between
    // filling the pane and keeping a minimum.
    ui::Widget* outer = probe(window).contentColumn()->parent();
    ASSERT_NE(outer, nullptr);
    // Roomy: the content fills the pane.
    EXPECT_EQ(outer->height(), probe(window).contentScroll()->height());

    // Short window: the content keeps 316 plus the two sections' heights and scrolls.
    window.setGeometry(ui::Rect(0, 0, 960, 360));
    pump();
    // The expected height is worked out from the sections' current size hints, so it still holds
    // when a section's own layout changes. With hints of 200 and 100, for example, it would be 316
    // + 300 = 616.
    const int needed =
        316 + probe(window).pipelineSection()->sizeHint().height + probe(window).sourcesPanel()->sizeHint().height;
    // Called directly so that the height reflects the same size hints the line above has just
    // read.
    probe(window).updateContentHeight();
    // Without this the test could pass for the wrong reason: if the pane were tall enough, the
    // content would simply fill it and the minimum would not be exercised.
    ASSERT_GT(needed, probe(window).contentScroll()->height());
    EXPECT_EQ(outer->height(), needed);
    // The content is 10 narrower than the window here, so 950.
    EXPECT_EQ(outer->width(), 960 - 10);
}

// Run by the next test from a copy of this program in a folder with no assets beside it, as in a
// broken installation.
TEST_F(MainWindowFrame, DISABLED_OpensWithoutAnAssetsFolder) {
    // The precondition comes first. If an assets folder were found, the checks below would say
    // nothing about a missing one.
    ASSERT_FALSE(fs::exists(MainWindow::assetsDir()));
    MainWindow& window = open();
    EXPECT_NE(ui::Application::instance()->fontRegistry().uiFamily(), "Inter");
    EXPECT_FALSE(probe(window).themeButton()->icon().isValid());
    EXPECT_FALSE(probe(window).presetsButton()->icon().isValid());
    // The captions must be complete without icons, since text is all the user has left to go by.
    EXPECT_EQ(probe(window).themeButton()->text(), "Dark");
    EXPECT_EQ(probe(window).statusLabel()->text(), "idle — add a source");
}

TEST(MainWindowAssetsMissing, TheWindowStillOpens) {
    testsupport::TempDir dir{"no-assets"};
    const fs::path program = dir / "pelmor_casabel_tests";
    // A hard link costs no copying but cannot cross file systems. The error code overload reports
    // that without throwing, and the copy then takes over. If the copy fails too, it throws and
    // the test fails.
    std::error_code linkError;
    fs::create_hard_link(testsupport::currentProgram(), program, linkError);
    if (linkError) fs::copy_file(testsupport::currentProgram(), program);
    const auto child = testsupport::runChildTest(program, "MainWindowFrame.DISABLED_OpensWithoutAnAssetsFolder",
                                                   dir.path());
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    // A clean exit alone is not enough, because a filter that matches no test can also end with 0.
    // The summary line shows that the one test ran and passed, which also catches a renamed test.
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
    // An entry with empty text stands for a separator, and an empty shortcut for an action without
    // one. Separators take an index of their own, which matters wherever the tests fetch an entry
    // by position.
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
    // Sizes are asserted, not just expected, before the loops index both lists with the same
    // counter.
    ASSERT_EQ(bar->menuCount(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        ui::Menu* menu = bar->menu(m);
        EXPECT_EQ(menu->title(), expected[m].first);
        ASSERT_EQ(menu->items().size(), expected[m].second.size()) << menu->title();
        for (std::size_t i = 0; i < menu->items().size(); ++i) {
            const auto& item = *menu->items()[i];
            const Entry& want = expected[m].second[i];
            SCOPED_TRACE(menu->title() + " " + std::to_string(i));
            // A separator has no text, shortcut or enabled state worth comparing, so its kind is
            // the whole check.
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
    // Run sits at index 5 because the two separators before it are counted: two add entries, a
    // separator, the output folder, a separator, then Run. The window must hold this very item,
    // not an equal one.
    EXPECT_EQ(probe(window).runMenuItem(), bar->menu(0)->items()[5].get());
}

TEST_F(MainWindowFrame, ThemeToggleSwitchesRestylesAndIsStored) {
    MainWindow& window = open();
    ASSERT_EQ(mode(), ui::ColorMode::Light);
    // The caption names the mode a click would switch to, not the current one, so it reads "Dark"
    // while the window is light.
    EXPECT_EQ(probe(window).themeButton()->text(), "Dark");
    // Taken before the first toggle as the baseline. Restyling must not register further
    // callbacks, or the number would grow with every switch and each switch would do more work
    // than the last.
    const std::size_t callbacks = probe(window).restyleCallbackCount();

    // Ctrl+D reaches the window's own handler: no widget takes it.
    pressKey(window, SDLK_d, KMOD_LCTRL);
    EXPECT_EQ(mode(), ui::ColorMode::Dark);
    EXPECT_EQ(currentPalette().panel, darkPalette().panel);
    EXPECT_EQ(probe(window).themeButton()->text(), "Light");
    EXPECT_EQ(probe(window).restyleCallbackCount(), callbacks);
    {
        // A second store on the same file sees what has really been written, not what the window
        // remembers. The block closes it again before the next toggles write.
        SettingsStore stored(settingsFile());
        EXPECT_EQ(stored.colorMode(), ui::ColorMode::Dark);
    }

    // The header's button and the menu entry do the same.
    clickOn(window, probe(window).themeButton());
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(probe(window).themeButton()->text(), "Dark");
    // Triggered twice on purpose: light to dark and back to light. If the entry did nothing the
    // mode would look the same, so the stored value and the callback count are checked as well
    // after the two steps.
    window.menuBar()->menu(2)->items()[0]->trigger();
    window.menuBar()->menu(2)->items()[0]->trigger();
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(probe(window).restyleCallbackCount(), callbacks);
    SettingsStore stored(settingsFile());
    EXPECT_EQ(stored.colorMode(), ui::ColorMode::Light);
}

TEST_F(MainWindowFrame, TheWindowsKeysNeedCtrlAndOneCharacter) {
    MainWindow& window = open();

    // The key kind, the modifiers and the text vary separately, so that a failing row points to
    // the one condition it breaks.
    struct Case {
        ui::Key key;
        ui::KeyModifier modifiers;
        std::string text;
        bool accepted;
    };
    // Three rows are accepted: all have a Character key, Ctrl among the modifiers and the text
    // "d". The rejected rows each miss one thing: Ctrl, a single character, a letter the window
    // knows, or the Character key.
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
        // Read afresh for each row, since accepted rows flip the mode. The run goes light, dark,
        // light, stays light through the four rejected rows and ends dark.
        const ui::ColorMode before = mode();
        // The event goes straight to the window's default handler, past the menu shortcuts and any
        // focused widget, so the outcome is the handler's own.
        ui::KeyPressEvent event(&window, c.key, c.modifiers, c.text);
        window.keyPressDefault(event);
        EXPECT_EQ(event.accepted, c.accepted) << c.text;
        // An accepted event must have switched the mode and a rejected one must not have. Checking
        // both sides catches a handler that acts on a key but reports it as unhandled.
        EXPECT_EQ(mode() != before, c.accepted) << c.text;
    }
}

TEST_F(MainWindowFrame, AFocusedFieldTakesTheLetterButNotCtrlD) {
    MainWindow& window = open();
    ASSERT_NE(probe(window).patternField(), nullptr);
    clickOn(window, probe(window).patternField());
    ASSERT_TRUE(probe(window).patternField()->hasFocus());
    // Only the length is compared later, so the test does not depend on where the click put the
    // caret.
    const std::string before = probe(window).patternField()->text();

    // Without Ctrl the letter belongs to the field: the text grows by one and the theme stays
    // light.
    pressKey(window, SDLK_d, KMOD_NONE, "d");
    EXPECT_EQ(mode(), ui::ColorMode::Light);
    EXPECT_EQ(probe(window).patternField()->text().size(), before.size() + 1);

    // With Ctrl the same key passes the field by. The length stays at one more than at the start,
    // so no second letter was typed.
    pressKey(window, SDLK_d, KMOD_LCTRL);
    EXPECT_EQ(mode(), ui::ColorMode::Dark);
    EXPECT_EQ(probe(window).patternField()->text().size(), before.size() + 1);
}

TEST_F(MainWindowFrame, CtrlShiftAInAFieldOpensAddStepsAndLeavesTheFieldAlone) {
    MainWindow& window = open();
    clickOn(window, probe(window).patternField());
    ASSERT_TRUE(probe(window).patternField()->hasFocus());
    const std::string pattern = probe(window).patternField()->text();

    pressKey(window, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT);
    AddStepsPopup* popup = probe(window).pipelineSection()->addStepsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isAttached());
    // An empty selection shows that the field did not treat the combination as its own Ctrl+A,
    // which would have selected the whole pattern.
    EXPECT_EQ(probe(window).patternField()->selectedText(), "");
    // The search words go to the popup; the pattern stays as it was.
    pressKey(window, SDLK_b, KMOD_NONE, "b");
    EXPECT_EQ(popup->searchBox()->text(), "b");
    EXPECT_EQ(probe(window).patternField()->text(), pattern);

    // Ctrl+A alone is still the field's own.
    const auto popupOpen = [&] {
        // The pointer is fetched again on each call, because the section may have dropped or
        // replaced the popup since. Both a null pointer and a popup that is no longer attached
        // count as closed.
        const AddStepsPopup* open = probe(window).pipelineSection()->addStepsPopup();
        return open && open->isAttached();
    };
    pressKey(window, SDLK_ESCAPE, KMOD_NONE);
    ASSERT_FALSE(popupOpen());
    // Focus went to the popup's search box, so the field has to be clicked again before it can
    // receive Ctrl+A.
    clickOn(window, probe(window).patternField());
    pressKey(window, SDLK_a, KMOD_LCTRL);
    EXPECT_EQ(probe(window).patternField()->selectedText(), pattern);
    EXPECT_FALSE(popupOpen());
}

TEST_F(MainWindowFrame, ManagePresetsOpensAndClosesAFreshPopup) {
    MainWindow& window = open();
    // Index 2 because the separator after "Add Step…" takes index 1.
    ui::MenuItem* manage = window.menuBar()->menu(1)->items()[2].get();
    manage->trigger();
    ASSERT_NE(probe(window).presetsPopup(), nullptr);
    EXPECT_TRUE(probe(window).presetsPopup()->isAttached());
    manage->trigger();
    // Closing through the menu entry clears the pointer as well, so the third trigger has to make
    // a new popup and cannot show the old one again.
    EXPECT_EQ(probe(window).presetsPopup(), nullptr);
    manage->trigger();
    EXPECT_TRUE(probe(window).presetsPopup() && probe(window).presetsPopup()->isAttached());
}

TEST_F(MainWindowFrame, AppliedPresetFillsThePipelineAndNamesTheButton) {
    {
        // Seeded before open(), so that the window finds the preset when it loads. The block
        // closes this store before the application opens the same file.
        SettingsStore seed(settingsFile());
        Presets presets;
        presets.add("Web export", {PresetStep{"Grayscale", {}, true}});
        seed.setPresetsJson(presets.toJson());
    }
    MainWindow& window = open();
    EXPECT_EQ(probe(window).presetsButton()->text(), "Presets");
    ASSERT_EQ(probe(window).presets().items.size(), 1u);
    // The identifier is taken from the loaded list, since the preset was added above by name
    // alone.
    const auto id = probe(window).presets().items[0].id;
    // Measured while the caption is still "Presets". The longer "Web export" must then ask for
    // more width, while the height stays at 30.
    const int narrow = probe(window).presetsButton()->sizeHint().width;

    probe(window).choosePreset(id);
    // The pipeline starts without the preset's step. Choosing the preset brings in its single
    // "Grayscale" step.
    EXPECT_EQ(probe(window).pipelineSection()->steps().size(), 1u);
    EXPECT_EQ(probe(window).presetsButton()->text(), "Web export");
    EXPECT_GT(probe(window).presetsButton()->sizeHint().width, narrow);
    EXPECT_EQ(probe(window).presetsButton()->sizeHint().height, 30);
    SettingsStore stored(settingsFile());
    EXPECT_EQ(stored.activePresetId(), id);

    // An identifier not in the list changes nothing.
    probe(window).applyPreset(boost::uuids::uuid{});
    EXPECT_EQ(probe(window).pipelineSection()->steps().size(), 1u);
}

TEST_F(MainWindowFrame, AnInvalidStoredActivePresetMeansNone) {
    {
        SettingsStore seed(settingsFile());
        // Written as a plain string under the setting's key, because the typed setter would not
        // take text that is no identifier. The window must start as if no preset had been active.
        seed.setString("activePresetId", "not-a-preset-id");
    }
    MainWindow& window = open();
    EXPECT_FALSE(probe(window).activePresetId().has_value());
    EXPECT_EQ(probe(window).presetsButton()->text(), "Presets");
}

}  // namespace
}  // namespace pelmor::casabel
