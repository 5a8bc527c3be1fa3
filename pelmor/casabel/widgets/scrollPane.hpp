#pragma once

#include <cstdint>
#include <memory>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class ScrollView;
}

namespace pelmor::casabel {

// A vertically scrolling area around one content widget. The content is laid out at the pane's
// width (less room for the scroll bar while it is taller than the pane) and at least as high as
// the minimum content height, so it never scrolls sideways.
class ScrollPane : public vistral::ui::Widget {
public:
    ScrollPane(std::unique_ptr<vistral::ui::Widget> content, int minContentHeight);
    ~ScrollPane() override;

    void relayout() override;

    // Lays the pane out again at once, even when the value is unchanged.
    void setMinContentHeight(int height);

private:
    vistral::ui::ScrollView* scrollView_ = nullptr;
    vistral::ui::Widget* content_ = nullptr;
    std::int32_t minContentHeight_;
};

}  // namespace pelmor::casabel
