/*
 * Keeps a panel's count of invalid fields in step with each field's own flag, and searches the
 * tracker's fields and a group's members in their stored order.
 */
#include "pelmor/casabel/pipeline/paramControlRecords.hpp"

namespace pelmor::casabel::detail {

void updateValidity(bool& fieldInvalid, ValidityTracker& tracker, bool invalid) {
    if (fieldInvalid == invalid) {
        return;
    }
    fieldInvalid = invalid;
    tracker.invalidCount += invalid ? 1 : -1;
    // With two invalid fields, mending one takes the count to 1 and reports true; mending the
    // other reports false.
    if (tracker.onValidity) {
        tracker.onValidity(tracker.invalidCount != 0);
    }
}

std::optional<std::string> firstFieldFault(const ValidityTracker& tracker) {
    for (const JudgedField& judged : tracker.judgedFields) {
        if (*judged.invalid) {
            return judged.fault ? judged.fault() : std::string{"invalid input"};
        }
    }
    return std::nullopt;
}

const pelmor::image::ParamMeta* findUnitParam(const ParamGroup& group) {
    for (const pelmor::image::ParamMeta* member : group) {
        if (member->unitSelector) {
            return member;
        }
    }
    return nullptr;
}

}  // namespace pelmor::casabel::detail
