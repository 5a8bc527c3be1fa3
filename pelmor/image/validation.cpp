/*
 * Judges parameter values against an action's description, an empty error code meaning success.
 * validateParams walks the action's parameters, looks up the unit that each one's group selector
 * names in the map, and hands value and unit to checkParamValueInUnit. That asks in turn whether
 * the value fits one of the parameter's units, whether it fits the selected one, and whether a
 * real still fits once rounded to whole pixels. checkConstraint does the comparing for all three.
 */
#include "pelmor/image/validation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pelmor/image/color.hpp"
#include "pelmor/image/imageError.hpp"

namespace pelmor::image {
namespace {

// std::remainder gives the signed distance to the nearest multiple of the step, so a difference
// just below a multiple passes like one just above: 0.3 fits a step of 0.1 though neither is exact
// in binary. The step must be above zero, which the callers test first.
bool onStepGrid(double difference, double step) {
    return std::fabs(std::remainder(difference, step)) <= step * 0.000001;
}

std::error_code checkConstraint(const ParamConstraint& constraint, std::size_t expectedType,
                                const ParamValue& value) {
    // Without a constraint the value need only hold the same type as the default, whose variant
    // index the callers pass as expectedType.
    if (std::holds_alternative<std::monostate>(constraint)) {
        return value.index() == expectedType ? std::error_code{} : make_error_code(ErrorCode::InvalidParameterType);
    }
    if (const auto* range = std::get_if<IntRange>(&constraint)) {
        const auto* number = std::get_if<std::int32_t>(&value);
        if (number == nullptr) {
            return make_error_code(ErrorCode::InvalidParameterType);
        }
        if (*number < range->min || *number > range->max) {
            return make_error_code(ErrorCode::ParameterOutOfRange);
        }
        if (range->step && *range->step > 0) {
            // Widened to 64 bits before subtracting, as 2147483647 less a minimum of -1 does not
            // fit in 32. Steps count from the minimum: from 1 with a step of 2 come 1, 3 and 5.
            const double difference = static_cast<double>(static_cast<std::int64_t>(*number) - range->min);
            if (!onStepGrid(difference, static_cast<double>(*range->step))) {
                return make_error_code(ErrorCode::ParameterOutOfRange);
            }
        }
        return {};
    }
    if (const auto* range = std::get_if<DoubleRange>(&constraint)) {
        const auto* number = std::get_if<double>(&value);
        if (number == nullptr) {
            return make_error_code(ErrorCode::InvalidParameterType);
        }
        // Written as a negation so that NaN, for which both comparisons are false, is refused.
        if (!(range->min <= *number && *number <= range->max)) {
            return make_error_code(ErrorCode::ParameterOutOfRange);
        }
        if (range->step && *range->step > 0 && !onStepGrid(*number - range->min, *range->step)) {
            return make_error_code(ErrorCode::ParameterOutOfRange);
        }
        return {};
    }
    if (const auto* options = std::get_if<EnumOptions>(&constraint)) {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) {
            return make_error_code(ErrorCode::InvalidParameterType);
        }
        return std::find(options->begin(), options->end(), *text) != options->end()
                   ? std::error_code{}
                   : make_error_code(ErrorCode::InvalidEnumValue);
    }
    // Whatever constraint is left is read as a colour; text that does not parse counts as out of
    // range, not as a wrong type.
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return make_error_code(ErrorCode::InvalidParameterType);
    }
    return parseColor(*text) ? std::error_code{} : make_error_code(ErrorCode::ParameterOutOfRange);
}

// The unit that the group's unit selector names in the map; nothing when there is none.
std::optional<Unit> selectedUnit(const ActionMeta& action, const ParamMeta& meta, const ParamMap& params) {
    if (!meta.group) {
        return std::nullopt;
    }
    for (const auto& other : action.params) {
        if (other.unitSelector && other.group == meta.group) {
            const auto entry = params.find(other.name);
            const auto* text = entry != params.end() ? std::get_if<std::string>(&entry->second) : nullptr;
            return text != nullptr ? unitFromName(*text) : std::nullopt;
        }
    }
    return std::nullopt;
}

