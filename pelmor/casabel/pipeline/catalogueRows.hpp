#pragma once

#include <functional>
#include <string>

#include "pelmor/image/action.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/widget.hpp"

// The two item widgets of the add-steps popup's list; only the popup creates them.
namespace pelmor::casabel::detail {

// One clickable action of the catalogue: icon badge, title, description, an "IN USE" pill and a
// plus sign. It acts on the left press; the release is not handled.
class ActionRow : public vistral::ui::Widget {
public:
    ActionRow(const pelmor::image::ActionMeta& action, bool inUse, std::function<void()> onClick);
    ~ActionRow() override;

    vistral::ui::Size sizeHint() const override { return {0, 52}; }
    vistral::ui::Size minimumSize() const override { return {0, 52}; }
    vistral::ui::Size maximumSize() const override { return {10000, 52}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
    void mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) override;
    void mouseEnterDefault(vistral::ui::MouseEnterEvent& event) override;
    void mouseLeaveDefault(vistral::ui::MouseLeaveEvent& event) override;

    void setInUse(bool inUse);
    bool inUse() const { return inUse_; }
    bool hovered() const { return hovered_; }
    const std::string& title() const { return title_; }

private:
    std::string title_;
    std::string description_;
    bool inUse_;
    bool hovered_ = false;
    std::function<void()> onClick_;
    vistral::ui::Image icon_;
    vistral::ui::Image plusIcon_;
};

// The upper-case caption above a category's rows.
class GroupHeaderLabel : public vistral::ui::Widget {
public:
    explicit GroupHeaderLabel(std::string caption);
    ~GroupHeaderLabel() override;

    vistral::ui::Size sizeHint() const override { return {0, 28}; }
    vistral::ui::Size minimumSize() const override { return {0, 28}; }
    vistral::ui::Size maximumSize() const override { return {10000, 28}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace pelmor::casabel::detail
