/*
 * Hands the content to a scroll view, keeps plain pointers to both, and sizes them together in
 * relayout, which runs at construction and whenever the minimum height is set.
 */
#include "pelmor/casabel/widgets/scrollPane.hpp"

#include <algorithm>

#include "vistral/ui/controls/scrollView.hpp"

namespace pelmor::casabel {

namespace ui = vistral::ui;

namespace {
// More than the theme's scroll-bar thickness (8), so a vertical bar never forces a horizontal one.
constexpr int kScrollBarRoom = 10;
}  // namespace

// content_ takes the raw pointer here, before the body moves the owner into the view.
ScrollPane::ScrollPane(std::unique_ptr<ui::Widget> content, int minContentHeight)
    : Widget(ui::Rect()), content_(content.get()), minContentHeight_(minContentHeight) {
    auto view = std::make_unique<ui::ScrollView>(ui::Rect());
    view->setContent(std::move(content));
    scrollView_ = addChild(std::move(view));
    relayout();
    markFocusChainDirty();
}

ScrollPane::~ScrollPane() = default;

void ScrollPane::relayout() {
    if (!scrollView_) return;
    const int w = width(), h = height();
    scrollView_->setGeometry(ui::Rect(0, 0, w, h));
    if (!content_) return;
    const int contentHeight = std::max(h, minContentHeight_);
    // In a pane of 300 × 200, a minimum of 500 gives content of 290 × 500; a minimum of 150 gives
    // 300 × 200 and nothing to scroll.
    const int contentWidth = contentHeight > h ? std::max(w - kScrollBarRoom, 0) : w;
    content_->setGeometry(ui::Rect(0, 0, contentWidth, contentHeight));
    scrollView_->setContentSize(ui::Size(contentWidth, contentHeight));
}

void ScrollPane::setMinContentHeight(int height) {
    minContentHeight_ = height;
    relayout();
}

}  // namespace pelmor::casabel
