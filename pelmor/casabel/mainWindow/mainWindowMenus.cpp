/*
 * Fills the menu bar, answers the Ctrl shortcuts that reach the window's default key handler, and
 * keeps the theme and presets buttons in step with the state they show. Run, theme and quit end in
 * the same functions from the menu and from the keys, so a change there covers both routes. A
 * theme switch passes through the application's colour mode, then the settings store, then the
 * restyling of the window. Applying a preset copies its steps into the pipeline section, saves,
 * and redraws the button, whose caption follows activePresetId_, the field the presets popup works
 * on too.
 */
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

#include <cmath>
#include <memory>
#include <utility>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/widgets/openUrl.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace pelmor::casabel {

namespace {

using vistral::ui::Key;
using vistral::ui::KeyModifier;
using vistral::ui::Shortcut;

constexpr const char* kFeedbackPage = "https://pelmor.example.org/feedback";

Shortcut ctrl(const char* character) { return Shortcut{Key::Character, KeyModifier::Ctrl, character}; }
Shortcut ctrlShift(const char* character) {
    return Shortcut{Key::Character, KeyModifier::Ctrl | KeyModifier::Shift, character};
}

// Ends the loop from a fresh task, so that the menu or key handler that asked returns first.
void requestQuit() {
    auto* application = vistral::ui::Application::instance();
    application->post([application] { application->quit(); });
}

}  // namespace

// The actions read members such as pipelineSection_ and outputFolderField_ when they are chosen,
// not when the menu is built. runMenuItem_ is a plain pointer into the File menu; moving that menu
// into the bar moves only its ownership, so the pointer stays good while the bar keeps the menu.
void MainWindow::setupMenuBar() {
    auto file = std::make_unique<vistral::ui::Menu>("File");
    file->addAction("Add Folder…", [this] { chooseSourceFolder(); }, ctrl("o"));
    file->addAction("Add Files…", [this] { chooseSourceFiles(); }, ctrlShift("o"));
    file->addSeparator();
    file->addAction("Choose Output Folder…", [this] { chooseFolderInto(outputFolderField_, "Choose the output folder"); });
    file->addSeparator();
    runMenuItem_ = file->addAction("Run", [this] { toggleRun(); }, ctrl("r"));
    file->addSeparator();
    file->addAction("Quit", [] { requestQuit(); }, ctrl("q"));

    auto pipeline = std::make_unique<vistral::ui::Menu>("Pipeline");
    pipeline->addAction("Add Step…", [this] { pipelineSection_->toggleAddStepsPopup(); }, ctrlShift("a"));
    pipeline->addSeparator();
    pipeline->addAction("Manage Presets…", [this] { toggleManagePresetsPopup(); });

    auto view = std::make_unique<vistral::ui::Menu>("View");
    view->addAction("Toggle Theme", [this] { toggleTheme(); }, ctrl("d"));

    auto help = std::make_unique<vistral::ui::Menu>("Help");
    help->addAction("Report an Issue…", [] { openURL(kFeedbackPage); });
    help->addSeparator();
    help->addAction("About Pelmor", [this] { showAbout(); });

    auto bar = std::make_unique<vistral::ui::MenuBar>();
    bar->addMenu(std::move(file));
    bar->addMenu(std::move(pipeline));
    bar->addMenu(std::move(view));
    bar->addMenu(std::move(help));
    setMenuBar(std::move(bar));
    // Gives the new Run item its text from runStartedAt_; updateRunButton tests the button and the
    // item for null separately, so it works whichever of them exists.
    updateRunButton();
}

// Compares the text with lower-case letters and leaves every other key to the base class. The
// event is accepted before the action, because toggleRun can sit in a modal question until the
// user answers.
void MainWindow::keyPressDefault(vistral::ui::KeyPressEvent& event) {
    if (vistral::ui::hasModifier(event.modifiers, KeyModifier::Ctrl) && event.key == Key::Character &&
        event.text.size() == 1) {
        if (event.text == "r") {
            event.accept();
            toggleRun();
            return;
        }
        if (event.text == "d") {
            event.accept();
            toggleTheme();
            return;
        }
        if (event.text == "q") {
            event.accept();
            requestQuit();
            return;
        }
    }
    vistral::ui::Window::keyPressDefault(event);
}

// Any mode other than Dark turns to Dark. The new mode is applied before restyle, whose callbacks
// fetch styles for the mode then in effect; a failed write to the store leaves the switch standing
// for this run.
void MainWindow::toggleTheme() {
    const auto current = vistral::ui::Application::instance()->colorMode();
    const auto next =
        current == vistral::ui::ColorMode::Dark ? vistral::ui::ColorMode::Light : vistral::ui::ColorMode::Dark;
    applyColorMode(next);
    storeSetting([&] { settings_->setColorMode(next); });
    restyle();
}

// Caption and icon name the mode toggleTheme would go to, not the present one: in Dark it reads
// "Light" with the sun. The icon is tinted from the current palette as it loads, so this has to
// run again after each change of mode.
void MainWindow::updateThemeButton() {
    const bool dark = vistral::ui::Application::instance()->colorMode() == vistral::ui::ColorMode::Dark;
    themeButton_->setText(dark ? "Light" : "Dark");
    themeButton_->setIcon(loadSvgIcon(assetsDir() / (dark ? "sun.svg" : "moon.svg"), 16, 16,
                                      currentPalette().textSecondary));
    themeButton_->update();
}

void MainWindow::applyPreset(const boost::uuids::uuid& id) {
    const Preset* preset = presets_.find(id);
    if (preset == nullptr) return;
    pipelineSection_->setSteps(preset->steps);
    savePresets();
    updatePresetsButton();
}

// The caption falls back to "Presets" both when no preset is active and when the active id is no
// longer found.
void MainWindow::updatePresetsButton() {
    std::string caption = "Presets";
    if (activePresetId_) {
        if (const Preset* active = presets_.find(*activePresetId_)) caption = active->name;
    }
    presetsButton_->setText(caption);

    const auto& style = presetsButton_->style();
    const float textWidth = vistral::ui::styleTextLayout(caption, style->font).width;
    // Both side paddings, the icon, its gap and the text rounded to whole pixels: with a padding
    // of 10, an icon of 15, a gap of 6 and a text of 52.4, the width is 20 + 15 + 6 + 52 = 93.
    const int width = static_cast<int>(std::lround(2 * style->horizontalPadding + style->iconSize + style->iconGap +
                                                    std::round(textWidth)));
    presetsButton_->setPreferredSize(vistral::ui::Size(width, 30));
    presetsButton_->setIcon(loadSvgIcon(assetsDir() / "bookmark.svg", 15, 15, currentPalette().accent));
    presetsButton_->update();
    // The new preferred width takes effect only when the parent lays out again; there is no parent
    // while the button stands outside the widget tree.
    if (auto* header = presetsButton_->parent()) {
        header->relayout();
        header->update();
    }
}

}  // namespace pelmor::casabel
