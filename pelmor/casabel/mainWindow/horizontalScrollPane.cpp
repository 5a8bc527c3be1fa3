#include "pelmor/casabel/mainWindow/horizontalScrollPane.hpp"

#include <algorithm>

#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/event.hpp"

namespace pelmor::casabel {

HorizontalScrollPane::HorizontalScrollPane(std::unique_ptr<vistral::ui::Widget> content, std::int32_t contentWidth)
    : Widget(vistral::ui::Rect()), content_(content.get()), contentWidth_(contentWidth) {
    auto view = std::make_unique<vistral::ui::ScrollView>();
    view->setContent(std::move(content));
    scrollView_ = addChild(std::move(view));
    // A plain wheel moves the strip sideways; at either end, or with nothing to scroll, the view
    // leaves it unaccepted and the window's pane takes it.
    scrollView_->mouseWheeled().connect([](vistral::ui::MouseWheelEvent& event) {
        if (event.dx == 0) event.dx = event.dy;
        event.dy = 0;
    });
}

HorizontalScrollPane::~HorizontalScrollPane() = default;

void HorizontalScrollPane::relayout() {
    // Also called while the constructor adds the scroll view.
    if (isLayoutSuspended() || !scrollView_) {
        Widget::relayout();
        return;
    }
    const std::int32_t w = width();
    const std::int32_t h = height();
    const std::int32_t contentW = std::max(w, contentWidth_);
    scrollView_->setGeometry(vistral::ui::Rect(0, 0, w, h));
    if (content_) {
        content_->setGeometry(vistral::ui::Rect(0, 0, contentW, h));
    }
    scrollView_->setContentSize(vistral::ui::Size{contentW, h});
    // The horizontal bar takes its height off the viewport; the content is scrolled no higher than
    // what is left, so it can never move up.
    scrollView_->setContentSize(vistral::ui::Size{contentW, std::clamp(scrollView_->viewport().height(), 0, h)});
}

void HorizontalScrollPane::setContentWidth(std::int32_t width) {
    contentWidth_ = width;
    relayout();
}

}  // namespace pelmor::casabel
