#pragma once

#include "vistral/gfx/bitmap.hpp"
#include "vistral/ui/point.hpp"

namespace vistral::ui {

// The picture that follows the pointer during a drag this program starts.
struct DragImage {
    gfx::Bitmap bitmap;
    // The pixel of the picture that sits under the pointer.
    Point hotSpot;
};

}  // namespace vistral::ui
