/*
 * Finds where an inner rectangle goes by using none, half or all of the spare width and height, as
 * the anchor asks.
 */
#include "pelmor/image/actions/anchor.hpp"

namespace pelmor::image {

std::pair<std::int32_t, std::int32_t> anchorOffset(int outerWidth, int outerHeight, int innerWidth,
                                                   int innerHeight, Anchor anchor) {
    // For 31 x 20 inside 100 x 80 the spare space is 69 and 60: Center gives (34, 30), BottomRight
    // (69, 60).
    const int dx = outerWidth - innerWidth;
    const int dy = outerHeight - innerHeight;
    switch (anchor) {
        case Anchor::TopLeft: return {0, 0};
        case Anchor::TopCenter: return {dx / 2, 0};
        case Anchor::TopRight: return {dx, 0};
        case Anchor::CenterLeft: return {0, dy / 2};
        case Anchor::Center: return {dx / 2, dy / 2};
        case Anchor::CenterRight: return {dx, dy / 2};
        case Anchor::BottomLeft: return {0, dy};
        case Anchor::BottomCenter: return {dx / 2, dy};
        case Anchor::BottomRight: return {dx, dy};
    }
    return {0, 0};
}

}  // namespace pelmor::image
