#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/casabel/data/pipelineStep.hpp"
#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/image/action.hpp"
#include "pelmor/image/params.hpp"
#include "trellin/async/lifetime.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class PushButton;
}

namespace pelmor::casabel {

class AddStepsPopup;
class StepCard;

// The main window's pipeline editor: owns the ordered list of steps being edited and turns the
// enabled ones into image actions when a run starts. UI thread only.
class PipelineSection : public vistral::ui::Widget {
public:
    using ActionList = std::vector<std::unique_ptr<pelmor::image::Action>>;

    PipelineSection();
    ~PipelineSection() override;

    const std::vector<PipelineStep>& steps() const { return steps_; }

    // A new enabled step for the action, every parameter at its default.
    void appendStep(const pelmor::image::ActionMeta& action);
    // Only called with the index of an existing step.
    void removeStep(std::size_t index);
    void clear();
    // Replaces the whole pipeline by a preset's steps; actions that are not registered are left out.
    void setSteps(const std::vector<PresetStep>& presetSteps);

    // What the actions of a run are made from: each enabled step in pipeline order, with the fault
    // of its card's first field whose text is invalid.
    struct PlannedStep {
        std::string action;
        pelmor::image::ParamMap values;
        std::optional<std::string> fault;
    };
    using ActionPlan = std::vector<PlannedStep>;
    ActionPlan actionPlan() const;
    // The actions of the plan, or "{action}: {message}" of the first step that cannot be made: the
    // engine's message, else its field's fault. Making them reads the files that steps name, so a
    // run makes them off the UI thread; any thread may call this.
    static std::expected<ActionList, std::string> buildActions(const ActionPlan& plan);
    std::expected<ActionList, std::string> buildActions() const { return buildActions(actionPlan()); }
    bool allEnabledStepsValid() const;

    // Opens a fresh catalogue popup centred in the window, or closes and drops the open one.
    void toggleAddStepsPopup();
    // Re-applies the looks that depend on the colour mode; an open popup is left as it is.
    void restyle();

    // The card of a step, or the number of cards when it is not one of them.
    std::size_t indexOfCard(const StepCard* card) const;
    const std::vector<StepCard*>& cards() const { return cards_; }
    vistral::ui::Widget* cardContainer() const;
    vistral::ui::PushButton* addButton() const { return addButton_; }
    AddStepsPopup* addStepsPopup() const { return addStepsPopup_.get(); }
    std::optional<std::size_t> dragTarget() const { return dragTarget_; }

    // The pipeline's content changed.
    vistral::ui::Signal<>& changed() { return changed_; }
    // The section's preferred height was computed again.
    vistral::ui::Signal<>& heightChanged() { return heightChanged_; }

private:
    class StepsContainer;

    void build();
    std::unique_ptr<vistral::ui::Widget> buildAddStepsButton();
    void refreshAddButtonIcon();
    void moveStep(std::size_t from, std::size_t to);
    // Recreates every card from the steps; ends with heightChanged.
    void rebuildStepCards();
    void updateHeights();
    void beginDrag(StepCard* card, vistral::ui::Point p);
    void dragMove(vistral::ui::Point p);
    void endDrag();
    // Runs the change later on the UI loop, where no card's signal is running any more; dropped when
    // the cards were rebuilt or the section destroyed meanwhile.
    void afterCardSignal(std::function<void()> change);

    std::vector<PipelineStep> steps_;
    StepsContainer* container_ = nullptr;
    std::vector<StepCard*> cards_;
    vistral::ui::PushButton* addButton_ = nullptr;
    std::unique_ptr<AddStepsPopup> addStepsPopup_;
    std::optional<std::size_t> dragFrom_;
    std::optional<std::size_t> dragTarget_;
    std::vector<vistral::ui::Rect> dragRects_;
    std::int32_t dragStartY_ = 0;
    // Renewed by every rebuild, so that a deferred change made for one set of cards never meets another.
    trellin::Lifetime cardsAlive_;
    vistral::ui::Signal<> changed_;
    vistral::ui::Signal<> heightChanged_;
};

}  // namespace pelmor::casabel
