#pragma once

#include <functional>
#include <memory>

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/gfx/rect.hpp"
#include "vistral/gfx/rrect.hpp"

struct _cairo;

namespace vistral::gfx {

class Image;
class TextBlob;

// Draws into a surface; the transform and clip stack work as save/restore pairs.
// A Canvas does not own the drawing context it is built on.
class Canvas {
public:
    explicit Canvas(_cairo* context);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Returns the depth before the save, so that restoreToCount can unwind to it.
    int save();
    void restore();
    void restoreToCount(int count);
    int saveCount() const { return depth_; }

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    // Clockwise on screen.
    void rotate(float degrees);

    // Each clip intersects the current clip (in current coordinates).
    void clipRect(const Rect& rect, bool antiAlias = false);
    void clipRRect(const RRect& rrect, bool antiAlias = false);
    void clipPath(const Path& path, bool antiAlias = false);
    // The current clip's bounds in current coordinates; empty when everything is clipped away.
    Rect clipBounds() const;

    void clear(Color color);
    void drawRect(const Rect& rect, const Paint& paint);
    void drawRRect(const RRect& rrect, const Paint& paint);
    void drawCircle(float cx, float cy, float radius, const Paint& paint);
    // Always stroked, whatever the paint's style.
    void drawLine(float x0, float y0, float x1, float y1, const Paint& paint);
    void drawPath(const Path& path, const Paint& paint);
    // The whole image stretched into dst with bilinear filtering, no mipmaps.
    void drawImageRect(const Image& image, const Rect& dst);
    // The image unscaled with its top-left at (x, y).
    void drawImage(const Image& image, float x, float y);
    // The blob's glyphs with their origin at x and the baseline at y, in the paint's colour.
    void drawTextBlob(const TextBlob* blob, float x, float y, const Paint& paint);
    void drawTextBlob(const std::shared_ptr<TextBlob>& blob, float x, float y, const Paint& paint) {
        drawTextBlob(blob.get(), x, y, paint);
    }

private:
    void applyColor(Color color);
    // Builds the outline with addPath and fills or strokes it as the paint says.
    void drawShape(const std::function<void()>& addPath, const Paint& paint, bool forceStroke = false);
    void drawBlurred(const Paint& paint, bool stroke);
    void clipShape(const std::function<void()>& addPath, bool antiAlias);

    _cairo* cr_;
    int depth_ = 1;
};

}  // namespace vistral::gfx
