#pragma once

#include <string>
#include <vector>

#include "pelmor/image/params.hpp"

namespace pelmor::casabel {

// The one-line summary of a step's values that its card shows, e.g. "Fit, 800 x 600 px, prevent
// upscale": one part per group, numbers joined by " x " with the group's unit; false switches and
// values that are missing say nothing.
std::string paramSummary(const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& values);

// The summary's parts, one per group, before they are joined by ", ": a card that shortens the
// summary ends it at a whole part, even when a typed text holds a comma of its own.
std::vector<std::string> paramSummaryParts(const pelmor::image::ActionMeta& meta,
                                           const pelmor::image::ParamMap& values);

}  // namespace pelmor::casabel
