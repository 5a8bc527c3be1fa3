/*
 * Describes actions and their parameters as plain data. An ActionMeta holds its ParamMeta entries,
 * each of which joins a default value with a constraint, a unit and optional hints such as a label
 * or a file filter. Values and constraints are variants, so code reading them must first check
 * which alternative is held.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pelmor::image {

// The alternative order is compared by validation: bool, int, double, text.
using ParamValue = std::variant<bool, std::int32_t, double, std::string>;
using ParamMap = std::unordered_map<std::string, ParamValue>;

// The values index the name table behind unitName, so they must stay contiguous from 0.
enum class Unit : std::int32_t { None = 0, Pixels = 1, Percent = 2, Degrees = 3, Points = 4 };

struct IntRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::optional<std::int32_t> step;
};

struct DoubleRange {
    double min = 0.0;
    double max = 0.0;
    std::optional<double> step;
};

using EnumOptions = std::vector<std::string>;

// Marks a parameter whose value is a colour text.
struct ColorOptions {};

using ParamConstraint = std::variant<std::monostate, IntRange, DoubleRange, EnumOptions, ColorOptions>;

// Carries its own constraint and default, because numbers that fit one unit need not fit another.
struct UnitAlternative {
    Unit unit = Unit::None;
    ParamConstraint constraint;
    ParamValue defaultValue;
};

struct FileOptions {
    std::string filterName;
    std::vector<std::string> patterns;
    bool required = false;
};

struct ParamCondition {
    std::string param;
    std::vector<std::string> values;
};

struct ParamMeta {
    std::string name;
    // Left unset, this holds the variant's first alternative, the bool false, so a number or text
    // parameter must be given its default explicitly.
    ParamValue defaultValue;
    // Left unset, this holds std::monostate, which carries no range or options.
    ParamConstraint constraint;
    Unit unit = Unit::None;
    std::vector<UnitAlternative> unitAlternatives;
    bool unitSelector = false;
    std::optional<FileOptions> file;
    std::optional<std::string> label;
    std::optional<std::string> group;
    std::optional<ParamCondition> enabledWhen;
};

struct ActionMeta {
    std::string name;
    std::vector<ParamMeta> params;
    std::string icon;
    std::string description;
    std::string category;
};

// Unit names in value order; an out-of-range value has an empty name.
std::string_view unitName(Unit unit);
std::optional<Unit> unitFromName(std::string_view name);
std::vector<std::string> unitChoices(Unit mainUnit, const std::vector<UnitAlternative>& alternatives);

}  // namespace pelmor::image
