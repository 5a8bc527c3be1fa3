// Opens a toolkit window with a few painted widgets on the display, says "ready" on standard output
// once the window shows its first frame, and closes the window when standard input ends.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/ui/widget.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

class Block final : public vistral::ui::Widget {
public:
    Block(const vistral::ui::Rect& rect, vistral::gfx::Color color) : Widget(rect), color_(color) {}
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) override {
        canvas.drawRect(vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(width()), static_cast<float>(height())),
                        vistral::gfx::Paint(color_));
    }

private:
    vistral::gfx::Color color_;
};


}  // namespace

int main() {
    using vistral::ui::Rect;
    auto window = std::make_unique<vistral::ui::Window>(Rect(0, 0, 400, 300), "Pelmor screenshot");
    auto* background = window->addChild(std::make_unique<Block>(Rect(0, 0, 400, 300), 0xffe8e8e8));
    background->addChild(std::make_unique<Block>(Rect(20, 20, 160, 40), 0xffd03020));    // a red button
    background->addChild(std::make_unique<Block>(Rect(20, 80, 360, 24), 0xff2060d0));    // a blue bar
    background->addChild(std::make_unique<Block>(Rect(220, 140, 120, 120), 0xff30a040));  // a green card
    window->setVisible(true);
    testsupport::pump();
    window->update();  // once more now that the window is mapped
    testsupport::pump();

    if (testsupport::hwndOf(*window) == nullptr) return 1;
    std::thread stdinWatch = vistral::ui::demo::announceReadyAndCloseAtEndOfInput(*window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    stdinWatch.join();
    window.reset();
    return static_cast<int>(msg.wParam);
}
