// Opens a window with one of each control over which a message box asks a question, in the light
// theme or, with the argument "dark", in the dark one; says "ready" on standard output once both
// show their first frame, and closes the box as its close button would when standard input ends.
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

// The turning spinner keeps a frame tick due at all times.
constexpr int kMessagesPerPump = 200;

}  // namespace

int main(int argc, char** argv) {
    using namespace vistral::ui;
    testsupport::ToolkitApplication app("controls demo", {argc, argv});
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    app.setColorMode(dark ? ColorMode::Dark : ColorMode::Light);

    Window window(Rect(0, 0, 640, 420), "Pelmor");
    window.addChild(std::make_unique<Label>(Rect(20, 16, 400, 30), "Batch: 24 images\nin 3 folders", nullptr));
    window.addChild(std::make_unique<PushButton>(Rect(20, 56, 92, 30), "Run", nullptr));
    window.addChild(std::make_unique<PushButton>(Rect(124, 56, 92, 30), "Stop", nullptr))->setEnabled(false);
    window.addChild(std::make_unique<CheckBox>(Rect(240, 61, 180, 20), "Include subfolders", nullptr))->setChecked(true);
    auto toggle = std::make_shared<ToggleSwitchStyle>(dark ? 0xff505050 : 0xffd1d1d6, 0xff007aff, 0xffffffff,
                                                      dark ? 0xffc8c8c8 : 0xff000000, Font(), 36, 20, 2, 8);
    auto* pill = window.addChild(std::make_unique<CheckBox>(Rect(440, 61, 180, 20), "Keep metadata", toggle));
    pill->setChecked(true);
    auto* progress = window.addChild(std::make_unique<ProgressIndicator>(Rect(20, 330, 400, 12), nullptr));
    progress->setValue(60);
    window.addChild(std::make_unique<Spinner>(Rect(460, 306, 120, 100), "Processing", nullptr));
    window.setVisible(true);
    app.onFrameTick().emit(1.0);  // the switch at rest in its on position
    testsupport::pumpAtMost(kMessagesPerPump);
    window.update();
    testsupport::pumpAtMost(kMessagesPerPump);

    MessageBox box(&window, "Overwrite files?",
                   "Overwrite the 24 existing files in the output folder? Files that are replaced cannot be "
                   "recovered afterwards.",
                   MessageBox::Buttons::YesNoCancel);
    std::thread stdinWatch;
    app.post([&] {
        testsupport::pumpAtMost(kMessagesPerPump);
        box.update();  // once more now that the box is mapped
        testsupport::pumpAtMost(kMessagesPerPump);
        stdinWatch = demo::announceReadyAndCloseAtEndOfInput(box);
    });
    const int result = box.exec();
    if (stdinWatch.joinable()) stdinWatch.join();
    return result == 0 && window.isEnabled() && !box.isVisible() ? 0 : 1;
}
