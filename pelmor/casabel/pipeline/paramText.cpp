/*
 * Turns parameter values into text and field text back into values, and picks the constraint,
 * default and number type that apply in a given unit. Numeric text goes to an integer or a double
 * parser; both test first for no usable number, then for the range, then for leftover characters.
 * Their reasons are views of string literals, so they stay valid after the call. Changes of case
 * touch ASCII letters only, and the bytes of other UTF-8 characters pass through unchanged.
 */
#include "pelmor/casabel/pipeline/paramText.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace pelmor::casabel::detail {

using pelmor::image::DoubleRange;
using pelmor::image::IntRange;
using pelmor::image::ParamConstraint;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;

namespace {

// The classic locale, so that a user's locale with a decimal comma does not change what a field
// accepts. Created once and kept for the life of the process.
locale_t classicLocale() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

std::expected<ParamValue, std::string_view> parseInteger(const char* begin, const char* textEnd) {
    char* stop = nullptr;
    // The conversion sets errno on overflow but does not clear it on success, so a value left by
    // an earlier call would look like a range error.
    errno = 0;
    // The 64-bit conversion, then the 32-bit range by hand: a `long` may hold more than a parameter.
    const long long number = strtoll_l(begin, &stop, 10, classicLocale());
    const bool rangeError = errno == ERANGE;
    if (stop == begin) {
        return std::unexpected(std::string_view{"invalid stoi argument"});
    }
    // For example, 3000000000 fits the 64-bit number but is above 2147483647, so it is refused
    // here instead of being cut by the cast below.
    if (rangeError || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        return std::unexpected(std::string_view{"stoi argument out of range"});
    }
    // Leading blanks are skipped by the conversion, trailing ones are not: " 12" is read as 12,
    // while "12 " ends up here.
    if (stop != textEnd) {
        return std::unexpected(std::string_view{"trailing characters"});
    }
    return ParamValue{static_cast<std::int32_t>(number)};
}

std::expected<ParamValue, std::string_view> parseDouble(const char* begin, const char* textEnd) {
    char* stop = nullptr;
    errno = 0;
    const double number = strtod_l(begin, &stop, classicLocale());
    // Tells two infinities apart: "1e999" overflows with ERANGE and is reported as out of range,
    // while a typed "inf" sets no error and is reported as invalid.
    const bool rangeError = errno == ERANGE;
    // "inf" and "nan" convert, but no parameter takes them as a number.
    if (stop == begin || (!rangeError && !std::isfinite(number))) {
        return std::unexpected(std::string_view{"invalid stod argument"});
    }
    if (rangeError) {
        return std::unexpected(std::string_view{"stod argument out of range"});
    }
    if (stop != textEnd) {
        return std::unexpected(std::string_view{"trailing characters"});
    }
    return ParamValue{number};
}

}  // namespace

std::string formatValue(const ParamValue* value) {
    if (value == nullptr) {
        return {};
    }
    if (const auto* integer = std::get_if<std::int32_t>(value)) {
        return fmt::format("{}", *integer);
    }
    if (const auto* number = std::get_if<double>(value)) {
        // At most six significant digits and no trailing zeros: 2.0 gives "2" and 0.1234567 gives
        // "0.123457".
        return fmt::format("{:g}", *number);
    }
    return {};
}

std::expected<ParamValue, std::string_view> parseNumericText(const std::string& text, bool integerMode) {
    const char* begin = text.c_str();
    // The end comes from the size, not from the first null byte, so a text with a null byte inside
    // fails as trailing characters.
    const char* end = begin + text.size();
    return integerMode ? parseInteger(begin, end) : parseDouble(begin, end);
}

std::optional<std::string> rangeText(const ParamConstraint& constraint) {
    if (const auto* range = std::get_if<IntRange>(&constraint)) {
        return fmt::format("{}\u2013{}", range->min, range->max);
    }
    if (const auto* range = std::get_if<DoubleRange>(&constraint)) {
        return fmt::format("{:g}\u2013{:g}", range->min, range->max);
    }
    return std::nullopt;
}

std::string_view unitSuffix(Unit unit) {
    switch (unit) {
    case Unit::Pixels: return "px";
    case Unit::Percent: return "%";
    case Unit::Degrees: return "deg";
    case Unit::Points: return "pt";
    default: return {};
    }
}

