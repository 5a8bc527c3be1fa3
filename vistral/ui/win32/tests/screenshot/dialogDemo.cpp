// Opens a window with a modal dialog over it, the dialog holding a card, in the light theme or, with the argument "dark", in
// the dark one; says "ready" on standard output once both show their first frame, and closes the
// dialog as its close button would when standard input ends.
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "vistral/ui/window.hpp"

namespace {

// A card drawn by the theme's card style, with room around it for its shadow.
class Card final : public vistral::ui::Widget {
public:
    static constexpr int kMargin = 8;

    Card(const vistral::ui::Rect& rect, std::string title, std::string body)
        : Widget(rect), title_(std::move(title)), body_(std::move(body)) {}

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) override {
        vistral::ui::Theme* theme = vistral::ui::currentTheme();
        if (!theme) return;
        const auto style = theme->cardStyle();
        style->paint(&canvas, vistral::ui::Rect(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin));
        vistral::gfx::FontMetrics title, body;
        style->titleFont().toSkFont().getMetrics(&title);
        style->bodyFont().toSkFont().getMetrics(&body);
        const float x = kMargin + style->padding();
        const float titleBaseline = kMargin + style->padding() - title.ascent;
        style->paintTitle(&canvas, title_, x, titleBaseline);
        style->paintBody(&canvas, body_, x, titleBaseline + title.descent + style->spacing() - body.ascent);
    }

private:
    std::string title_;
    std::string body_;
};

}  // namespace

int main(int argc, char** argv) {
    using vistral::ui::Rect;
    testsupport::ToolkitApplication app("dialog demo", {argc, argv});
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    app.setColorMode(dark ? vistral::ui::ColorMode::Dark : vistral::ui::ColorMode::Light);

    vistral::ui::Window window(Rect(0, 0, 640, 420), "Pelmor");
    vistral::ui::Dialog dialog(&window, Rect(120, 90, 400, 240), "Dialog");
    dialog.addChild(std::make_unique<Card>(Rect(16, 16, 368, 136), "Resize to 1920 px",
                                           "Longest edge, keeping the aspect ratio"));
    window.setVisible(true);
    testsupport::pump();
    window.update();
    testsupport::pump();

    std::thread stdinWatch;
    app.post([&] {
        testsupport::pump();
        dialog.update();  // once more now that the dialog is mapped
        testsupport::pump();
        stdinWatch = vistral::ui::demo::announceReadyAndCloseAtEndOfInput(dialog);
    });
    const int result = dialog.exec();
    if (stdinWatch.joinable()) stdinWatch.join();
    return result == 0 && window.isEnabled() && !dialog.isVisible() ? 0 : 1;
}
