#pragma once

#include <string>
#include <vector>

#include "pelmor/image/params.hpp"

namespace pelmor::casabel::detail {

// Parameters shown together in one block of the parameters panel, in display order. The pointers
// go into the parameter list of the action's metadata, which outlives the group.
using ParamGroup = std::vector<const pelmor::image::ParamMeta*>;

// Groups follow the order of their first member; a parameter without a group is a group of its own.
// Members of one named group need not be adjacent in the list.
std::vector<ParamGroup> groupParams(const std::vector<pelmor::image::ParamMeta>& params);

// The value stored for the parameter of that name; null when there is none.
const pelmor::image::ParamValue* valueOf(const pelmor::image::ParamMap& values, const std::string& name);

}  // namespace pelmor::casabel::detail