// A real for a whole-pixel parameter, while its group counts in pixels, stands for the whole
// number the action rounds it to (halves away from zero), which must lie in the pixel range: 0.1
// for a height would otherwise pass as a percent and then count as no pixel at all.
std::error_code checkWholePixels(const ParamMeta& meta, std::optional<Unit> unit, const ParamValue& value) {
    const auto* range = std::get_if<IntRange>(&meta.constraint);
    const auto* number = std::get_if<double>(&value);
    if (range == nullptr || number == nullptr || meta.unit != Unit::Pixels || unit != Unit::Pixels) {
        return {};
    }
    const double rounded = std::round(*number);
    // Tested before the cast below, since converting a double outside the 32-bit range is
    // undefined. With a minimum of 1, 0.4 rounds to 0 and fails here.
    if (!(rounded >= range->min && rounded <= range->max)) {
        return make_error_code(ErrorCode::ParameterOutOfRange);
    }
    // The rounded number must also lie on the step: with a minimum of 0 and a step of 2, 2.6
    // becomes 3 and fails.
    return checkConstraint(meta.constraint, meta.defaultValue.index(), static_cast<std::int32_t>(rounded));
}

// A number must fit the unit that its group's selector names, not merely one of its units: 800
// while the selector says Percent is no percentage. A whole number stands for its real value in a
// unit of reals; a real in a unit of whole pixels is checkWholePixels' case.
std::error_code checkSelectedUnit(const ParamMeta& meta, std::optional<Unit> unit, const ParamValue& value) {
    if (!unit || meta.unitSelector || meta.unitAlternatives.empty()) {
        return {};
    }
    const auto* whole = std::get_if<std::int32_t>(&value);
    const auto check = [&](const ParamConstraint& constraint, const ParamValue& defaultValue) {
        if (whole != nullptr && std::holds_alternative<DoubleRange>(constraint)) {
            return checkConstraint(constraint, defaultValue.index(), static_cast<double>(*whole));
        }
        if (std::holds_alternative<double>(value) && std::holds_alternative<IntRange>(constraint)) {
            return std::error_code{};
        }
        return checkConstraint(constraint, defaultValue.index(), value);
    };
    if (*unit == meta.unit) {
        return check(meta.constraint, meta.defaultValue);
    }
    for (const auto& alternative : meta.unitAlternatives) {
        if (alternative.unit == *unit) {
            return check(alternative.constraint, alternative.defaultValue);
        }
    }
    // A selected unit that the parameter does not list adds no limit here.
    return {};
}

}  // namespace

// One fitting unit is enough: with pixels from 1 to 5000 and percent from 1 to 500, 800 passes
// whichever unit is selected. When none fits, the error of the main constraint is reported, not
// that of an alternative.
std::error_code checkParamValue(const ParamMeta& meta, const ParamValue& value) {
    const std::error_code mainError = checkConstraint(meta.constraint, meta.defaultValue.index(), value);
    if (!mainError) {
        return {};
    }
    for (const auto& alternative : meta.unitAlternatives) {
        if (!checkConstraint(alternative.constraint, alternative.defaultValue.index(), value)) {
            return {};
        }
    }
    return mainError;
}

std::error_code checkParamValueInUnit(const ParamMeta& meta, const ParamValue& value, std::optional<Unit> unit) {
    if (const auto error = checkParamValue(meta, value)) {
        return error;
    }
    if (const auto error = checkSelectedUnit(meta, unit, value)) {
        return error;
    }
    return checkWholePixels(meta, unit, value);
}

bool isParamEnabled(const ParamMeta& meta, const ParamMap& params) {
    if (!meta.enabledWhen) {
        return true;
    }
    const auto entry = params.find(meta.enabledWhen->param);
    // A condition on a parameter absent from the map leaves this one enabled, while a controlling
    // value that is not text disables it.
    if (entry == params.end()) {
        return true;
    }
    const auto* text = std::get_if<std::string>(&entry->second);
    if (text == nullptr) {
        return false;
    }
    const auto& values = meta.enabledWhen->values;
    return std::find(values.begin(), values.end(), *text) != values.end();
}

bool isRequiredAndEmpty(const ParamMeta& meta, const ParamValue* value) {
    if (!meta.file || !meta.file->required || value == nullptr) {
        return false;
    }
    const auto* text = std::get_if<std::string>(value);
    return text != nullptr && text->empty();
}

std::error_code validateParams(const ActionMeta& meta, const ParamMap& params) {
    for (const auto& param : meta.params) {
        const auto entry = params.find(param.name);
        if (entry == params.end()) {
            return make_error_code(ErrorCode::MissingParameter);
        }
        // Disabled parameters must still be present and hold a fitting value; being disabled
        // excuses only an empty required file.
        if (const auto error = checkParamValueInUnit(param, entry->second, selectedUnit(meta, param, params))) {
            return error;
        }
        if (isParamEnabled(param, params) && isRequiredAndEmpty(param, &entry->second)) {
            return make_error_code(ErrorCode::RequiredParameterEmpty);
        }
    }
    return {};
}

}  // namespace pelmor::image
