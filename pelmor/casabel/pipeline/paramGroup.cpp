/*
 * Sorts a parameter list into display groups in a single pass, with a map from group name to
 * position that finds a group opened earlier, and looks up stored values by name.
 */
#include "pelmor/casabel/pipeline/paramGroup.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace pelmor::casabel::detail {

std::vector<ParamGroup> groupParams(const std::vector<pelmor::image::ParamMeta>& params) {
    std::vector<ParamGroup> groups;
    std::unordered_map<std::string, std::size_t> indexByName;
    for (const auto& param : params) {
        if (!param.group) {
            groups.push_back({&param});
            continue;
        }
        // The size before the push is the index the new group will have. An index stays good when
        // the vector grows, which a pointer to a group would not.
        const auto [entry, isNew] = indexByName.try_emplace(*param.group, groups.size());
        if (isNew) {
            groups.emplace_back();
        }
        groups[entry->second].push_back(&param);
    }
    return groups;
}

const pelmor::image::ParamValue* valueOf(const pelmor::image::ParamMap& values, const std::string& name) {
    const auto entry = values.find(name);
    return entry == values.end() ? nullptr : &entry->second;
}

}  // namespace pelmor::casabel::detail
