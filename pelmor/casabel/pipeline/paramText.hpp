#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/image/params.hpp"

// The text side of the parameters panel: field texts of values and back, units, ranges, names and
// group headers. Pure functions without state; the panel and its controls share them.
namespace pelmor::casabel::detail {

// The field text of a number; empty for a boolean, a text or no value.
std::string formatValue(const pelmor::image::ParamValue* value);

// Reads the whole text as one number: an integer (32-bit) in integer mode, else a double.
// Independent of the process locale: the decimal point is always ".". The error is the reason.
std::expected<pelmor::image::ParamValue, std::string_view> parseNumericText(const std::string& text,
                                                                            bool integerMode);

// "min–max" of an integer or double range; nothing for other constraints.
std::optional<std::string> rangeText(const pelmor::image::ParamConstraint& constraint);

// "px", "%", "deg", "pt"; empty for None and for unknown values.
std::string_view unitSuffix(pelmor::image::Unit unit);

// The unit whose name is exactly the text; None when no name matches.
pelmor::image::Unit parseUnitName(std::string_view name);

// "offsetX" gives "offset x".
std::string humanize(std::string_view name);

// The parameter's label, else its humanized name.
std::string displayLabel(const pelmor::image::ParamMeta& param);

// What is wrong with a field's text, named for the user: the label, the text and the reason,
// e.g. `width "12x": trailing characters`.
std::string fieldFault(const pelmor::image::ParamMeta& param, const std::string& text, std::string_view reason);

std::string toUpper(std::string_view text);

// "TopLeft" gives "Top Left": a blank before every upper-case letter that follows a lower-case one.
std::string splitCamelCase(std::string_view text);
// The first byte in upper case when it is a lower-case letter.
std::string capitalizeFirst(std::string_view text);

// What applies to the parameter when its group is given in `unit`: the parameter's own constraint,
// default and number type in its own unit or in a unit it has no alternative for.
const pelmor::image::ParamConstraint& constraintForUnit(const pelmor::image::ParamMeta& param,
                                                        pelmor::image::Unit unit);
pelmor::image::ParamValue defaultForUnit(const pelmor::image::ParamMeta& param, pelmor::image::Unit unit);
bool isIntegerForUnit(const pelmor::image::ParamMeta& param, pelmor::image::Unit unit);

// The upper-case header over a group: its title, then in parentheses the unit suffix and, for a
// single number, its range, e.g. "FONT SIZE (PT, 6–400)".
std::string groupHeaderText(const ParamGroup& group, std::optional<pelmor::image::Unit> unit);

}  // namespace pelmor::casabel::detail
