#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/image/params.hpp"

namespace vistral::ui {
class PushButton;
class TextField;
}  // namespace vistral::ui

// Records that the parameters panel shares with the builders of its controls. UI thread only.
namespace pelmor::casabel::detail {

// Told every value the user commits: the parameter's name and its new value.
using ParamChange = std::function<void(std::string_view, pelmor::image::ParamValue)>;
using TextFieldList = std::vector<vistral::ui::TextField*>;
using ButtonList = std::vector<vistral::ui::PushButton*>;

// How the panel switches one control when the enabling condition of its parameter changes.
struct EnableSetter {
    std::string param;
    std::function<void(bool)> setEnabled;
};

using SetterList = std::vector<EnableSetter>;

// A field that judges its input, with the flag that is true while it is counted as invalid, and
// what is wrong with its current text, for the step's refusal to run while the flag is set.
struct JudgedField {
    vistral::ui::TextField* field = nullptr;
    std::shared_ptr<bool> invalid;
    std::function<std::string()> fault;
};

// Counts the fields of one panel that show invalid input and tells the panel's owner whether any do.
struct ValidityTracker {
    std::int64_t invalidCount = 0;
    std::function<void(bool)> onValidity;  // may be empty
    // Every judged field of the panel, so that the panel can show their state again after the
    // theme's look replaced their styles. The panel's widgets own the fields.
    std::vector<JudgedField> judgedFields;
    // Give the panel's own labels and toggles their looks again in the palette now current: the
    // theme's change resets them to the toolkit's defaults. The panel's widgets own what they name.
    std::vector<std::function<void()>> restylers;
};

// The one rule every judged field follows after a check: only a flip of the field's own flag changes
// the count, and only then is the owner told whether some field of the panel is still invalid.
void updateValidity(bool& fieldInvalid, ValidityTracker& tracker, bool invalid);

// The fault of the first field, in panel order, that is counted as invalid; none when all are valid.
std::optional<std::string> firstFieldFault(const ValidityTracker& tracker);

// The group's first unit selector, or null.
const pelmor::image::ParamMeta* findUnitParam(const ParamGroup& group);

}  // namespace pelmor::casabel::detail
