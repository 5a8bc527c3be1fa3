/*
 * Translates units to their names and back through one table, and lists the names a parameter can
 * be shown in.
 */
#include "pelmor/image/params.hpp"

#include <array>

namespace pelmor::image {
namespace {

// The position is the Unit's value: Percent, 2, reads the third entry, so a new unit needs its
// name at the matching place.
constexpr std::array<std::string_view, 5> kUnitNames{"None", "Pixels", "Percent", "Degrees", "Points"};

}  // namespace

std::string_view unitName(Unit unit) {
    const auto value = static_cast<std::int32_t>(unit);
    if (value < 0 || value >= static_cast<std::int32_t>(kUnitNames.size())) {
        return {};
    }
    return kUnitNames[static_cast<std::size_t>(value)];
}

std::optional<Unit> unitFromName(std::string_view name) {
    for (std::size_t i = 0; i < kUnitNames.size(); ++i) {
        if (kUnitNames[i] == name) {
            return static_cast<Unit>(i);
        }
    }
    return std::nullopt;
}

// The main unit comes first, then the alternatives in their given order; duplicates are kept.
std::vector<std::string> unitChoices(Unit mainUnit, const std::vector<UnitAlternative>& alternatives) {
    std::vector<std::string> names;
    names.reserve(alternatives.size() + 1);
    names.emplace_back(unitName(mainUnit));
    for (const auto& alternative : alternatives) {
        names.emplace_back(unitName(alternative.unit));
    }
    return names;
}

}  // namespace pelmor::image
