#pragma once

#include <string>

#include "pelmor/image/params.hpp"

namespace pelmor::casabel {

// The one-line summary of a step's values that its card shows, e.g. "Fit, 800 x 600 px, prevent
// upscale": one part per group, numbers joined by " x " with the group's unit; false switches and
// values that are missing say nothing.
std::string paramSummary(const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& values);

}  // namespace pelmor::casabel
