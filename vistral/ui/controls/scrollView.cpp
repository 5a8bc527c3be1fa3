/*
 * Turns a content size and a scroll offset into a viewport, bars and thumbs, and moves the offset
 * on presses, thumb drags, wheel, keys and setter calls. Scrolling keeps one order: change the
 * offset, clamp it, place the content, notify the slots, repaint. The offset is applied in
 * painting, in the content's absolute origin and in the mapping of points to the content, and
 * these three must agree. A thumb drag runs from a left press over the moves to the left release
 * and works from the offset and pointer position stored at the press.
 */
#include "vistral/ui/controls/scrollView.hpp"

#include <algorithm>
#include <cstdlib>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"

namespace vistral::ui {
namespace {

// Used when there is no style.
constexpr float kDefaultThickness = 8;
constexpr float kDefaultMinThumbLength = 20;

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : ScrollView(Rect(x, y, width, height)) {}

// Without a current theme the style stays null: the sizes then come from the defaults above and
// paint draws no bars.
ScrollView::ScrollView(const Rect& rect) : Control(rect) {
    if (Theme* theme = currentTheme()) style_ = theme->scrollViewStyle();
}

ScrollView::~ScrollView() = default;

std::int32_t ScrollView::thickness() const {
    return static_cast<std::int32_t>(style_ ? style_->thickness() : kDefaultThickness);
}

float ScrollView::minThumbLength() const { return style_ ? style_->minThumbLength() : kDefaultMinThumbLength; }

// The edges are used rather than the width and height, so the space before the content scrolls
// too: content at (10, 10) of 100 x 100 counts as 110 x 110.
Size ScrollView::contentSize() const {
    if (explicitContentSize_) return *explicitContentSize_;
    if (content_) return {content_->rect().right, content_->rect().bottom};
    return {};
}

// Both tests use the whole view, not the viewport. The viewport is itself derived from these
// answers, so testing against it would make the functions call each other without end.
bool ScrollView::verticalBarShown() const { return contentSize().height > height(); }
bool ScrollView::horizontalBarShown() const { return contentSize().width > width(); }

// A view thinner than a bar gives a negative extent; the formulas use its size.
std::int32_t ScrollView::viewportWidth() const { return verticalBarShown() ? width() - thickness() : width(); }
std::int32_t ScrollView::viewportHeight() const { return horizontalBarShown() ? height() - thickness() : height(); }

Rect ScrollView::viewport() const { return Rect::fromEdges(0, 0, viewportWidth(), viewportHeight()); }
// The bar ends where the viewport does, so with both bars shown they leave the bottom right corner
// free instead of overlapping.
Rect ScrollView::verticalBar() const { return Rect::fromEdges(width() - thickness(), 0, width(), viewportHeight()); }
Rect ScrollView::horizontalBar() const {
    return Rect::fromEdges(0, height() - thickness(), viewportWidth(), height());
}

// Never negative, which clamp relies on. A view 200 wide with an 8 px vertical bar and content 500
// wide scrolls up to 500 - 192 = 308.
std::int32_t ScrollView::maxScrollX() const { return std::max(contentSize().width - std::abs(viewportWidth()), 0); }
std::int32_t ScrollView::maxScrollY() const {
    return std::max(contentSize().height - std::abs(viewportHeight()), 0);
}

// The thumb takes the share of the track that the track takes of the content: a track of 200 over
// content of 800 gives 200 * 200 / 800 = 50. Over content of 8000 that would be 5, so the minimum
// length applies, 20 by default. Empty content fills the track and avoids the division by zero.
float ScrollView::thumbLength(std::int32_t track, std::int32_t content) const {
    const float t = static_cast<float>(std::abs(track));
    if (content <= 0) return t;
    return std::max(t * t / static_cast<float>(content), minThumbLength());
}

// Maps 0..max onto the track left free by the thumb, so the thumb touches the end of the track
// exactly at the maximum: offset 300 of 600 on a track of 200 with a thumb of 50 gives 0.5 * 150 =
// 75.
float ScrollView::thumbOffset(std::int32_t offset, std::int32_t max, std::int32_t track, float length) {
    if (max <= 0) return 0;
    return static_cast<float>(offset) / static_cast<float>(max) * (static_cast<float>(std::abs(track)) - length);
}

float ScrollView::verticalThumbLength() const { return thumbLength(viewportHeight(), contentSize().height); }
float ScrollView::horizontalThumbLength() const { return thumbLength(viewportWidth(), contentSize().width); }
float ScrollView::verticalThumbOffset() const {
    return thumbOffset(scrollOffset_.y, maxScrollY(), viewportHeight(), verticalThumbLength());
}
float ScrollView::horizontalThumbOffset() const {
    return thumbOffset(scrollOffset_.x, maxScrollX(), viewportWidth(), horizontalThumbLength());
}

bool ScrollView::onVerticalThumb(const Point& p) const {
    if (!verticalBarShown()) return false;
    const Rect bar = verticalBar();
    if (!bar.contains(p)) return false;
    const float along = static_cast<float>(p.y - bar.top), offset = verticalThumbOffset();
    // The start counts as the thumb and the end does not, so a press just past the thumb pages
    // instead of dragging.
    return along >= offset && along < offset + verticalThumbLength();
}

bool ScrollView::onHorizontalThumb(const Point& p) const {
    if (!horizontalBarShown()) return false;
    const Rect bar = horizontalBar();
    if (!bar.contains(p)) return false;
    const float along = static_cast<float>(p.x - bar.left), offset = horizontalThumbOffset();
    return along >= offset && along < offset + horizontalThumbLength();
}

// Only corrects the offset; placing the content, notifying and repainting are left to the caller.
void ScrollView::clamp() {
    auto clampAxis = [](std::int32_t& offset, std::int32_t max) {
        if (offset > max)
            offset = max;
        else if (offset < 0)
            offset = 0;
    };
    clampAxis(scrollOffset_.x, maxScrollX());
    clampAxis(scrollOffset_.y, maxScrollY());
}

// The content is not a child, so its origin is set here: its own top left plus the view's origin,
// less the scroll offset. Its descendants derive theirs from it and are updated afterwards. Must
// run after each change of the offset, or the content's absolute origins no longer match what is
// painted.
void ScrollView::placeContent() {
    if (!content_) return;
    content_->absoluteOrigin_ = content_->rect_.topLeft() + absoluteOrigin_ - scrollOffset_;
    content_->updateChildOrigins(std::nullopt);
}

void ScrollView::notify() {
    if (scroll_.hasSlots()) scroll_.emit(scrollOffset_.x, scrollOffset_.y);
}

// Takes the offset from before the caller's change and compares after clamping, so a step past a
// limit that is already reached counts as no move and notifies nobody.
bool ScrollView::scrolledFrom(const Point& before) {
    clamp();
    if (scrollOffset_ == before) return false;
    placeContent();
    notify();
    update();
    return true;
}

void ScrollView::setContent(std::unique_ptr<Widget> content) {
    // The new content is in place before the old one is destroyed, so whatever runs in the old
    // widget's destructor no longer finds it through the view. A null argument just removes the
    // content.
    std::unique_ptr<Widget> previous = std::exchange(content_, std::move(content));
    previous.reset();
    if (content_) {
        content_->setVisible(true);
        content_->setParent(this);
        placeContent();
    }
    clamp();
    update();
}

// A smaller size can pull the offset back, for example from 300 to a new maximum of 100. The
// content is then placed again, but onScroll is not emitted.
void ScrollView::setContentSize(std::optional<Size> size) {
    if (size == explicitContentSize_) return;
    explicitContentSize_ = size;
    const Point before = scrollOffset_;
    clamp();
    if (scrollOffset_ != before) placeContent();
    update();
}

void ScrollView::setScrollOffset(std::int32_t x, std::int32_t y) {
    if (x == scrollOffset_.x && y == scrollOffset_.y) return;
    scrollOffset_ = {x, y};
    // Notified even when clamping brings the offsets back where they were.
    clamp();
    placeContent();
    notify();
    update();
}

void ScrollView::setScrollX(std::int32_t x) { setScrollOffset(x, scrollOffset_.y); }
void ScrollView::setScrollY(std::int32_t y) { setScrollOffset(scrollOffset_.x, y); }

// Each axis moves only if an edge lies outside: with a viewport 200 high at offset 100, a
// rectangle from 350 to 380 scrolls to 380 - 200 = 180. The left and top edges are tested first,
// so they win when a rectangle larger than the viewport sticks out on both sides.
void ScrollView::ensureVisible(const Rect& rect) {
    const Point before = scrollOffset_;
    const std::int32_t vw = std::abs(viewportWidth()), vh = std::abs(viewportHeight());
    if (rect.left < scrollOffset_.x)
        scrollOffset_.x = rect.left;
    else if (scrollOffset_.x + vw < rect.right)
        scrollOffset_.x = rect.right - vw;
    if (rect.top < scrollOffset_.y)
        scrollOffset_.y = rect.top;
    else if (scrollOffset_.y + vh < rect.bottom)
        scrollOffset_.y = rect.bottom - vh;
    scrolledFrom(before);
}

void ScrollView::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (content_) {
        const int saved = canvas.save();
        // The clip is set before the translation, in the view's own coordinates; set afterwards it
        // would move along with the content.
        canvas.clipRect(toCanvasRect(viewport()), false);
        canvas.translate(static_cast<float>(-scrollOffset_.x), static_cast<float>(-scrollOffset_.y));
        // The clip goes from view to content coordinates, and below to the content's own: rows
        // 0..100 at offset 40 become 40..140, and for content whose top is at 10 they become
        // 30..130.
        const Rect shifted = clip.translated(scrollOffset_);
        if (shifted.intersects(content_->rect()))
            content_->render(canvas,
                             shifted.intersected(content_->rect()).translated(Point{} - content_->rect().topLeft()));
        // The bars are drawn after the restore, so neither the scroll offset nor the viewport clip
        // applies to them.
        canvas.restoreToCount(saved);
    }
    if (!style_) return;
    if (verticalBarShown())
        style_->paintVerticalScrollBar(&canvas, verticalBar(), verticalThumbHovered_, dragAxis_ == DragAxis::Vertical,
                                       verticalThumbOffset(), verticalThumbLength());
    if (horizontalBarShown())
        style_->paintHorizontalScrollBar(&canvas, horizontalBar(), horizontalThumbHovered_,
                                         dragAxis_ == DragAxis::Horizontal, horizontalThumbOffset(),
                                         horizontalThumbLength());
}

// A left press on a thumb starts a drag; elsewhere on a bar it scrolls one viewport towards the
// pointer. Presses outside the bars stay unaccepted.
void ScrollView::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (event.button != MouseButton::Left) return;
    const Point p = event.position;
    if (verticalBarShown() && verticalBar().contains(p)) {
        if (onVerticalThumb(p)) {
            dragAxis_ = DragAxis::Vertical;
            dragStartOffset_ = scrollOffset_.y;
            dragStartPosition_ = p.y;
        } else {
            const std::int32_t page = std::abs(viewportHeight());
            // The thumb itself is ruled out by now, so a press that is not before the thumb lies
            // after it.
            const bool above = static_cast<float>(p.y - verticalBar().top) < verticalThumbOffset();
            setScrollY(above ? scrollOffset_.y - page : scrollOffset_.y + page);
        }
        event.accepted = true;
    } else if (horizontalBarShown() && horizontalBar().contains(p)) {
        if (onHorizontalThumb(p)) {
            dragAxis_ = DragAxis::Horizontal;
            dragStartOffset_ = scrollOffset_.x;
            dragStartPosition_ = p.x;
        } else {
            const std::int32_t page = std::abs(viewportWidth());
            const bool before = static_cast<float>(p.x - horizontalBar().left) < horizontalThumbOffset();
            setScrollX(before ? scrollOffset_.x - page : scrollOffset_.x + page);
        }
        event.accepted = true;
    }
}

