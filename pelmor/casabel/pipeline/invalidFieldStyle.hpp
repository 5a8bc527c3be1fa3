#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"

namespace vistral::ui {
class TextField;
class TextFieldStyle;
}  // namespace vistral::ui

namespace pelmor::casabel::detail {

// A new copy of the current theme's text field style with both borders in the palette's danger colour.
std::shared_ptr<vistral::ui::TextFieldStyle> invalidFieldStyle();

// The current theme's own text field style: the look of valid input.
std::shared_ptr<vistral::ui::TextFieldStyle> validFieldStyle();

// Gives the field the look of its input's state and repaints it.
void showFieldValidity(vistral::ui::TextField& field, bool invalid);

// The invalid flag of a field that judges its input, made known to the tracker with the field's
// fault. A field that starts invalid is counted and shown so at once; the panel tells the owner
// when the build is done.
std::shared_ptr<bool> judgeField(vistral::ui::TextField& field, ValidityTracker& tracker, bool startsInvalid,
                                 std::function<std::string()> fault);

}  // namespace pelmor::casabel::detail
