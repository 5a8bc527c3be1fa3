#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class ScrollViewStyle;

// Shows one owned content widget through a viewport and moves it by a scroll offset, with scroll
// bars where the content is larger than the view. The content is not one of the children: the
// scroll view places, paints, hit-tests and focuses it itself, and applies the offset only there,
// so the content's own rectangle never moves. Layout and theme walks do not reach it.
class ScrollView : public Control {
public:
    enum class DragAxis : std::int32_t { None = 0, Vertical = 1, Horizontal = 2 };

    ScrollView();
    explicit ScrollView(const Rect& rect);
    ScrollView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~ScrollView() override;

    bool acceptsFocus() const override;
    bool isFocusable() const override;
    void collectFocusable(std::vector<Widget*>& list) const override;
    void updateChildOrigins(std::optional<Window*> window) override;
    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseButtonReleaseDefault(MouseButtonReleaseEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;
    void mouseWheelDefault(MouseWheelEvent& event) override;
    void keyPressDefault(KeyPressEvent& event) override;
    Widget* childAt(const Point& position) const override;
    Point mapToChild(const Point& position, const Widget* child) const override;

    void setContent(std::unique_ptr<Widget> content);
    Widget* content() const { return content_.get(); }
    // The scrollable size; without one the content's right and bottom edges count.
    void setContentSize(std::optional<Size> size);
    Size contentSize() const;
    void setScrollOffset(std::int32_t x, std::int32_t y);
    void setScrollX(std::int32_t x);
    void setScrollY(std::int32_t y);
    // Scrolls the least distance that shows the rectangle, given in content coordinates.
    void ensureVisible(const Rect& rect);
    Point scrollOffset() const { return scrollOffset_; }
    std::int32_t wheelStep() const { return wheelStep_; }
    // Pixels per wheel notch and per arrow key.
    void setWheelStep(std::int32_t step) { wheelStep_ = step; }
    Signal<int, int>& onScroll() { return scroll_; }

    const std::shared_ptr<ScrollViewStyle>& style() const { return style_; }
    DragAxis dragAxis() const { return dragAxis_; }
    bool isVerticalThumbHovered() const { return verticalThumbHovered_; }
    bool isHorizontalThumbHovered() const { return horizontalThumbHovered_; }

    // Derived from the current state on every call.
    bool verticalBarShown() const;
    bool horizontalBarShown() const;
    Rect viewport() const;
    Rect verticalBar() const;
    Rect horizontalBar() const;
    std::int32_t maxScrollX() const;
    std::int32_t maxScrollY() const;
    float verticalThumbLength() const;
    float horizontalThumbLength() const;
    float verticalThumbOffset() const;
    float horizontalThumbOffset() const;

private:
    std::int32_t thickness() const;
    float minThumbLength() const;
    float thumbLength(std::int32_t track, std::int32_t content) const;
    static float thumbOffset(std::int32_t offset, std::int32_t max, std::int32_t track, float length);
    // The offset a thumb drag has reached at the pointer; none when the thumb cannot move.
    std::optional<std::int32_t> draggedOffset(std::int32_t pointer, std::int32_t track, float thumbLength,
                                              std::int32_t max) const;
    bool onVerticalThumb(const Point& p) const;
    bool onHorizontalThumb(const Point& p) const;
    std::int32_t viewportWidth() const;
    std::int32_t viewportHeight() const;
    void clamp();
    void placeContent();
    void notify();
    // Clamps; when an axis moved, places the content, notifies and repaints. False when nothing moved.
    bool scrolledFrom(const Point& before);

    std::unique_ptr<Widget> content_;
    Point scrollOffset_;
    std::optional<Size> explicitContentSize_;
    std::int32_t wheelStep_ = 40;
    Signal<int, int> scroll_;
    DragAxis dragAxis_ = DragAxis::None;
    std::int32_t dragStartOffset_ = 0;
    std::int32_t dragStartPosition_ = 0;
    bool verticalThumbHovered_ = false;
    bool horizontalThumbHovered_ = false;
    std::shared_ptr<ScrollViewStyle> style_;
};

}  // namespace vistral::ui