// The inverse of thumbOffset, measured from the press: with a free track of 150 and a maximum of
// 600, moving the pointer 15 px adds 15 / 150 * 600 = 60. Working from the start and not from the
// last move keeps rounding from adding up and brings the offset back when the pointer returns. The
// result may lie outside the range; setScrollOffset clamps it.
std::optional<std::int32_t> ScrollView::draggedOffset(std::int32_t pointer, std::int32_t track, float thumbLength,
                                                      std::int32_t max) const {
    const float freeTrack = static_cast<float>(std::abs(track)) - thumbLength;
    if (freeTrack <= 0 || max <= 0) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<float>(dragStartOffset_) +
                                     static_cast<float>(pointer - dragStartPosition_) / freeTrack *
                                         static_cast<float>(max));
}

void ScrollView::mouseMoveDefault(MouseMoveEvent& event) {
    const Point p = event.position;
    // A drag comes first and accepts the move even when the thumb cannot travel; the hover states
    // are left as they are until it ends.
    if (dragAxis_ == DragAxis::Vertical) {
        if (auto y = draggedOffset(p.y, viewportHeight(), verticalThumbLength(), maxScrollY())) setScrollY(*y);
        event.accepted = true;
        return;
    }
    if (dragAxis_ == DragAxis::Horizontal) {
        if (auto x = draggedOffset(p.x, viewportWidth(), horizontalThumbLength(), maxScrollX())) setScrollX(*x);
        event.accepted = true;
        return;
    }
    const bool vertical = onVerticalThumb(p), horizontal = onHorizontalThumb(p);
    // Repaints only when a hover state changes, not on every move.
    if (vertical != verticalThumbHovered_ || horizontal != horizontalThumbHovered_) {
        verticalThumbHovered_ = vertical;
        horizontalThumbHovered_ = horizontal;
        update();
    }
}

