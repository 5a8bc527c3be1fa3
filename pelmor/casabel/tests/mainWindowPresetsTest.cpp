/*
 * Drives the main window's presets through clicks and keys, then compares three places that must
 * agree: the window's own list, the button's caption and the SQLite file. The fixture owns the
 * application, the store and the window, and start() builds the last two, so a test can seed the
 * file first and call start() afterwards. Further tests compare the button's pixels with a twin's,
 * make the file refuse writes, and begin with stored presets that cannot be parsed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/presetRow.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "mainWindowTestSupport.hpp"
#include "storeFaults.hpp"
#include "testSupport.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/toast.hpp"
#include "vistral/ui/toaster.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
using test::all;
using test::buttonWithText;
using test::buttonWithTooltip;

// Disabled steps are listed too, so an order comparison covers the whole pipeline.
std::vector<std::string> actionsOf(const std::vector<PipelineStep>& steps) {
    std::vector<std::string> names;
    for (const auto& step : steps) names.push_back(step.meta.name);
    return names;
}

// The presets as the user keeps them: through the header's button and the popup, stored in a real
// SQLite file and read again by the next start.
class MainWindowPresetsTest : public testing::Test {
protected:
    // Members are built before this body runs, so dir already exists here. The variable is then in
    // place before start() makes a window.
    MainWindowPresetsTest() { ::setenv("APPDATA", (dir / "appdata").c_str(), 1); }
    // The status watch is dropped before the window it looks at. The pool is settled last, while
    // the store and the application still exist for any task that is finishing.
    ~MainWindowPresetsTest() override {
        loop.watchStatus(nullptr);
        window.reset();
        loop.settle(app.threadPool);
    }

    // The old window goes first because it holds a plain pointer to the store, which the next line
    // replaces.
    void start() {
        window.reset();
        store = std::make_unique<SettingsStore>(dir / "settings.sqlite");
        window = std::make_unique<MainWindow>(store.get(), windowExecutors(app));
        window->setVisible(true);
        testsupport::pump();
    }
    // The store is closed before start() opens the next one. Left to start() alone, the new store
    // would open the file while the old one still had it, which is not what a second run of the
    // program does.
    void restart() {
        window.reset();
        store.reset();
        start();
    }
    // Made anew for each use, since restart() replaces the window it refers to.
    testsupport::WindowInput input() { return testsupport::WindowInput(*window); }
    void click(const vistral::ui::Widget* widget) {
        auto in = input();
        test::clickOn(in, widget);
    }
    void key(SDL_Keycode code) {
        input().key(code);
        testsupport::pump();
    }
    // Null once the popup was closed through the menu entry. After a preset is applied it can
    // still be set but detached, so tests check isAttached() too.
    PresetsPopup* popup() const { return probe(*window).presetsPopup(); }
    std::vector<PresetRow*> rows() const { return all<PresetRow>(popup()->rowsContainer()); }
    void togglePopup() { click(probe(*window).presetsButton()); }
    // Needs the popup open. The first click turns the footer into a name field, and the preset
    // takes the pipeline's current steps and becomes the active one.
    void createPreset(const std::string& name) {
        click(buttonWithText(popup()->footer(), "New preset from current settings"));
        popup()->activeField()->setText(name);
        click(buttonWithText(popup()->footer(), "Create"));
    }
    // Reads the window's list in memory, not the file. That difference matters in the tests where
    // saving fails.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Preset& p : probe(*window).presets().items) out.push_back(p.name);
        return out;
    }

    testsupport::TempDir dir{"window-presets"};
    std::string program = "/opt/pelmor/pelmortest";
    char* argv[2] = {program.data(), nullptr};
    test::ShellApplication app{argv};
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<MainWindow> window;
    test::Loop loop{app};
};

TEST_F(MainWindowPresetsTest, SavedAppliedRenamedDuplicatedDeletedAndThereAfterARestart) {
    start();
    EXPECT_EQ(probe(*window).presetsButton()->text(), "Presets");
    // One step with a value and one switched off, so that the checks after the restart can tell
    // whether both details were stored.
    probe(*window).pipelineSection()->setSteps({{"Resize", {{"width", 640}}, true}, {"Sharpen", {}, false}});

    togglePopup();
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(popup()->isAttached());
    createPreset("Web");
    EXPECT_EQ(probe(*window).presetsButton()->text(), "Web");
    EXPECT_EQ(Presets::fromJson(store->presetsJson()).items.size(), 1u);
    EXPECT_EQ(store->activePresetId(), probe(*window).presets().items[0].id);

    // A second preset from another pipeline, then a copy of it, renamed.
    probe(*window).pipelineSection()->setSteps({{"Sharpen", {}, true}});
    createPreset("Soft");
    // The rows are fetched again for each click, because a change to the list can rebuild them.
    // Row 1 is "Soft" and its copy appears at row 2.
    click(buttonWithTooltip(rows().at(1), "Duplicate"));
    click(buttonWithTooltip(rows().at(2), "Rename"));
    // The spaces around the name are there to be trimmed: the list below holds "Softer".
    rows().at(2)->nameField()->setText(" Softer ");
    key(SDLK_RETURN);
    EXPECT_EQ(names(), (std::vector<std::string>{"Web", "Soft", "Softer"}));

    // Deleting the active preset clears it.
    click(buttonWithTooltip(rows().at(1), "Delete"));
    click(buttonWithText(popup()->footer(), "Delete"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Web", "Softer"}));
    EXPECT_FALSE(probe(*window).activePresetId());
    EXPECT_FALSE(store->activePresetId());
    EXPECT_EQ(probe(*window).presetsButton()->text(), "Presets");

    // Applying one replaces the pipeline and closes the popup.
    click(rows().at(0)->children().at(1).get());
    EXPECT_FALSE(popup()->isAttached());
    EXPECT_EQ(actionsOf(probe(*window).pipelineSection()->steps()), (std::vector<std::string>{"Resize", "Sharpen"}));
    EXPECT_EQ(probe(*window).presetsButton()->text(), "Web");

    // The presets button opens a fresh popup; "Manage Presets…" while it is open closes it.
    togglePopup();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(rows().size(), 2u);
    window->menuBar()->menu(1)->items()[2]->trigger();
    EXPECT_EQ(popup(), nullptr);

    // Kept from before the restart, because the reloaded preset must have the same identifier, not
    // just the same name.
    const auto webId = probe(*window).presets().items[0].id;
    restart();
    EXPECT_EQ(names(), (std::vector<std::string>{"Web", "Softer"}));
    EXPECT_EQ(probe(*window).activePresetId(), webId);
    EXPECT_EQ(probe(*window).presetsButton()->text(), "Web");
    // The pipeline is the one the caption names, so saving over the preset keeps its steps.
    EXPECT_EQ(actionsOf(probe(*window).pipelineSection()->steps()), (std::vector<std::string>{"Resize", "Sharpen"}));
    // "Softer" was duplicated from "Soft", so it carries the single "Sharpen" step even though its
    // source was deleted.
    ASSERT_EQ(probe(*window).presets().items[1].steps.size(), 1u);
    EXPECT_EQ(probe(*window).presets().items[1].steps[0].action, "Sharpen");
    const auto& web = probe(*window).presets().items[0].steps;
    ASSERT_EQ(web.size(), 2u);
    // std::get throws if the number came back as another type, so this checks the stored type as
    // well as the value.
    EXPECT_EQ(std::get<std::int32_t>(web[0].values.at("width")), 640);
    EXPECT_FALSE(web[1].enabled);
    togglePopup();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_TRUE(rows()[0]->isActive());
}

// A settings file that takes no writes: every change holds for the run, the user hears of it once,
// and quitting with an unsaved file-name pattern ends normally.
// The header's button is as wide as the active preset's name as drawn, in whatever script: the
// same pixels as a button of that width with the same style, icon and caption.
TEST_F(MainWindowPresetsTest, TheButtonFitsANameInOtherScriptsAndEmojiAsDrawn) {
    start();
    // Han characters and seven emoji, each emoji four bytes long in UTF-8. A width guessed from
    // the number of bytes or from one font's letters would be wrong.
    const std::string name = "\u7167\u7247\U0001F304\U0001F305\U0001F306\U0001F307\U0001F309\U0001F30C\U0001F320 \u6625\u5929";
    togglePopup();
    createPreset(name);
    // Escape is sent only if the popup is still open, so that the key does not reach the window
    // itself.
    if (popup() != nullptr && popup()->isAttached()) key(SDLK_ESCAPE);
    vistral::ui::PushButton* button = probe(*window).presetsButton();
    ASSERT_EQ(button->text(), name);
    const auto& style = button->style();
    // The text's width is rounded before it is added. With a padding of 12, an icon of 16, a gap
    // of 6 and text 150.4 wide, the result is 24 + 16 + 6 + 150 = 196.
    const int width = static_cast<int>(std::lround(2 * style->horizontalPadding + style->iconSize + style->iconGap +
                                                   std::round(vistral::ui::styleTextLayout(name, style->font).width)));
    EXPECT_EQ(button->sizeHint().width, width);

    vistral::ui::PushButton twin(name, style);
    twin.setIcon(button->icon());
    twin.setGeometry(vistral::ui::Rect(0, 0, width, button->height()));
    // The button sits somewhere in the header and its twin at the origin, so the canvas is shifted
    // to draw both at the same place. The 40 extra pixels on the right catch a caption drawn past
    // the button's edge.
    const auto rendered = [&](vistral::ui::Widget& widget) {
        auto surface = vistral::gfx::Surface::makeRaster(width + 40, widget.height());
        surface->canvas().translate(static_cast<float>(-widget.rect().left), static_cast<float>(-widget.rect().top));
        widget.render(surface->canvas(), vistral::ui::Rect(0, 0, widget.width(), widget.height()));
        return surface;
    };
    const auto actual = rendered(*button);
    const auto expected = rendered(twin);
    int differing = 0;
    for (int y = 0; y < actual->height(); ++y)
        for (int x = 0; x < actual->width(); ++x) differing += actual->pixel(x, y) != expected->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(MainWindowPresetsTest, ChangesThatCannotBeSavedStayAndAreReportedOnce) {
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "full disk");
        // Each pass begins without stored settings. On the first there is no file yet, and
        // removing nothing is not an error.
        fs::remove(dir / "settings.sqlite");
        // The store has to create its file while writing still works, so the fault is set up after
        // this call.
        start();
        // Optionals let one fault be active per pass and be lifted before the pass ends.
        std::optional<test::ReadOnlyFile> locked;
        std::optional<test::FullDisk> full;
        if (readOnly) {
            locked.emplace(dir / "settings.sqlite");
            // Skipping leaves the whole test, so the full-disk pass does not run either.
            if (!locked->active()) GTEST_SKIP() << "the file cannot be made read-only here";
        } else {
            full.emplace();
        }

        // Reached by its position in the layout: two levels up from the pattern field, then the
        // second column. Rearranging that section means changing this path.
        vistral::ui::Widget* conflictColumn = probe(*window).patternField()->parent()->parent()->children()[1].get();
        click(conflictColumn->children().back().get());  // the middle segment, "Overwrite"
        togglePopup();
        createPreset("Kept");
        probe(*window).patternField()->setText("{name}-copy");
        testsupport::pump();

        EXPECT_EQ(probe(*window).conflictPolicy(), pelmor::image::ConflictPolicy::Overwrite);
        EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
        EXPECT_EQ(probe(*window).presetsButton()->text(), "Kept");
        const auto& toasts = window->toaster()->toasts();
        // The policy and the preset both failed to save by now, yet there is one toast.
        EXPECT_EQ(toasts.size(), 1u);
        if (!toasts.empty()) {
            EXPECT_EQ(toasts[0]->title(), "Settings cannot be saved");
            const std::string prefix = "Changes stay until Pelmor quits: ";
            const std::string message = toasts[0]->message();
            ASSERT_TRUE(message.starts_with(prefix)) << message;
            if (readOnly) {
                EXPECT_EQ(message, prefix + "attempt to write a readonly database");
            }
            EXPECT_THAT(message, testing::HasSubstr(readOnly ? "readonly" : "disk"));
            // SQLite's text is said once, not once as its message and again as its code's text.
            std::vector<std::string> parts;
            // Splits the text after the prefix at each ": ". For "a: b" the first pass takes "a"
            // and moves two past its end. The second finds no separator, so min() gives the
            // message's length and it takes "b". The next start then lies beyond the end and the
            // loop stops.
            for (std::size_t at = prefix.size(), end = 0; at <= message.size(); at = end + 2) {
                end = std::min(message.find(": ", at), message.size());
                parts.push_back(message.substr(at, end - at));
            }
            // A set drops repeats, so equal sizes mean that no part occurs twice.
            EXPECT_EQ(std::set<std::string>(parts.begin(), parts.end()).size(), parts.size()) << message;
        }

        window.reset();  // saves the pending pattern, which fails
        full.reset();
        locked.reset();
        // These are the values of a fresh file, so none of the changes reached it. The store can
        // be read after the window has gone because the fixture owns it.
        EXPECT_EQ(store->conflictPolicy(), pelmor::image::ConflictPolicy::Rename);
        EXPECT_EQ(store->filenamePattern(), "{name}");
        EXPECT_EQ(store->presetsJson(), "[]");
    }
}

TEST_F(MainWindowPresetsTest, UnreadableStoredPresetsAreReplacedOnlyWhenTheUserAgrees) {
    // The JSON breaks off after the name, so the list cannot be parsed although its beginning
    // looks right.
    const std::string damaged = R"([{"id":"11111111-2222-4333-8444-555555555555","name":"old",)";
    {
        SettingsStore earlier(dir / "settings.sqlite");
        earlier.setPresetsJson(damaged);
    }
    start();
    EXPECT_TRUE(probe(*window).presets().items.empty());
    togglePopup();

    // The answer is queued before the click that brings up the box. Button 1 declines: the file
    // keeps the damaged text, while "New" stays in the window's list.
    loop.answerBoxes({1});
    createPreset("New");
    ASSERT_EQ(loop.boxes.size(), 1u);
    EXPECT_EQ(loop.boxes[0].title, "Replace saved presets?");
    EXPECT_EQ(store->presetsJson(), damaged);

    // Since the first answer was no, the next change asks again. Button 0 agrees, and the whole
    // list is written: "New" and its copy, so two presets.
    loop.answerBoxes({0});
    click(buttonWithTooltip(rows().at(0), "Duplicate"));
    ASSERT_EQ(loop.boxes.size(), 2u);
    EXPECT_EQ(Presets::fromJson(store->presetsJson()).items.size(), 2u);
}

}  // namespace
}  // namespace pelmor::casabel
