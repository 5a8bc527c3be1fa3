#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/pipelineStep.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::casabel {

struct PresetStep {
    std::string action;  // the action's registry key
    pelmor::image::ParamMap values;
    bool enabled = true;
};

struct Preset {
    boost::uuids::uuid id{};
    std::string name;
    std::vector<PresetStep> steps;
    std::chrono::system_clock::time_point lastUsed{};
};

// The saved pipelines and their JSON document. UI thread only.
class Presets {
public:
    // Tolerant: unreadable content gives an empty list, bad presets and steps are dropped.
    static Presets fromJson(const std::string& text);
    std::string toJson() const;

    boost::uuids::uuid add(std::string name, std::vector<PresetStep> steps);
    std::optional<boost::uuids::uuid> duplicate(const boost::uuids::uuid& id);
    Preset* find(const boost::uuids::uuid& id);
    void rename(const boost::uuids::uuid& id, std::string name);
    void markUsed(const boost::uuids::uuid& id);
    void replaceSteps(const boost::uuids::uuid& id, std::vector<PresetStep> steps);
    // Erases every preset with the identifier; an unknown one changes nothing.
    void remove(const boost::uuids::uuid& id);

    std::vector<Preset> items;
};

// "just now", "5m ago", "3h ago", "2d ago", "1w ago".
std::string formatRelativeAge(std::chrono::system_clock::time_point then,
                              std::chrono::system_clock::time_point now);

std::vector<PresetStep> toPresetSteps(const std::vector<PipelineStep>& steps);

}  // namespace pelmor::casabel