Unit parseUnitName(std::string_view name) {
    // Tries the unit values 0 to 4 in turn and compares names exactly, case included. A unit added
    // beyond 4 is not found until this bound is raised.
    for (std::int32_t value = 0; value <= 4; ++value) {
        if (pelmor::image::unitName(static_cast<Unit>(value)) == name) {
            return static_cast<Unit>(value);
        }
    }
    return Unit::None;
}

std::string humanize(std::string_view name) {
    std::string words;
    // Room for a few added blanks, so that usual names need no second allocation; longer results
    // still grow.
    words.reserve(name.size() + 4);
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            words.push_back(' ');
            words.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            words.push_back(c);
        }
    }
    return words;
}

std::string displayLabel(const ParamMeta& param) {
    return param.label ? *param.label : humanize(param.name);
}

std::string fieldFault(const ParamMeta& param, const std::string& text, std::string_view reason) {
    return fmt::format("{} \"{}\": {}", displayLabel(param), text, reason);
}

std::string toUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Unlike humanize it keeps the case and does not break up a run of capitals: "maxDPI" gives "max
// DPI" here and "max d p i" there.
std::string splitCamelCase(std::string_view text) {
    std::string words;
    words.reserve(text.size() + 4);
    char previous = 0;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z' && previous >= 'a' && previous <= 'z') {
            words.push_back(' ');
        }
        words.push_back(c);
        previous = c;
    }
    return words;
}

std::string capitalizeFirst(std::string_view text) {
    std::string result(text);
    if (!result.empty() && result.front() >= 'a' && result.front() <= 'z') {
        result.front() = static_cast<char>(result.front() - 'a' + 'A');
    }
    return result;
}

namespace {

const pelmor::image::UnitAlternative* alternativeFor(const ParamMeta& param, Unit unit) {
    // The parameter's own unit comes first, even if the alternatives list it too; null tells the
    // callers to use the parameter's own settings.
    if (unit == param.unit) {
        return nullptr;
    }
    for (const auto& alternative : param.unitAlternatives) {
        if (alternative.unit == unit) {
            return &alternative;
        }
    }
    return nullptr;
}

}  // namespace

// Returns a reference, not a copy, so the parameter must outlive its use.
const ParamConstraint& constraintForUnit(const ParamMeta& param, Unit unit) {
    const auto* alternative = alternativeFor(param, unit);
    return alternative ? alternative->constraint : param.constraint;
}

ParamValue defaultForUnit(const ParamMeta& param, Unit unit) {
    const auto* alternative = alternativeFor(param, unit);
    return alternative ? alternative->defaultValue : param.defaultValue;
}

bool isIntegerForUnit(const ParamMeta& param, Unit unit) {
    // The kind of constraint decides the number type: only an integer range means integer mode,
    // and a parameter without a range counts as a double.
    return std::holds_alternative<IntRange>(constraintForUnit(param, unit));
}

std::string groupHeaderText(const ParamGroup& group, std::optional<Unit> unit) {
    if (group.empty()) {
        return {};
    }
    const ParamMeta& first = *group.front();
    // Counts the members other than unit selectors, so a number with its unit selector still
    // counts as a single one.
    std::size_t numbers = 0;
    for (const ParamMeta* member : group) {
        numbers += member->unitSelector ? 0 : 1;
    }
    // Several members share the group's name, so "canvasSize" gives "CANVAS SIZE"; a single one
    // goes by its own label.
    std::string title = toUpper(numbers > 1 ? humanize(first.group.value_or(first.name)) : displayLabel(first));

    std::vector<std::string> parts;
    if (const auto suffix = unitSuffix(unit.value_or(first.unit)); !suffix.empty()) {
        parts.push_back(toUpper(suffix));
    }
    // Several members may have different ranges, so a range is shown only for a single one.
    // Without a given unit it is the parameter's own.
    if (numbers <= 1) {
        const auto range = rangeText(unit ? constraintForUnit(first, *unit) : first.constraint);
        if (range) {
            parts.push_back(*range);
        }
    }
    if (!parts.empty()) {
        title += fmt::format(" ({})", fmt::join(parts, ", "));
    }
    return title;
}

}  // namespace pelmor::casabel::detail
