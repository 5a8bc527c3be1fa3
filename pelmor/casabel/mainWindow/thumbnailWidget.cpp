#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"

#include <algorithm>
#include <utility>

#include "pelmor/casabel/mainWindow/strokeRounded.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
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

}  // namespace

ThumbnailWidget::ThumbnailWidget(std::string caption) : Widget(vistral::ui::Rect()), caption_(std::move(caption)) {}

ThumbnailWidget::~ThumbnailWidget() = default;

void ThumbnailWidget::setImage(vistral::ui::Image image) {
    image_ = std::move(image);
    update();
}

void ThumbnailWidget::setTileSize(std::int32_t size) {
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
    setTileSize(size);
    if (Widget* owner = parent()) {
        owner->relayout();
        owner->update();
    }
    tileSizeChanged.emit(size);
}

bool ThumbnailWidget::isOnGrip(const vistral::ui::Point& point) const {
    return point.x >= width() - kGrip && point.y >= height() - kGrip;
}

void ThumbnailWidget::mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) {
    if (event.button != vistral::ui::MouseButton::Left || !isOnGrip(event.position)) {
        return;
    }
    resizing_ = true;
    pressPoint_ = rect().topLeft() + event.position;
    startSize_ = tileSize_;
    event.accepted = true;
}

void ThumbnailWidget::mouseButtonReleaseDefault(vistral::ui::MouseButtonReleaseEvent& event) {
    if (event.button != vistral::ui::MouseButton::Left || !resizing_) {
        return;
    }
    resizing_ = false;
    event.accepted = true;
}

void ThumbnailWidget::mouseMoveDefault(vistral::ui::MouseMoveEvent& event) {
    if (resizing_) {
        const vistral::ui::Point now = rect().topLeft() + event.position;
        resizeTo(startSize_ + std::max(now.x - pressPoint_.x, now.y - pressPoint_.y));
        event.accepted = true;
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
    const auto rounded = vistral::gfx::RRect::MakeRectXY(r, 9, 9);

    canvas.save();
    canvas.clipRRect(rounded, true);
    if (image_.isValid()) {
        image_.draw(&canvas, vistral::ui::Rect(0, 0, width(), height()));
    } else {
        canvas.drawRect(r, fill(palette.surfaceRaised));
        canvas.translate(r.width() / 2, r.height() / 2);
        canvas.rotate(45);
        const float d = r.width() + r.height();
        canvas.translate(-d / 2, -d / 2);
        for (float y = 0; y < d; y += 14) {
            canvas.drawRect(vistral::gfx::Rect::makeLTRB(0, y, d, y + 7), fill(palette.control));
        }
    }
    canvas.restore();

    strokeRounded(canvas, r.width(), r.height(), 8.5f, palette.border, 1);

    const vistral::ui::Font font("JetBrainsMono", 500, 0, 5, 8);
    const vistral::gfx::FontMetrics metrics = vistral::ui::fontMetrics(font);
    const float textWidth = font.toSkFont().measureText(caption_);
    const auto badge = vistral::gfx::Rect::makeLTRB(5, 5, 5 + textWidth + 8, 5 + metrics.descent - metrics.ascent + 2);
    vistral::ui::fillStyleRRect(canvas, badge, 4, (palette.windowBackground & 0x00FFFFFFu) | 0xC7000000u, true);
    vistral::ui::drawStyleText(&canvas, caption_, font, palette.textMuted, 9, 6 - metrics.ascent);

    const vistral::gfx::Paint grip = stroke(palette.border, 1.2f);
    const float w = r.width();
    const float h = r.height();
    for (float i = 1; i <= 3; ++i) {
        canvas.drawLine(w - 5 - 4.0f * i, h - 5, w - 5, h - 5 - 4.0f * i, grip);
    }
}

}  // namespace pelmor::casabel
