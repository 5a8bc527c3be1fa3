#include "pelmor/casabel/pipeline/paramControlRecords.hpp"

namespace pelmor::casabel::detail {

void updateValidity(bool& fieldInvalid, ValidityTracker& tracker, bool invalid) {
    if (fieldInvalid == invalid) {
        return;
    }
    fieldInvalid = invalid;
    tracker.invalidCount += invalid ? 1 : -1;
    if (tracker.onValidity) {
        tracker.onValidity(tracker.invalidCount != 0);
    }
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
