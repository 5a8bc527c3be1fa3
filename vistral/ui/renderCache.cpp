/*
 * Copies a widget's last drawn pixels back while the canvas beneath still matches, and otherwise
 * draws and records both layers anew. render() must read the pixels beneath before drawing and the
 * result after it, as the pair is compared and replayed together. invalidateAll() only moves a
 * shared generation on; a cache notices the mismatch at its next render.
 */
#include "vistral/ui/renderCache.hpp"

#include "vistral/gfx/canvas.hpp"

namespace vistral::ui {
namespace {

std::uint64_t currentGeneration = 1;
bool cachesEnabled = true;

bool covers(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

void RenderCache::invalidateAll() { ++currentGeneration; }

void RenderCache::setEnabled(bool enabled) { cachesEnabled = enabled; }

// A render that draws directly leaves what the cache holds as true as it was.
void RenderCache::render(gfx::Canvas& canvas, const Size& size, const std::function<void()>& draw) {
    const auto area = cachesEnabled ? canvas.pixelArea(gfx::Rect::makeXYWH(0, 0, static_cast<float>(size.width),
                                                                           static_cast<float>(size.height)))
                                    : std::nullopt;
    if (!area || area->empty()) {
        draw();
        return;
    }
    const Rect local(area->left - area->originX, area->top - area->originY, area->width, area->height);
    if (valid_ && generation_ == currentGeneration && size_ == size && covers(area_, local)) {
        const int stride = area_.width();
        // The new area may be a part of the stored one: with 100 pixels stored per row, a start 5
        // rows down and 10 across is 510.
        const std::ptrdiff_t offset =
            static_cast<std::ptrdiff_t>(local.top - area_.top) * stride + (local.left - area_.left);
        if (canvas.pixelsEqual(*area, beneath_.data() + offset, stride)) {
            canvas.writePixels(*area, drawn_.data() + offset, stride);
            return;
        }
    }
    const auto count = static_cast<std::size_t>(area->width) * static_cast<std::size_t>(area->height);
    beneath_.resize(count);
    canvas.readPixels(*area, beneath_.data(), area->width);
    // A change asked for while drawing (an animation's next step) leaves the cache invalid.
    const std::uint64_t generation = currentGeneration;
    // Cleared first, because beneath_ is already overwritten: a draw() that throws must not leave
    // the old drawn_ paired with it.
    valid_ = false;
    invalidatedWhileDrawing_ = false;
    draw();
    if (invalidatedWhileDrawing_) return;
    valid_ = true;
    drawn_.resize(count);
    canvas.readPixels(*area, drawn_.data(), area->width);
    generation_ = generation;
    size_ = size;
    area_ = local;
}

}  // namespace vistral::ui
