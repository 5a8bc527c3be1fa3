/*
 * Paints one square preview tile and lets the user resize it by its corner grip. A press on the
 * grip records the start point and side, moves turn the distance into a new side through
 * resizeTo(), and the release ends the drag. resizeTo() builds on setTileSize(), adding the
 * parent's layout and the signal. Painting picks the picture first, then the note, then the cached
 * stripes, and lays the outline, caption badge and grip lines on top.
 */
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"

#include <algorithm>
#include <utility>

#include "pelmor/casabel/mainWindow/strokeRounded.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/font.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel {

namespace {

constexpr std::int32_t kGrip = 16;

vistral::gfx::Rect localRect(const vistral::ui::Widget& widget) {
    return vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(widget.width()), static_cast<float>(widget.height()));
}

vistral::gfx::Paint fill(vistral::gfx::Color color) {
    vistral::gfx::Paint paint(color);
    paint.setAntiAlias(true);
    return paint;
}

vistral::gfx::Paint stroke(vistral::gfx::Color color, float width) {
    vistral::gfx::Paint paint = fill(color);
    paint.setStyle(vistral::gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    return paint;
}

// The striped placeholder of a tile without its picture, clipped to the tile's rounded corners.
void drawPlaceholder(vistral::gfx::Canvas& canvas, const vistral::gfx::Rect& r, const Palette& palette) {
    // The clip and the turned coordinates below last until restore(), so nothing drawn later is
    // affected.
    canvas.save();
    canvas.clipRRect(vistral::gfx::RRect::MakeRectXY(r, 9, 9), true);
    canvas.drawRect(r, fill(palette.surfaceRaised));
    canvas.translate(r.width() / 2, r.height() / 2);
    canvas.rotate(45);
    // The sum of the sides is longer than the diagonal, so the turned square covers the corners: a
    // 72 pixel tile has a diagonal of about 102 and d is 144.
    const float d = r.width() + r.height();
    canvas.translate(-d / 2, -d / 2);
    // Each 14 pixel step paints 7 pixels and leaves 7 of the raised surface showing.
    for (float y = 0; y < d; y += 14) {
        canvas.drawRect(vistral::gfx::Rect::makeLTRB(0, y, d, y + 7), fill(palette.control));
    }
    canvas.restore();
}

}  // namespace

std::shared_ptr<const vistral::gfx::Image> ThumbnailWidget::placeholder(std::int32_t width, std::int32_t height) {
    // Every tile of the strip has the same side and colours: its stripes are drawn once, not once
    // per tile and frame. One entry: a new side or palette replaces it.
    struct Entry {
        std::int32_t width = 0;
        std::int32_t height = 0;
        vistral::gfx::Color raised = 0;
        vistral::gfx::Color control = 0;
        std::shared_ptr<const vistral::gfx::Image> image;
    };
    // Shared by all tiles and changed without a lock, so calls have to stay on one thread.
    static Entry cached;
    const Palette& palette = currentPalette();
    // The two colours used for the stripes are part of the key, so a palette change redraws them
    // without an explicit reset.
    if (cached.image && cached.width == width && cached.height == height && cached.raised == palette.surfaceRaised &&
        cached.control == palette.control) {
        return cached.image;
    }
    auto surface = vistral::gfx::Surface::makeRaster(width, height);
    // Without a surface the old entry stays as it was, and paint() goes on without a background.
    if (!surface) {
        return nullptr;
    }
    drawPlaceholder(surface->canvas(),
                    vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(width), static_cast<float>(height)), palette);
    cached = Entry{width, height, palette.surfaceRaised, palette.control, vistral::gfx::Image::snapshot(*surface)};
    return cached.image;
}

ThumbnailWidget::ThumbnailWidget(std::string caption) : Widget(vistral::ui::Rect()), caption_(std::move(caption)) {}

ThumbnailWidget::~ThumbnailWidget() = default;

void ThumbnailWidget::setImage(vistral::ui::Image image) {
    image_ = std::move(image);
    update();
}

void ThumbnailWidget::setNote(std::string note) {
    note_ = std::move(note);
    update();
}

void ThumbnailWidget::setTileSize(std::int32_t size) {
    // Clamped before the comparison, so asking for 200 on a tile already at 160 changes nothing.
    size = std::clamp(size, kMinSize, kMaxSize);
    if (size == tileSize_) {
        return;
    }
    tileSize_ = size;
    // The row's next layout pass places it; no size event in between.
    setRectOnly(vistral::ui::Rect(rect().topLeft(), vistral::ui::Size{size, size}));
    update();
}

void ThumbnailWidget::setCaption(std::string caption) {
    caption_ = std::move(caption);
    update();
}

void ThumbnailWidget::resizeTo(std::int32_t size) {
    size = std::clamp(size, kMinSize, kMaxSize);
    if (size == tileSize_) {
        return;
    }
    // Emits no signal itself, so a listener of tileSizeChanged can give other tiles the same size
    // through setTileSize() without setting off another round.
    setTileSize(size);
    // The tile has only changed its own rectangle so far; its neighbours move when the parent lays
    // out again.
    if (Widget* owner = parent()) {
        owner->relayout();
        owner->update();
    }
    tileSizeChanged.emit(size);
}

