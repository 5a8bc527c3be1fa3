#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/image/params.hpp"

// Records that the parameters panel shares with the builders of its controls. UI thread only.
namespace pelmor::casabel::detail {

// How the panel switches one control when the enabling condition of its parameter changes.
struct EnableSetter {
    std::string param;
    std::function<void(bool)> setEnabled;
};

// Counts the fields of one panel that show invalid input and tells the panel's owner whether any do.
struct ValidityTracker {
    std::int64_t invalidCount = 0;
    std::function<void(bool)> onValidity;  // may be empty
};

// The one rule every judged field follows after a check: only a flip of the field's own flag changes
// the count, and only then is the owner told whether some field of the panel is still invalid.
void updateValidity(bool& fieldInvalid, ValidityTracker& tracker, bool invalid);

// The group's first unit selector, or null.
const pelmor::image::ParamMeta* findUnitParam(const ParamGroup& group);

}  // namespace pelmor::casabel::detail
