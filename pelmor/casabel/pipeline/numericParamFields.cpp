/*
 * Builds number fields and sends their text down one path: parse, check against the parameter,
 * report, then settle the look and the panel's count. Both builders hand commitNumericText a mode
 * and a unit: a lone field fixes its mode when built and has no unit, while a grouped one reads
 * both from the shared current unit at each edit. The edit handler, the recheck and the tracker's
 * list share one invalid flag, so they agree on whether the field is counted. Text that fails the
 * check is not reported.
 */
#include "pelmor/casabel/pipeline/numericParamFields.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pelmor/casabel/pipeline/invalidFieldStyle.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/ui/controls/textField.hpp"

namespace pelmor::casabel::detail {

using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;
using vistral::ui::TextField;

namespace {

bool isNumber(const ParamValue* value) {
    return value != nullptr && (std::holds_alternative<std::int32_t>(*value) || std::holds_alternative<double>(*value));
}

// Missing, or of a type that no constraint of the parameter takes (a stored preset can bring one).
bool isWrongType(const ParamMeta& meta, const ParamValue* value) {
    // The isNumber test must come first, since it keeps a null value from being dereferenced. Only
    // the type error counts here: a number that is merely out of range is not a wrong type, so its
    // field starts out valid.
    return !isNumber(value) ||
           pelmor::image::checkParamValue(meta, *value) ==
               pelmor::image::make_error_code(pelmor::image::ErrorCode::InvalidParameterType);
}

std::unique_ptr<TextField> makeNumberField(const ParamValue* value, TextFieldList* textFields) {
    auto field = std::make_unique<TextField>(formatValue(value), nullptr, TextField::kDefaultMaxLength);
    field->setPreferredSize({64, 30});
    field->setAlignment(TextField::Alignment::Center);
    if (textFields != nullptr) {
        // The list gets a plain pointer while the caller keeps ownership, so the entry is good
        // only as long as the field lives.
        textFields->push_back(field.get());
    }
    return field;
}

// The number the text gives for the parameter in the unit chosen, or the reason it gives none.
std::expected<ParamValue, std::string_view> checkNumericText(const std::string& text, const ParamMeta& meta,
                                                             bool integerMode, std::optional<Unit> unit) {
    auto number = parseNumericText(text, integerMode);
    // The check yields an error, so a true result means the number does not fit. A failed parse
    // skips it and passes on its own reason.
    if (number && pelmor::image::checkParamValueInUnit(meta, *number, unit)) {
        return std::unexpected(std::string_view{"outside the parameter's range"});
    }
    return number;
}

// The fault of a number field, read in the mode and unit that hold when it is asked for.
std::function<std::string()> numericFault(const TextField* field, const ParamMeta& meta,
                                          std::function<bool(const ParamMeta&)> integerMode,
                                          std::function<std::optional<Unit>()> unit) {
    // The parameter is copied but the field is a plain pointer, so the fault may be asked for only
    // while the field lives. Mode and unit are functions so that a unit switch made after the
    // build is taken into account.
    return [field, meta, integerMode = std::move(integerMode), unit = std::move(unit)] {
        const auto number = checkNumericText(field->text(), meta, integerMode(meta), unit());
        // A text that checks out failed only in being applied.
        return fieldFault(meta, field->text(), number ? std::string_view{"could not be applied"} : number.error());
    };
}

}  // namespace

void commitNumericText(TextField& field, const ParamMeta& meta, bool integerMode, std::optional<Unit> unit,
                       const ParamChange& report, bool& invalid, ValidityTracker& tracker) {
    // Starts as failed, so that a bad parse, a number out of range and an exception all end the
    // same way; only a completed report clears it.
    bool failed = true;
    // Reporting can reach far (the step, the pipeline, the window); the field may not outlive it.
    const bool fieldAlive = field.invokeGuarded([&] {
        try {
            const auto number = checkNumericText(field.text(), meta, integerMode, unit);
            if (number) {
                // The valid look is set before the report, because after the report the field may
                // be gone.
                showFieldValidity(field, false);
                if (report) {
                    report(meta.name, *number);
                }
                failed = false;
            }
        } catch (...) {
            // The valid look may already be showing when the report throws; the step below then
            // puts the danger border back.
            failed = true;
        }
    });
    if (failed && fieldAlive) {
        showFieldValidity(field, true);
    }
    // Runs even when the field is gone, as it touches only the flag and the tracker. An owner told
    // of validity therefore hears of it after the value itself.
    updateValidity(invalid, tracker, failed);
}

std::unique_ptr<vistral::ui::Widget> buildNumericField(const ParamMeta& meta, const ParamValue* value,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker) {
    const bool wrongType = isWrongType(meta, value);
    // A number of the wrong type is read in the mode the parameter takes, so typing can mend it.
    const bool integerMode = wrongType ? std::holds_alternative<pelmor::image::IntRange>(meta.constraint)
                                       : std::holds_alternative<std::int32_t>(*value);
    auto field = makeNumberField(value, textFields);
    TextField* raw = field.get();
    // Without a listener the field is neither judged nor counted, as no edit would be handled to
    // clear the flag.
    if (onChange) {
        auto invalid = judgeField(
            *raw, *tracker, wrongType,
            numericFault(raw, meta, [integerMode](const ParamMeta&) { return integerMode; },
                         [] { return std::optional<Unit>{}; }));
        raw->onTextChanged().connect([raw, meta, integerMode, onChange, invalid, tracker](vistral::ui::TextChangedEvent&) {
            commitNumericText(*raw, meta, integerMode, std::nullopt, onChange, *invalid, *tracker);
        });
    }
    if (meta.enabledWhen && setters != nullptr) {
        setters->push_back({meta.name, [raw](bool enabled) { raw->setEnabled(enabled); }});
    }
    return field;
}

std::unique_ptr<vistral::ui::Widget> buildUnitAwareNumericField(const ParamMeta& meta, const ParamValue* value,
                                                                const ParamChange& onChange,
                                                                const std::shared_ptr<Unit>& currentUnit,
                                                                TextFieldList* textFields,
                                                                const std::shared_ptr<ValidityTracker>& tracker,
                                                                UnitAwareField& entry) {
    const bool wrongType = isWrongType(meta, value);
    auto field = makeNumberField(value, textFields);
    TextField* raw = field.get();
    auto valuesByUnit = std::make_shared<ValuesByUnit>();
    // A value of the wrong type is not remembered, so the map stays empty until a first number is
    // committed.
    if (!wrongType) {
        (*valuesByUnit)[*currentUnit] = *value;
    }
    // The entry keeps a pointer to the caller's meta, which must outlive it, and shares the map
    // with the commit below.
    entry = UnitAwareField{&meta, raw, valuesByUnit, {}};

    // The number is stored under the current unit before onChange runs, so it is remembered even
    // if there is no listener or the listener throws.
    ParamChange commit = [onChange, valuesByUnit, currentUnit](std::string_view name, ParamValue number) {
        (*valuesByUnit)[*currentUnit] = number;
        if (onChange) {
            onChange(name, std::move(number));
        }
    };
    auto invalid = judgeField(
        *raw, *tracker, wrongType,
        numericFault(raw, meta, [currentUnit](const ParamMeta& param) { return isIntegerForUnit(param, *currentUnit); },
                     [currentUnit] { return std::optional<Unit>{*currentUnit}; }));
    raw->onTextChanged().connect(
        [raw, meta, currentUnit, commit, invalid, tracker](vistral::ui::TextChangedEvent&) {
            commitNumericText(*raw, meta, isIntegerForUnit(meta, *currentUnit), *currentUnit, commit, *invalid,
                              *tracker);
        });
    // A valid text was committed when it was typed; one that was not is committed once it fits.
    entry.recheck = [raw, meta, currentUnit, commit = std::move(commit), invalid, tracker] {
        // Which report to use is settled before the call can change the flag. Suppose 50 was too
        // large in one unit and fits in the next: the flag is set, so 50 is now committed and the
        // count drops by one. If the flag was clear, an empty report is passed and the text is
        // only checked, which can still turn the field invalid.
        commitNumericText(*raw, meta, isIntegerForUnit(meta, *currentUnit), *currentUnit,
                          *invalid ? commit : ParamChange{}, *invalid, *tracker);
    };
    return field;
}

}  // namespace pelmor::casabel::detail