bool ThumbnailWidget::isOnGrip(const vistral::ui::Point& point) const {
    // The grip is the last 16 pixels on both axes: on a 72 pixel tile, x and y must both be at
    // least 56.
    return point.x >= width() - kGrip && point.y >= height() - kGrip;
}

void ThumbnailWidget::mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) {
    if (event.button != vistral::ui::MouseButton::Left || !isOnGrip(event.position)) {
        return;
    }
    resizing_ = true;
    // Kept in the parent's coordinates. The tile may be moved by the layout while it is dragged,
    // and a point relative to the tile would then shift under a pointer that stands still.
    pressPoint_ = rect().topLeft() + event.position;
    startSize_ = tileSize_;
    event.accepted = true;
}

void ThumbnailWidget::mouseButtonReleaseDefault(vistral::ui::MouseButtonReleaseEvent& event) {
    // Releasing another button does not end a drag.
    if (event.button != vistral::ui::MouseButton::Left || !resizing_) {
        return;
    }
    resizing_ = false;
    event.accepted = true;
}

void ThumbnailWidget::mouseMoveDefault(vistral::ui::MouseMoveEvent& event) {
    if (resizing_) {
        const vistral::ui::Point now = rect().topLeft() + event.position;
        // Always measured from the start of the drag, so rounding or clamping does not add up. The
        // larger signed distance wins: from 72, a move of 10 right and 25 down gives 97, and one
        // of 30 left and 10 up gives 62.
        resizeTo(startSize_ + std::max(now.x - pressPoint_.x, now.y - pressPoint_.y));
        event.accepted = true;
        // Leaves before the hover test, so the resize cursor stays during a drag even if the
        // pointer runs ahead of the grip.
        return;
    }
    setGripHover(isOnGrip(event.position));
}

void ThumbnailWidget::mouseLeaveDefault(vistral::ui::MouseLeaveEvent&) {
    if (gripHover_) {
        setGripHover(false);
    }
}

void ThumbnailWidget::setGripHover(bool hover) {
    // The cursor is set only when the state flips, not on each mouse move.
    if (hover == gripHover_) {
        return;
    }
    gripHover_ = hover;
    if (vistral::ui::Window* w = window()) {
        w->setCursor(hover ? vistral::ui::CursorShape::SizeNWSE : vistral::ui::CursorShape::Arrow);
    }
}

void ThumbnailWidget::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const auto& palette = currentPalette();
    const vistral::gfx::Rect r = localRect(*this);

    // A valid picture wins over a note, so setting an image is enough to hide an earlier note.
    if (image_.isValid()) {
        canvas.save();
        canvas.clipRRect(vistral::gfx::RRect::MakeRectXY(r, 9, 9), true);
        image_.draw(&canvas, vistral::ui::Rect(0, 0, width(), height()));
        canvas.restore();
    } else if (!note_.empty()) {
        canvas.save();
        canvas.clipRRect(vistral::gfx::RRect::MakeRectXY(r, 9, 9), true);
        canvas.drawRect(r, fill(palette.surfaceRaised));
        canvas.restore();
        const vistral::ui::Font noteFont("JetBrainsMono", 500, 0, 5, 8);
        const vistral::gfx::FontMetrics noteMetrics = vistral::ui::fontMetrics(noteFont);
        const float noteWidth = vistral::ui::styleTextLayout(note_, noteFont).width;
        // Centres the line's height, then goes down by the ascent, which is negative, to reach the
        // baseline.
        const float baseline = (r.height() - (noteMetrics.descent - noteMetrics.ascent)) / 2 - noteMetrics.ascent;
        vistral::ui::drawStyleText(&canvas, note_, noteFont, palette.textMuted, (r.width() - noteWidth) / 2, baseline);
    } else if (const auto stripes = placeholder(width(), height())) {
        canvas.drawImage(*stripes, 0, 0);
    }

    strokeRounded(canvas, r.width(), r.height(), 8.5f, palette.border, 1);

    const vistral::ui::Font font("JetBrainsMono", 500, 0, 5, 8);
    const vistral::gfx::FontMetrics metrics = vistral::ui::fontMetrics(font);
    const float textWidth = vistral::ui::styleTextLayout(caption_, font).width;
    // The extra 8 in width leaves 4 on each side of the caption, which is why it is drawn at x 9,
    // and the extra 2 in height leaves 1 above and below.
    const auto badge = vistral::gfx::Rect::makeLTRB(5, 5, 5 + textWidth + 8, 5 + metrics.descent - metrics.ascent + 2);
    // Drops the palette colour's own alpha and puts in 0xC7, 199 of 255, so the picture shows
    // faintly through the badge.
    vistral::ui::fillStyleRRect(canvas, badge, 4, (palette.windowBackground & 0x00FFFFFFu) | 0xC7000000u, true);
    vistral::ui::drawStyleText(&canvas, caption_, font, palette.textMuted, 9, 6 - metrics.ascent);

    const vistral::gfx::Paint grip = stroke(palette.border, 1.2f);
    const float w = r.width();
    const float h = r.height();
    for (float i = 1; i <= 3; ++i) {
        // Three parallel diagonals, 4 pixels longer on each axis every time: on a 72 pixel tile
        // the first runs from 63, 67 to 67, 63 and the last from 55, 67 to 67, 55.
        canvas.drawLine(w - 5 - 4.0f * i, h - 5, w - 5, h - 5 - 4.0f * i, grip);
    }
}

}  // namespace pelmor::casabel
