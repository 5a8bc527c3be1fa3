// Opens a window with a modal dialog over it, in the light theme or, with the argument "dark", in
// the dark one; says "ready" on standard output once both show their first frame, and closes the
// dialog as its close button would when standard input ends.
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "vistral/ui/application.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

class DemoApplication : public vistral::ui::Application {
public:
    DemoApplication(int argc, char** argv) : Application(argc, argv, std::string("dialog demo")) {}
};

void pumpUntilIdle() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HWND hwndOf(vistral::ui::Window& window) {
    auto* native = dynamic_cast<vistral::ui::win32::WindowImpl*>(window.impl());
    return native ? native->hwnd() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using vistral::ui::Rect;
    DemoApplication app(argc, argv);
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    app.setColorMode(dark ? vistral::ui::ColorMode::Dark : vistral::ui::ColorMode::Light);

    vistral::ui::Window window(Rect(0, 0, 640, 420), "Pelmor");
    vistral::ui::Dialog dialog(&window, Rect(120, 90, 400, 240), "Dialog");
    window.setVisible(true);
    pumpUntilIdle();
    window.update();
    pumpUntilIdle();

    std::thread stdinWatch;
    app.post([&] {
        pumpUntilIdle();
        dialog.update();  // once more now that the dialog is mapped
        pumpUntilIdle();
        std::cout << "ready" << std::endl;
        stdinWatch = std::thread([hwnd = hwndOf(dialog)] {
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        });
    });
    const int result = dialog.exec();
    if (stdinWatch.joinable()) stdinWatch.join();
    return result == 0 && window.isEnabled() && !dialog.isVisible() ? 0 : 1;
}
