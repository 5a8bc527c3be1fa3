#pragma once

#include <gtest/gtest.h>
#include <vips/vips8>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/screenshot.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/tooltip.hpp"
#include "vistral/ui/tooltipController.hpp"
#include "vistral/ui/widget.hpp"
#include "vistral/ui/window.hpp"
#include "winport/timers.hpp"

namespace pelmor::casabel::test {

// Clicks the middle of a widget of the input's window, as a person would, and delivers it.
inline void clickOn(testsupport::WindowInput& input, const vistral::ui::Widget* widget) {
    ASSERT_NE(widget, nullptr);
    const vistral::ui::Point origin = widget->absoluteOrigin();
    input.click(origin.x + widget->width() / 2, origin.y + widget->height() / 2);
    testsupport::pump();
}

// Every widget of the tree of the given type, depth first in child order.
template <class T>
void collect(const vistral::ui::Widget* root, std::vector<T*>& out) {
    for (const auto& child : root->children()) {
        if (auto* typed = dynamic_cast<T*>(child.get())) out.push_back(typed);
        collect(child.get(), out);
    }
}

template <class T>
std::vector<T*> all(const vistral::ui::Widget* root) {
    std::vector<T*> out;
    collect(root, out);
    return out;
}

inline vistral::ui::PushButton* buttonWithText(const vistral::ui::Widget* root, const std::string& text) {
    for (auto* button : all<vistral::ui::PushButton>(root))
        if (button->text() == text) return button;
    return nullptr;
}

inline vistral::ui::PushButton* buttonWithTooltip(const vistral::ui::Widget* root, const std::string& tooltip) {
    for (auto* button : all<vistral::ui::PushButton>(root))
        if (button->tooltip() == tooltip) return button;
    return nullptr;
}

inline std::vector<std::string> labelTexts(const vistral::ui::Widget* root) {
    std::vector<std::string> texts;
    for (auto* label : all<vistral::ui::Label>(root)) texts.push_back(label->text());
    return texts;
}

// The window's pixels as it paints them now, popups and tooltip included.
inline std::unique_ptr<vistral::gfx::Surface> renderWindow(vistral::ui::Window& window) {
    auto surface = vistral::gfx::Surface::makeRaster(window.width(), window.height());
    window.render(surface->canvas(), vistral::ui::Rect(0, 0, window.width(), window.height()));
    return surface;
}

// Writes the surface as an RGBA PNG.
inline void writePng(vistral::gfx::Surface& surface, const std::filesystem::path& path) {
    const int w = surface.width();
    const int h = surface.height();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = surface.pixel(x, y);
            unsigned char* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<unsigned char>(argb >> 16);
            p[1] = static_cast<unsigned char>(argb >> 8);
            p[2] = static_cast<unsigned char>(argb);
            p[3] = static_cast<unsigned char>(argb >> 24);
        }
    }
    vips::VImage::new_from_memory(rgba.data(), rgba.size(), w, h, 4, VIPS_FORMAT_UCHAR).write_to_file(path.c_str());
}

// Moves the pointer onto the middle of a widget and lets it rest there for the hover delay, on the
// timers' manual clock (ManualTimers): the tooltip the window then shows, or null.
inline const vistral::ui::Tooltip* tooltipAfterResting(testsupport::WindowInput& input, vistral::ui::Window& window,
                                                       const vistral::ui::Widget* widget) {
    if (widget == nullptr) return nullptr;
    const vistral::ui::Point origin = widget->absoluteOrigin();
    input.move(origin.x + widget->width() / 2, origin.y + widget->height() / 2);
    testsupport::pump();
    auto* theme = vistral::ui::currentTheme();
    const std::int64_t delay = theme ? theme->tooltipStyle()->showDelayMs() : 500;
    winport::advanceManualTimerClock(std::chrono::milliseconds(delay));
    testsupport::pump();
    return window.tooltipController() ? window.tooltipController()->tooltip() : nullptr;
}

// After resting on the widget the window shows the widget's tooltip, painted over everything.
inline void expectTooltipShown(testsupport::WindowInput& input, vistral::ui::Window& window,
                               const vistral::ui::Widget* widget) {
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->tooltip());
    const vistral::ui::Tooltip* shown = tooltipAfterResting(input, window, widget);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), widget->tooltip());
    const vistral::ui::Rect r = shown->rect();
    const auto pixels = renderWindow(window);
    // Inside the frame, left of the text.
    EXPECT_TRUE(testsupport::near(pixels->pixel(r.left + 4, r.top + r.height() / 2), shown->style()->background(), 3))
        << std::hex << pixels->pixel(r.left + 4, r.top + r.height() / 2);
}

// Timers keep still while a window test runs: nothing fires that the test did not ask for.
class ManualTimers {
public:
    ManualTimers() { winport::useManualTimerClock(true); }
    ~ManualTimers() { winport::useManualTimerClock(false); }
};

}  // namespace pelmor::casabel::test
