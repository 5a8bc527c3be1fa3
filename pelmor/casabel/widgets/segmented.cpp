/*
 * Draws a row of text segments and turns clicks and arrow keys into a changed selection. The
 * constructor measures the options once, and segmentGeometry turns the advances into starts and
 * widths. Painting, hit testing and the size hints all read that one geometry, so they agree on
 * where a segment lies. Both kinds of input end in select, which stores the index, requests a
 * repaint and only then calls back.
 */
#include "pelmor/casabel/widgets/segmented.hpp"

#include <algorithm>

#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

namespace gfx = vistral::gfx;
namespace ui = vistral::ui;

namespace {

constexpr int kGap = 2;
// Covers both sides together: centring the text leaves about 12 units on each.
constexpr int kSegmentPadding = 24;

ui::Font segmentFont() { return uiFont(500, 12); }

class Segmented : public ui::Control {
public:
    Segmented(std::vector<std::string> options, std::size_t selected, std::function<void(std::size_t)> onChange,
              int height)
        : options_(std::move(options)), selected_(selected), onChange_(std::move(onChange)), height_(height) {
        // Measured in the same font that paint uses; a different one would upset the padding and
        // could let text overrun its segment.
        std::vector<float> advances;
        for (const auto& option : options_) advances.push_back(ui::styleTextLayout(option, segmentFont()).width);
        geometry_ = segmentGeometry(advances);
    }
    ~Segmented() override = default;

    // Hint, minimum and maximum are equal, so a layout that honours them neither stretches nor
    // squeezes the row. The geometry is never recomputed for another width.
    ui::Size sizeHint() const override { return {geometry_.totalWidth, height_}; }
    ui::Size minimumSize() const override { return sizeHint(); }
    ui::Size maximumSize() const override { return sizeHint(); }

    void paint(gfx::Canvas& canvas, const ui::Rect&) override {
        const Palette& p = currentPalette();
        const float w = static_cast<float>(width()), h = static_cast<float>(height());
        ui::fillStyleRRect(canvas, gfx::Rect::makeXYWH(0, 0, w, h), 8, p.surfaceRaised, true);
        const gfx::Rect bounds = gfx::Rect::makeXYWH(0, 0, w, h);
        if (hasFocus()) {
            ui::drawInsetBorder(canvas, bounds, p.accent, 1.5f, 8);
        } else {
            ui::drawInsetBorder(canvas, bounds, p.border, 1.0f, 8);
        }
        const ui::Font font = segmentFont();
        const float baseline = ui::centredBaseline(font, 0, h);
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const float start = static_cast<float>(geometry_.starts[i]);
            const float segment = static_cast<float>(geometry_.widths[i]);
            // An index at or past the option count matches no segment, so none is filled.
            const bool chosen = i == selected_;
            if (chosen) {
                ui::fillStyleRRect(canvas, gfx::Rect::makeLTRB(start, 2, start + segment, h - 2), 6, p.accent, true);
            }
            // The segment's width was built from the truncated advance, the centring uses the
            // exact one: an advance of 30.6 gives a width of 54, and the text starts 11.7 units
            // in.
            const float advance = ui::styleTextLayout(options_[i], font).width;
            ui::drawStyleText(&canvas, options_[i], font, chosen ? p.accentText : p.textSecondary,
                              start + (segment - advance) / 2, baseline);
        }
    }

    void mouseButtonReleaseDefault(ui::MouseButtonReleaseEvent& event) override {
        const auto hit = segmentAt(geometry_, event.position.x);
        // A click in a gap, or on the segment already chosen, changes nothing and is not reported.
        if (!hit || *hit == selected_) return;
        select(*hit);
    }

    void keyPressDefault(ui::KeyPressEvent& event) override {
        if (event.key != ui::Key::Left && event.key != ui::Key::Right) return;
        // Accepted even when the selection cannot move, so the arrow keys count as handled at both
        // ends of the row too.
        event.accept();
        // An index past the options selects none: Left then reaches the last segment.
        const std::size_t current = std::min(selected_, options_.size());
        // There is no wrap-around: with three options, Right at index 2 does nothing. Comparing
        // current + 1 with the size, rather than current with size minus one, avoids unsigned
        // underflow when there are no options.
        if (event.key == ui::Key::Left && current > 0) {
            select(current - 1);
        } else if (event.key == ui::Key::Right && current + 1 < options_.size()) {
            select(current + 1);
        }
    }

private:
    // The callback may destroy this control: it runs from a copy, and nothing is touched after it.
    void select(std::size_t index) {
        selected_ = index;
        update();
        if (auto callback = onChange_) callback(index);
    }

    std::vector<std::string> options_;
    SegmentGeometry geometry_;
    std::size_t selected_;
    std::function<void(std::size_t)> onChange_;
    int height_;
};

}  // namespace

// Advances of 30.6 and 41.2 give widths 54 and 65, starts 2 and 58, and a total of 125. With no
// advances the total is the single gap of 2.
SegmentGeometry segmentGeometry(const std::vector<float>& advances) {
    SegmentGeometry geometry;
    int x = kGap;
    for (float advance : advances) {
        const int width = static_cast<int>(advance) + kSegmentPadding;
        geometry.starts.push_back(x);
        geometry.widths.push_back(width);
        x += width + kGap;
    }
    geometry.totalWidth = x;
    return geometry;
}

// The end is exclusive: for a segment at 2 that is 54 wide, x = 55 hits, while 56 and 57 fall in
// the gap.
std::optional<std::size_t> segmentAt(const SegmentGeometry& geometry, int x) {
    for (std::size_t i = 0; i < geometry.starts.size(); ++i) {
        if (x >= geometry.starts[i] && x < geometry.starts[i] + geometry.widths[i]) return i;
    }
    return std::nullopt;
}

std::unique_ptr<ui::Control> makeSegmented(std::vector<std::string> options, std::size_t selected,
                                           std::function<void(std::size_t)> onChange, int height) {
    return std::make_unique<Segmented>(std::move(options), selected, std::move(onChange), height);
}

}  // namespace pelmor::casabel
