// Opens a window with a menu bar whose "File" menu is open with its "Recent" submenu beside it, in
// the light theme or, with the argument "dark", in the dark one; says "ready" on standard output
// once the first frame shows, and closes the window when standard input ends.
#include <memory>
#include <string>
#include <thread>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "vistral/ui/window.hpp"

namespace {

using vistral::ui::Key;
using vistral::ui::KeyModifier;
using vistral::ui::Menu;
using vistral::ui::Shortcut;

// File: Open, Save, separator, Recent ▸, Show grid (checked), Export (disabled), separator, Quit.
std::unique_ptr<vistral::ui::MenuBar> demoBar() {
    auto bar = std::make_unique<vistral::ui::MenuBar>();
    Menu* file = bar->addMenu(std::make_unique<Menu>("File"));
    file->addAction("Open folder…", {}, Shortcut{Key::Character, KeyModifier::Ctrl, "o"});
    file->addAction("Save preset", {}, Shortcut{Key::Character, KeyModifier::Ctrl | KeyModifier::Shift, "s"});
    file->addSeparator();
    auto recent = std::make_unique<Menu>("Recent");
    recent->addAction("holiday-2025", {});
    recent->addAction("scans", {});
    recent->addSeparator();
    recent->addAction("Clear list", {});
    file->addSubmenu("Recent folders", std::move(recent));
    file->addAction("Show grid", {})->setChecked(true);
    file->addAction("Export log", {})->setEnabled(false);
    file->addSeparator();
    file->addAction("Quit", {}, Shortcut{Key::F4, KeyModifier::Alt, ""});
    bar->addMenu(std::make_unique<Menu>("View"))->addAction("Zoom in", {});
    bar->addMenu(std::make_unique<Menu>("Help"))->addAction("About", {});
    return bar;
}

}  // namespace

int main(int argc, char** argv) {
    using vistral::ui::Rect;
    testsupport::ToolkitApplication app("menu demo", {argc, argv});
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    app.setColorMode(dark ? vistral::ui::ColorMode::Dark : vistral::ui::ColorMode::Light);

    vistral::ui::Window window(Rect(0, 0, 640, 420), "Pelmor");
    window.setMenuBar(demoBar());
    window.setVisible(true);
    testsupport::pump();

    // As after Alt+F, Down to "Recent folders", Right and Down in the submenu.
    vistral::ui::MenuBarWidget* bar = window.menuBarWidget();
    if (!bar || !bar->openMenuForKey('f') || !bar->popup()) return 1;
    vistral::ui::MenuPopup* file = bar->popup();
    for (int i = 0; i < 3; ++i) file->selectNext();
    file->openSubmenu(*file->hoveredIndex());
    if (!file->submenu()) return 1;
    file->submenu()->selectNext();
    window.update();
    testsupport::pump();

    std::thread stdinWatch;
    app.post([&] {
        testsupport::pump();
        stdinWatch = vistral::ui::demo::announceReadyAndCloseAtEndOfInput(window);
    });
    const auto result = app.run();
    if (stdinWatch.joinable()) stdinWatch.join();
    return result && *result == 0 ? 0 : 1;
}
