#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/pipelineStep.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::casabel {

// A part of a stored document that this program does not read, kept as its JSON text so that it
// is written back unchanged.
struct KeptJson {
    std::string name;          // a member's key read as text; empty for an array element
    std::string text;          // the member (key, colon and value) or the element as written
    std::size_t position = 0;  // for an element: how many read elements came before it
    bool repeated = false;     // a member whose key came earlier in its object, where it was read
};

struct PresetStep {
    std::string action;  // the action's registry key
    pelmor::image::ParamMap values;
    bool enabled = true;
    // Members of the stored step that are not read ("enabled" that is no boolean, say), and values
    // no parameter can hold (a number beyond 32 bits, an array, null).
    std::vector<KeptJson> keptMembers{};
    std::vector<KeptJson> keptValues{};
};

struct Preset {
    boost::uuids::uuid id{};
    std::string name;
    std::vector<PresetStep> steps;
    std::chrono::system_clock::time_point lastUsed{};
    // Members that are not read, and stored steps that cannot be read, at their places.
    std::vector<KeptJson> keptMembers{};
    std::vector<KeptJson> keptSteps{};
};

// The saved pipelines and their JSON document. UI thread only.
class Presets {
public:
    // Tolerant: unreadable content gives an empty list. Entries, steps, members and values that
    // cannot be read are kept as they stand and written back unchanged by toJson.
    static Presets fromJson(const std::string& text);
    std::string toJson() const;

    // The list to store over `stored`, which another instance may have written since this one
    // was read: this list's presets (or their absence) for the identifiers it touched, the stored
    // ones for all others, and the stored document's unreadable entries.
    Presets mergedOnto(const Presets& stored) const;

    boost::uuids::uuid add(std::string name, std::vector<PresetStep> steps);
    std::optional<boost::uuids::uuid> duplicate(const boost::uuids::uuid& id);
    Preset* find(const boost::uuids::uuid& id);
    void rename(const boost::uuids::uuid& id, std::string name);
    void markUsed(const boost::uuids::uuid& id);
    void replaceSteps(const boost::uuids::uuid& id, std::vector<PresetStep> steps);
    // Erases every preset with the identifier; an unknown one changes nothing.
    void remove(const boost::uuids::uuid& id);

    std::vector<Preset> items;
    // Entries of the stored document that are not presets this program can read.
    std::vector<KeptJson> keptEntries;
    // Identifiers added, changed or removed through the operations above since the list was read.
    std::set<boost::uuids::uuid> touched;
};

// "just now", "5m ago", "3h ago", "2d ago", "1w ago".
std::string formatRelativeAge(std::chrono::system_clock::time_point then,
                              std::chrono::system_clock::time_point now);

std::vector<PresetStep> toPresetSteps(const std::vector<PipelineStep>& steps);

}  // namespace pelmor::casabel
