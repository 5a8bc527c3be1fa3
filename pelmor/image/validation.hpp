#pragma once

#include <optional>
#include <system_error>

#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Success, or InvalidParameterType / ParameterOutOfRange / InvalidEnumValue.
std::error_code checkParamValue(const ParamMeta& meta, const ParamValue& value);

// One value checked as validateParams checks it while its group's unit selector names `unit`
// (nothing: no selector, or one naming no unit): a number must fit the range of that unit, not
// merely one of the parameter's units. The editor's fields judge what is typed by this too.
std::error_code checkParamValueInUnit(const ParamMeta& meta, const ParamValue& value, std::optional<Unit> unit);

bool isParamEnabled(const ParamMeta& meta, const ParamMap& params);

// True when a required file parameter holds an empty text; the enabling condition is not looked at.
bool isRequiredAndEmpty(const ParamMeta& meta, const ParamValue* value);

// Checks every parameter of the action in order and reports the first problem. A real given for a
// whole-pixel parameter while its group's unit is Pixels counts as the whole number it rounds to.
std::error_code validateParams(const ActionMeta& meta, const ParamMap& params);

}  // namespace pelmor::image
