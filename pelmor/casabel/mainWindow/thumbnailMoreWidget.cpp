/*
 * Draws the "+N" tile: a dashed outline with the count above the word "more", both centred. The
 * setters repaint only when their value really changes, and setTileSize() also resizes the
 * widget's own rectangle.
 */
#include "pelmor/casabel/mainWindow/thumbnailMoreWidget.hpp"

#include <fmt/format.h>

#include "pelmor/casabel/mainWindow/strokeRounded.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/font.hpp"

namespace pelmor::casabel {

ThumbnailMoreWidget::ThumbnailMoreWidget(std::uint64_t count, std::int32_t tileSize)
    : Widget(vistral::ui::Rect()), count_(count), tileSize_(tileSize) {}

ThumbnailMoreWidget::~ThumbnailMoreWidget() = default;

void ThumbnailMoreWidget::setCount(std::uint64_t count) {
    if (count == count_) {
        return;
    }
    count_ = count;
    update();
}

void ThumbnailMoreWidget::setTileSize(std::int32_t size) {
    if (size == tileSize_) {
        return;
    }
    tileSize_ = size;
    // Keeps the top left corner and changes just the side; unlike ThumbnailWidget, this tile does
    // not clamp the size.
    setRectOnly(vistral::ui::Rect(rect().topLeft(), vistral::ui::Size{size, size}));
    update();
}

void ThumbnailMoreWidget::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const auto& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());

    strokeRounded(canvas, w, h, 8.5f, palette.borderStrong, 1, {4, 3});

    const vistral::ui::Font countFont("JetBrainsMono", 700, 0, 5, 15);
    const vistral::ui::Font moreFont("JetBrainsMono", 400, 0, 5, 10);
    const vistral::gfx::FontMetrics first = vistral::ui::fontMetrics(countFont);
    const vistral::gfx::FontMetrics second = vistral::ui::fontMetrics(moreFont);
    // Ascent is negative, measured upwards from the baseline, so descent minus ascent is the
    // line's full height.
    const float h1 = first.descent - first.ascent;
    const float h2 = second.descent - second.ascent;
    // Centres both lines and the 1 pixel gap as one block. With h 72, h1 20 and h2 13 the block is
    // 34 high and top is 19; the second line starts at 40 and ends at 53, again 19 from the edge.
    const float top = h / 2 - (h1 + 1 + h2) / 2;

    const std::string countText = fmt::format("+{}", count_);
    const float countWidth = countFont.toSkFont().measureText(countText);
    const float moreWidth = moreFont.toSkFont().measureText("more");
    // Text is placed by its baseline, so subtracting the negative ascent moves down from the top
    // of the line.
    vistral::ui::drawStyleText(&canvas, countText, countFont, palette.textSecondary, w / 2 - countWidth / 2, top - first.ascent);
    vistral::ui::drawStyleText(&canvas, "more", moreFont, palette.textMuted, w / 2 - moreWidth / 2,
                               top + h1 + 1 - second.ascent);
}

}  // namespace pelmor::casabel
