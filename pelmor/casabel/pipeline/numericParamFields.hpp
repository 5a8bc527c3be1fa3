#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class TextField;
}

// Number fields of the parameters panel, alone or in a group that shares a switchable unit.
// Every edit that leaves a valid number is reported at once; invalid text gets the danger border
// and is counted in the panel's tracker. UI thread only.
namespace pelmor::casabel::detail {

using ValuesByUnit = std::unordered_map<pelmor::image::Unit, pelmor::image::ParamValue>;

// One number member of a unit group, with the value last committed in each unit.
struct UnitAwareField {
    const pelmor::image::ParamMeta* meta = nullptr;
    vistral::ui::TextField* field = nullptr;
    std::shared_ptr<ValuesByUnit> valuesByUnit;
    // Judges the field's text again in the unit now chosen, for a switch that leaves the text as it was.
    std::function<void()> recheck;
};

// Parses the field's whole text, checks the number against the parameter in the unit its group's
// selector names (nothing outside a unit group) and reports it, or marks the field invalid; then
// updates the tracker by its rule.
void commitNumericText(vistral::ui::TextField& field, const pelmor::image::ParamMeta& meta, bool integerMode,
                       std::optional<pelmor::image::Unit> unit, const ParamChange& report, bool& invalid,
                       ValidityTracker& tracker);

// A value of another type than a number (which a stored preset can bring) shows an empty field
// that counts as invalid until a number is typed.
std::unique_ptr<vistral::ui::Widget> buildNumericField(const pelmor::image::ParamMeta& meta,
                                                       const pelmor::image::ParamValue* value,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker);

std::unique_ptr<vistral::ui::Widget> buildUnitAwareNumericField(
    const pelmor::image::ParamMeta& meta, const pelmor::image::ParamValue* value, const ParamChange& onChange,
    const std::shared_ptr<pelmor::image::Unit>& currentUnit, TextFieldList* textFields,
    const std::shared_ptr<ValidityTracker>& tracker, UnitAwareField& entry);

}  // namespace pelmor::casabel::detail
