#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/casabel/data/pipelineStep.hpp"
#include "pelmor/casabel/widgets/fittedLabel.hpp"
#include "pelmor/image/action.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class CheckBox;
class FlexLayout;
class Label;
class PushButton;
class TextField;
}  // namespace vistral::ui

namespace pelmor::casabel {

class ActionParamsPanel;
class Divider;

namespace detail {
class ActionIconBadge;
class GripHandle;
}

// One pipeline step in the pipeline section: a header row (drag grip, icon badge, title and value
// summary, enable toggle, expand chevron, "Remove") over the step's parameters panel, which opens
// below it. The title and summary fill the width the controls leave and end with "…" where they
// do not fit it. The card edits its own copy of the values and reports every change through its
// signals; it never touches the section's step list.
class StepCard : public vistral::ui::Widget {
public:
    static constexpr std::int32_t kHeaderHeight = 56;

    explicit StepCard(const PipelineStep& step);
    ~StepCard() override;

    vistral::ui::Size sizeHint() const override { return {0, preferredHeight()}; }
    vistral::ui::Size minimumSize() const override { return {0, preferredHeight()}; }
    vistral::ui::Size maximumSize() const override { return {10000, preferredHeight()}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    // Re-applies styles and icon colours after a colour-mode change.
    void restyle();
    // 56 collapsed; the header, a divider and the panel's preferred height expanded.
    std::int32_t preferredHeight() const;
    void setDragging(bool dragging);
    bool isDragging() const { return dragging_; }
    bool hasInvalidField() const { return invalidField_; }
    // The panel's first invalid field and what is wrong with it; none without one.
    std::optional<std::string> invalidFieldFault() const;
    bool isExpanded() const { return expanded_; }
    bool isEnabled() const { return enabled_; }

    const pelmor::image::ActionMeta& meta() const { return meta_; }
    const pelmor::image::ParamMap& values() const { return values_; }

    vistral::ui::Label* titleLabel() const { return title_; }
    vistral::ui::Label* summaryLabel() const { return summary_; }
    vistral::ui::CheckBox* enableToggle() const { return toggle_; }
    vistral::ui::PushButton* chevron() const { return chevron_; }
    vistral::ui::PushButton* removeButton() const { return removeButton_; }
    ActionParamsPanel* panel() const { return panel_; }
    const std::vector<vistral::ui::TextField*>& paramFields() const { return paramFields_; }

    vistral::ui::Signal<bool>& enabledChanged() { return enabledChanged_; }
    vistral::ui::Signal<pelmor::image::ParamMap>& valuesChanged() { return valuesChanged_; }
    vistral::ui::Signal<>& removeRequested() { return removeRequested_; }
    vistral::ui::Signal<>& validityChanged() { return validityChanged_; }
    vistral::ui::Signal<bool>& expandedChanged() { return expandedChanged_; }
    // Pointer positions in window coordinates.
    vistral::ui::Signal<vistral::ui::Point>& dragStarted() { return dragStarted_; }
    vistral::ui::Signal<vistral::ui::Point>& dragMoved() { return dragMoved_; }
    vistral::ui::Signal<>& dragEnded() { return dragEnded_; }

private:
    void build(const PipelineStep& step);
    // The row of grip, badge, texts, toggle, chevron and "Remove".
    std::unique_ptr<vistral::ui::Widget> buildHeader();
    // The title over the value summary.
    std::unique_ptr<vistral::ui::Widget> buildTexts();
    // The divider and the parameters panel below the header.
    void addPanel(vistral::ui::FlexLayout& root);
    void toggleExpanded();
    void refreshEnabledLook();
    void refreshChevronIcon();
    void updateSummary();

    pelmor::image::ActionMeta meta_;
    pelmor::image::ParamMap values_;
    bool expanded_ = false;
    bool enabled_ = true;
    bool dragging_ = false;
    bool invalidField_ = false;
    detail::ActionIconBadge* badge_ = nullptr;
    // Restyling draws its icon again in the palette then current.
    detail::GripHandle* grip_ = nullptr;
    FittedLabel* title_ = nullptr;
    FittedLabel* summary_ = nullptr;
    vistral::ui::CheckBox* toggle_ = nullptr;
    vistral::ui::PushButton* chevron_ = nullptr;
    vistral::ui::PushButton* removeButton_ = nullptr;
    ActionParamsPanel* panel_ = nullptr;
    Divider* divider_ = nullptr;
    std::vector<vistral::ui::TextField*> paramFields_;
    std::vector<vistral::ui::PushButton*> paramButtons_;
    vistral::ui::Signal<bool> enabledChanged_;
    vistral::ui::Signal<pelmor::image::ParamMap> valuesChanged_;
    vistral::ui::Signal<> removeRequested_;
    vistral::ui::Signal<> validityChanged_;
    vistral::ui::Signal<bool> expandedChanged_;
    vistral::ui::Signal<vistral::ui::Point> dragStarted_;
    vistral::ui::Signal<vistral::ui::Point> dragMoved_;
    vistral::ui::Signal<> dragEnded_;
};

}  // namespace pelmor::casabel