void ScrollView::mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) {
    if (event.button != MouseButton::Left || dragAxis_ == DragAxis::None) return;
    dragAxis_ = DragAxis::None;
    // The view does not accept focus itself while its content does, so the focus goes to the
    // content.
    if (content_ && content_->acceptsFocus()) content_->setFocused(true);
    update();
    event.accepted = true;
}

void ScrollView::mouseLeaveDefault(MouseLeaveEvent&) {
    // A running drag goes on: the moves of a press keep coming from outside.
    if (!verticalThumbHovered_ && !horizontalThumbHovered_) return;
    verticalThumbHovered_ = horizontalThumbHovered_ = false;
    update();
}

void ScrollView::mouseWheelDefault(MouseWheelEvent& event) {
    const Point before = scrollOffset_;
    // Each product is cut to whole pixels, so a movement of less than one pixel is dropped and not
    // carried over to the next event.
    scrollOffset_.y += static_cast<std::int32_t>(event.dy * wheelStep_);
    scrollOffset_.x += static_cast<std::int32_t>(event.dx * wheelStep_);
    clamp();
    // At a limit the wheel stays unaccepted, so an enclosing view scrolls instead.
    if (scrollOffset_ == before) return;
    event.accepted = true;
    placeContent();
    const Point at = event.position;
    // When the guarded call returns false, the handler leaves without touching the view again.
    if (!invokeGuarded([&] {
            notify();
            // The content moved under the pointer: its hover states follow.
            Widget::dispatchMouseMove(this, at);
        }))
        return;
    update();
}

