#include "pelmor/casabel/pipeline/pipelineSection.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "pelmor/casabel/pipeline/moveItem.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::casabel {

using pelmor::image::ActionMeta;
using pelmor::image::ParamMap;

namespace {

// One value per parameter of the action: the stored one where there is one, as it is (validation
// judges its type later), else the default. try_emplace keeps the first of a repeated name.
ParamMap valuesFor(const ActionMeta& action, const ParamMap* stored) {
    ParamMap values;
    values.reserve(action.params.size());
    for (const auto& param : action.params) {
        const pelmor::image::ParamValue* value = &param.defaultValue;
        if (stored != nullptr) {
            if (const auto entry = stored->find(param.name); entry != stored->end()) {
                value = &entry->second;
            }
        }
        values.try_emplace(param.name, *value);
    }
    return values;
}

}  // namespace

PipelineSection::PipelineSection() {
    rebuildStepCards();
}

PipelineSection::~PipelineSection() = default;

void PipelineSection::appendStep(const ActionMeta& action) {
    steps_.push_back(PipelineStep{action, valuesFor(action, nullptr), true});
    rebuildStepCards();
    changed_.emit();
}

void PipelineSection::removeStep(std::size_t index) {
    if (index >= steps_.size()) {
        return;
    }
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuildStepCards();
    changed_.emit();
}

void PipelineSection::clear() {
    if (steps_.empty()) {
        return;
    }
    steps_.clear();
    rebuildStepCards();
    changed_.emit();
}

void PipelineSection::moveStep(std::size_t from, std::size_t to) {
    detail::moveItem(steps_, from, to);
}

void PipelineSection::setSteps(const std::vector<PresetStep>& presetSteps) {
    const std::vector<ActionMeta> catalogue = pelmor::image::listActions();
    std::vector<PipelineStep> steps;
    steps.reserve(presetSteps.size());
    for (const PresetStep& presetStep : presetSteps) {
        const auto action = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&](const ActionMeta& meta) { return meta.name == presetStep.action; });
        if (action == catalogue.end()) {
            continue;
        }
        steps.push_back(PipelineStep{*action, valuesFor(*action, &presetStep.values), presetStep.enabled});
    }
    steps_ = std::move(steps);
    rebuildStepCards();
    changed_.emit();
}

std::expected<PipelineSection::ActionList, std::string> PipelineSection::buildActions() const {
    ActionList actions;
    for (const PipelineStep& step : steps_) {
        if (!step.enabled) {
            continue;
        }
        auto action = pelmor::image::createAction(step.meta.name, step.values);
        if (!action) {
            return std::unexpected(fmt::format("{}: {}", step.meta.name, action.error().message()));
        }
        actions.push_back(std::move(*action));
    }
    return actions;
}

bool PipelineSection::allEnabledStepsValid() const {
    // A card that shows an invalid field will block as well, once the cards exist.
    for (const PipelineStep& step : steps_) {
        if (step.enabled && pelmor::image::validateParams(step.meta, step.values)) {
            return false;
        }
    }
    return true;
}

void PipelineSection::rebuildStepCards() {
    // The step cards and their layout come with the card widgets; the height the main window
    // follows is announced after every rebuild all the same.
    heightChanged_.emit();
}

}  // namespace pelmor::casabel
