// The failures box of a run whose 15 kept files all have names of 255 bytes without a space, some
// in scripts the UI face lacks, each with a reason: how long building the box (its size is found
// by wrapping) and one paint of it (wrapping included) take, against a frame of 16 ms.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/percentile.hpp"
#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace {

std::string failureList() {
    std::string chinese;
    while (chinese.size() + 3 <= 246) chinese += "\u7167";
    std::string text;
    for (int i = 0; i < 15; ++i) {
        std::string name = i % 3 == 0 ? chinese + "\U0001F304" : std::string(251, static_cast<char>('a' + i));
        name.resize(251, 'x');
        text += name + ".jpg \u2014 Failed to save image: write error; unix error: No space left on device; "
                       "wbuffer_write: write failed\n";
    }
    return text + "\u2026and 5 more (the log file has the full list)";
}

void report(const char* what, const std::vector<double>& ms) {
    std::printf("%-6s median %.3f ms, p95 %.3f ms, max %.3f ms over %zu\n", what, bench::percentile(ms, 0.5),
                bench::percentile(ms, 0.95), bench::percentile(ms, 1.0), ms.size());
}

}  // namespace

int main() {
    testsupport::ToolkitApplication app("messageBoxBench");
    app.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Inter",
                                            vistral::gfx::FontStyle(), 0);
    app.fontRegistry().setUiFamily("Inter");
    const std::string message = failureList();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

    std::vector<double> builds, paints;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        vistral::ui::MessageBox box(nullptr, "20 files failed", message, vistral::ui::MessageBox::Buttons::Ok);
        builds.push_back(ms(Clock::now() - start));
    }
    vistral::ui::MessageBox box(nullptr, "20 files failed", message, vistral::ui::MessageBox::Buttons::Ok);
    auto surface = vistral::gfx::Surface::makeRaster(box.width(), box.height());
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        box.render(surface->canvas(), vistral::ui::Rect(0, 0, box.width(), box.height()));
        paints.push_back(ms(Clock::now() - start));
    }
    std::printf("box %d x %d, %zu lines\n", box.width(), box.height(), box.wrappedLines().size());
    report("build", builds);
    report("paint", paints);
    return 0;
}
