#pragma once

#include <vector>

#include "pelmor/image/params.hpp"

namespace pelmor::casabel::detail {

// Parameters shown together in one block of the parameters panel, in display order. The pointers
// go into the parameter list of the action's metadata, which outlives the group.
using ParamGroup = std::vector<const pelmor::image::ParamMeta*>;

}  // namespace pelmor::casabel::detail
