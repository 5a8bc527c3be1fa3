#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rect.hpp"
#include "vistral/gfx/rrect.hpp"

struct _cairo;

namespace vistral::gfx {

class Image;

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
    // Intersects the current clip with the rectangle (in current coordinates).
    void clipRect(const Rect& rect, bool antiAlias = false);
    // The current clip's bounds in current coordinates; empty when everything is clipped away.
    Rect clipBounds() const;

    void clear(Color color);
    void drawRect(const Rect& rect, const Paint& paint);
    void drawRRect(const RRect& rrect, const Paint& paint);
    // The whole image stretched into dst with bilinear filtering, no mipmaps.
    void drawImageRect(const Image& image, const Rect& dst);
    // The image unscaled with its top-left at (x, y).
    void drawImage(const Image& image, float x, float y);

private:
    void applyColor(Color color);
    // Sets anti-aliasing, colour and stroke parameters, fills or strokes the current path.
    void drawPath(const Paint& paint);

    _cairo* cr_;
    int depth_ = 1;
};

}  // namespace vistral::gfx
