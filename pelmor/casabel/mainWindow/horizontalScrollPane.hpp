#pragma once

#include <cstdint>
#include <memory>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class ScrollView;
}

namespace pelmor::casabel {

// Scrolls one content widget sideways only: the content is as high as the pane and at least
// contentWidth wide, so a vertical scroll bar never appears.
class HorizontalScrollPane : public vistral::ui::Widget {
public:
    HorizontalScrollPane(std::unique_ptr<vistral::ui::Widget> content, std::int32_t contentWidth);
    ~HorizontalScrollPane() override;
    void relayout() override;

    void setContentWidth(std::int32_t width);
    std::int32_t contentWidth() const { return contentWidth_; }
    vistral::ui::ScrollView* scrollView() const { return scrollView_; }
    vistral::ui::Widget* content() const { return content_; }

private:
    vistral::ui::ScrollView* scrollView_ = nullptr;
    vistral::ui::Widget* content_ = nullptr;
    std::int32_t contentWidth_ = 0;
};

}  // namespace pelmor::casabel