// The event is accepted only if the offset moved, so a key at a limit stays unaccepted. Home and
// End act on the vertical axis only.
void ScrollView::keyPressDefault(KeyPressEvent& event) {
    const Point before = scrollOffset_;
    const bool pageAllowed = shortcutModifierBits(event.modifiers) == 0;
    switch (event.key) {
    case Key::Left: scrollOffset_.x -= wheelStep_; break;
    case Key::Right: scrollOffset_.x += wheelStep_; break;
    case Key::Up: scrollOffset_.y -= wheelStep_; break;
    case Key::Down: scrollOffset_.y += wheelStep_; break;
    case Key::Home: scrollOffset_.y = 0; break;
    case Key::End: scrollOffset_.y = maxScrollY(); break;
    // Lock states (Caps Lock, Num Lock) never block paging; a held modifier does.
    case Key::PageUp:
        if (!pageAllowed) return;
        scrollOffset_.y -= std::abs(viewportHeight());
        break;
    case Key::PageDown:
        if (!pageAllowed) return;
        scrollOffset_.y += std::abs(viewportHeight());
        break;
    default: return;
    }
    if (scrolledFrom(before)) event.accepted = true;
}

// Only one of the two takes the focus: the view steps back when its content accepts it.
bool ScrollView::acceptsFocus() const { return !(content_ && content_->acceptsFocus()); }

// With nothing to scroll by a bar, the view is no focus stop.
bool ScrollView::isFocusable() const { return acceptsFocus() && (verticalBarShown() || horizontalBarShown()); }

void ScrollView::collectFocusable(std::vector<Widget*>& list) const {
    // The base walk does not reach the content, so it is added here, ahead of its own descendants.
    Widget::collectFocusable(list);
    if (!content_ || !content_->isVisible()) return;
    if (content_->acceptsFocus()) list.push_back(content_.get());
    content_->collectFocusable(list);
}

void ScrollView::updateChildOrigins(std::optional<Window*> window) {
    Widget::updateChildOrigins(window);
    if (!content_) return;
    content_->updateOrigin(window);
    // Runs last, so the scroll offset is part of the final origin.
    placeContent();
}

void ScrollView::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->scrollViewStyle();
}

// The bars are tested before the content. The corner between two shown bars belongs to neither bar
// nor to the viewport, so it gives no child either.
Widget* ScrollView::childAt(const Point& p) const {
    if (!content_) return nullptr;
    if (verticalBarShown() && verticalBar().contains(p)) return nullptr;
    if (horizontalBarShown() && horizontalBar().contains(p)) return nullptr;
    return viewport().contains(p) ? content_.get() : nullptr;
}

// Undoes the placement: a point at y 30 with offset 100 and content whose top is at 10 becomes 30
// + 100 - 10 = 120 in the content.
Point ScrollView::mapToChild(const Point& p, const Widget* child) const {
    return {p.x + scrollOffset_.x - child->rect().left, p.y + scrollOffset_.y - child->rect().top};
}

}  // namespace vistral::ui
