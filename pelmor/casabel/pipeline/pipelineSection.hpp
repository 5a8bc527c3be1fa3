#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/data/pipelineStep.hpp"
#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/image/action.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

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

    // The actions of the enabled steps in pipeline order, or "{action}: {engine message}" of the
    // first enabled step that cannot be made.
    std::expected<ActionList, std::string> buildActions() const;
    bool allEnabledStepsValid() const;

    // The pipeline's content changed.
    vistral::ui::Signal<>& changed() { return changed_; }
    // The section's preferred height was computed again.
    vistral::ui::Signal<>& heightChanged() { return heightChanged_; }

private:
    void moveStep(std::size_t from, std::size_t to);
    // Recreates the widgets that show the steps; ends with heightChanged.
    void rebuildStepCards();

    std::vector<PipelineStep> steps_;
    vistral::ui::Signal<> changed_;
    vistral::ui::Signal<> heightChanged_;
};

}  // namespace pelmor::casabel
