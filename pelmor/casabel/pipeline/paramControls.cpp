/*
 * Builds the controls for choices, booleans, texts, colours and file paths, and wires their events
 * to onChange. buildBoolOrTextControl picks a builder by the stored value's type first, then by
 * the parameter's constraint and file options. A judged field shares one flag between its edit
 * handler, the tracker's list and, for file paths, the enabling setter; an edit settles the look,
 * then reports, then updates the count. Unlike number fields, these report a text even when it is
 * judged invalid. Handlers and lists hold plain pointers into the returned widget, so they are
 * good only while it lives.
 */
#include "pelmor/casabel/pipeline/paramControls.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "pelmor/casabel/pipeline/flexBox.hpp"
#include "pelmor/casabel/pipeline/invalidFieldStyle.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "pelmor/image/color.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/fileDialog.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"

namespace pelmor::casabel::detail {

using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using vistral::ui::TextField;

namespace {

std::unique_ptr<TextField> makeTextField(const std::string& text, vistral::ui::Size size, TextFieldList* textFields) {
    auto field = std::make_unique<TextField>(text, nullptr, TextField::kDefaultMaxLength);
    field->setPreferredSize(size);
    if (textFields != nullptr) {
        textFields->push_back(field.get());
    }
    return field;
}

bool isRequiredAndEmptyText(const ParamMeta& meta, const std::string& text) {
    const ParamValue value{text};
    // The text is wrapped as a parameter value so that the image library's own rule decides what
    // counts as empty.
    return pelmor::image::isRequiredAndEmpty(meta, &value);
}

// The fault of a text field: the engine's own reason for the text, or the wrong type of the stored
// value that the text stands for until an edit.
std::function<std::string()> textFault(const TextField* field, const ParamMeta& meta) {
    return [field, meta] {
        const ParamValue value{field->text()};
        // The reasons are tried in order: the constraint's own error, then a required text left
        // empty. If neither applies, the text itself is fine and the field can only be flagged for
        // the stored value's type, so that error is the last resort.
        std::error_code error = pelmor::image::checkParamValue(meta, value);
        if (!error && pelmor::image::isRequiredAndEmpty(meta, &value)) {
            error = pelmor::image::make_error_code(pelmor::image::ErrorCode::RequiredParameterEmpty);
        }
        if (!error) {
            error = pelmor::image::make_error_code(pelmor::image::ErrorCode::InvalidParameterType);
        }
        return fieldFault(meta, field->text(), error.message());
    };
}

// Restyles, reports the text, then updates the tracker; the report may be the field's last act.
void judgeAndReport(TextField& field, const ParamMeta& meta, bool invalid, const ParamChange& onChange,
                    bool& flag, ValidityTracker& tracker) {
    // The look comes first because the report may destroy the field. The caller must pass a
    // non-empty onChange, as it is called without a test, and must have judged the text
    // beforehand.
    showFieldValidity(field, invalid);
    onChange(meta.name, ParamValue{field.text()});
    // Needs only the flag and the tracker, so it can follow a report that removed the field.
    updateValidity(flag, tracker, invalid);
}

std::unique_ptr<vistral::ui::Widget> buildPlainTextControl(const ParamMeta& meta, const std::string& text,
                                                           const ParamChange& onChange, TextFieldList* textFields,
                                                           SetterList* setters,
                                                           const std::shared_ptr<ValidityTracker>& tracker,
                                                           bool startsInvalid) {
    auto field = makeTextField(text, {120, 30}, textFields);
    TextField* raw = field.get();
    if (onChange) {
        // Any text is valid; only a stored value of the wrong type is shown invalid until an edit.
        auto flag = startsInvalid ? judgeField(*raw, *tracker, true, textFault(raw, meta)) : nullptr;
        raw->onTextChanged().connect([raw, name = meta.name, onChange, flag, tracker](vistral::ui::TextChangedEvent&) {
            // Only the first edit after a wrong-typed start has a look to restore. Later edits
            // find the flag false and skip the restyling, and a field that started valid has no
            // flag at all.
            if (flag && *flag) {
                showFieldValidity(*raw, false);
            }
            onChange(name, ParamValue{raw->text()});
            // The count falls after the report, in the same order as for the other fields; on
            // later edits updateValidity sees no flip and does nothing.
            if (flag) {
                updateValidity(*flag, *tracker, false);
            }
        });
    }
    if (meta.enabledWhen && setters != nullptr) {
        setters->push_back({meta.name, [raw](bool enabled) { raw->setEnabled(enabled); }});
    }
    return field;
}

std::unique_ptr<vistral::ui::Widget> buildToggle(const ParamMeta& meta, bool state, const ParamChange& onChange,
                                                 SetterList* setters, ValidityTracker* tracker) {
    std::function<void(bool)> reaction;
    // The reaction stays empty without a listener, so that the pill never calls an empty onChange.
    if (onChange) {
        reaction = [name = meta.name, onChange](bool checked) { onChange(name, ParamValue{checked}); };
    }
    auto pill = makeTogglePill(state, "", std::move(reaction));
    vistral::ui::CheckBox* raw = pill.get();
    if (tracker != nullptr) {
        // Registered so that the panel can give the pill its style again after a theme change; the
        // style is fetched anew at each call to match the palette of that moment.
        tracker->restylers.push_back([raw] { raw->setStyle(togglePillStyle()); });
    }
    if (meta.enabledWhen && setters != nullptr) {
        setters->push_back({meta.name, [raw](bool enabled) { raw->setEnabled(enabled); }});
    }
    return pill;
}

}  // namespace

std::unique_ptr<vistral::ui::Widget> buildEnumControl(const ParamMeta& meta, const pelmor::image::EnumOptions& options,
                                                      const ParamValue* value, const ParamChange& onChange) {
    std::vector<std::string> labels;
    labels.reserve(options.size());
    for (const auto& option : options) {
        // The reworked label is only for show; a pick reports the option in its original spelling.
        labels.push_back(capitalizeFirst(splitCamelCase(option)));
    }
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    // An index equal to the number of options means no selection. With three options, a missing
    // value or one that is not a text gives 3, while a text starts at 0 and moves to its match; a
    // text that matches none leaves the first segment selected.
    std::size_t selected = text ? 0 : options.size();
    if (text != nullptr) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i] == *text) {
                selected = i;
                break;
            }
        }
    }
    auto reaction = [name = meta.name, options, onChange](std::size_t index) {
        // The bounds test protects the lookup below. The options are copied into the reaction, so
        // it does not depend on the caller's list.
        if (onChange && index < options.size()) {
            onChange(name, ParamValue{options[index]});
        }
    };
    return makeSegmented(std::move(labels), selected, std::move(reaction), 30);
}

std::unique_ptr<vistral::ui::Widget> buildBoolOrTextControl(const ParamMeta& meta, const ParamValue* value,
                                                            const ParamChange& onChange, TextFieldList* textFields,
                                                            ButtonList* buttons, SetterList* setters,
                                                            const std::shared_ptr<ValidityTracker>& tracker,
                                                            bool enabled) {
    // The stored value decides, not the constraint: a parameter holding a boolean gets a toggle
    // even if it could also take a text.
    if (const auto* state = value ? std::get_if<bool>(value) : nullptr) {
        return buildToggle(meta, *state, onChange, setters, tracker.get());
    }
    const auto* stored = value ? std::get_if<std::string>(value) : nullptr;
    // A number where a text belongs: shown as it is, invalid until the user edits it.
    const std::string text = stored ? *stored : formatValue(value);
    // A missing value counts as the wrong type too. Without a listener the flag stays off, since
    // no edit would be handled to clear it.
    const bool startsInvalid = stored == nullptr && static_cast<bool>(onChange);
    // The colour test comes before the file test, so a parameter with both would get a colour
    // field.
    if (std::holds_alternative<pelmor::image::ColorOptions>(meta.constraint)) {
        return buildColorControl(meta, text, onChange, textFields, setters, tracker, startsInvalid);
    }
    if (meta.file) {
        return buildFilePathControl(meta, text, onChange, textFields, buttons, setters, tracker, enabled,
                                    startsInvalid);
    }
    return buildPlainTextControl(meta, text, onChange, textFields, setters, tracker, startsInvalid);
}

std::unique_ptr<vistral::ui::Widget> buildColorControl(const ParamMeta& meta, const std::string& text,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker,
                                                       bool startsInvalid) {
    auto field = makeTextField(text, {96, 30}, textFields);
    TextField* raw = field.get();
    if (onChange) {
        // The starting state is the caller's word on the stored type; the initial text is not
        // parsed here, so a colour is first judged on its text at the first edit.
        auto flag = judgeField(*raw, *tracker, startsInvalid, textFault(raw, meta));
        raw->onTextChanged().connect([raw, meta, onChange, flag, tracker](vistral::ui::TextChangedEvent&) {
            // A text is valid exactly when it parses as a colour, whatever the outcome of earlier
            // edits.
            const bool invalid = !pelmor::image::parseColor(raw->text()).has_value();
            judgeAndReport(*raw, meta, invalid, onChange, *flag, *tracker);
        });
    }
    if (meta.enabledWhen && setters != nullptr) {
        // Disabling leaves the look and the count as they are.
        setters->push_back({meta.name, [raw](bool enabled) { raw->setEnabled(enabled); }});
    }
    return field;
}

std::unique_ptr<vistral::ui::Widget> buildFilePathControl(const ParamMeta& meta, const std::string& text,
                                                          const ParamChange& onChange, TextFieldList* textFields,
                                                          ButtonList* buttons, SetterList* setters,
                                                          const std::shared_ptr<ValidityTracker>& tracker,
                                                          bool enabled, bool startsInvalid) {
    auto field = makeTextField(text, {160, 30}, textFields);
    TextField* rawField = field.get();
    // A stored value of the wrong type stays counted, enabled or not, until the user edits the path.
    auto wrongType = std::make_shared<bool>(startsInvalid);
    // An empty required path counts only while the field is enabled: enabled it starts with the
    // flag set and adds one to the count, disabled it adds nothing. The field is judged even
    // without a listener, because the enabling setter below also needs the flag.
    auto flag = judgeField(*rawField, *tracker, startsInvalid || (enabled && isRequiredAndEmptyText(meta, text)),
                           textFault(rawField, meta));
    if (onChange) {
        // An edit clears wrongType for good, because from then on the value is a text. It has to
        // be cleared before the enabling setter next runs, or that would mark the mended field
        // invalid again.
        rawField->onTextChanged().connect(
            [rawField, meta, onChange, flag, wrongType, tracker](vistral::ui::TextChangedEvent&) {
                *wrongType = false;
                judgeAndReport(*rawField, meta, isRequiredAndEmptyText(meta, rawField->text()), onChange, *flag,
                               *tracker);
            });
    }

    auto button = std::make_unique<vistral::ui::PushButton>("Browse\u2026", secondaryButtonStyle());
    button->setPreferredSize({88, 30});
    vistral::ui::PushButton* rawButton = button.get();
    if (buttons != nullptr) {
        buttons->push_back(rawButton);
    }
    // The caller must make sure the parameter has file options; buildBoolOrTextControl tests for
    // them before coming here.
    const auto& options = *meta.file;
    // The filter is built once and copied into the handler, so a click does not need the parameter
    // any more.
    rawButton->onClick().connect([rawField, filter = vistral::ui::FileDialogFilter{options.filterName, options.patterns}](
                                     vistral::ui::ButtonClickEvent&) {
        vistral::ui::FileDialogOptions dialog;
        dialog.filters = {filter};
        // Declared outside the guarded call so that the answer can be read after the dialog
        // closes.
        std::vector<std::filesystem::path> chosen;
        // The window owns the dialog, so it takes no input meanwhile; and should the step still go
        // while the dialog is open, the answer is dropped instead of written into a destroyed field.
        const bool fieldAlive = rawField->invokeGuarded(
            [&] { chosen = vistral::ui::openFileDialog(rawField->window(), dialog); });
        // A cancelled dialog gives an empty list and leaves the text alone. The liveness test must
        // come first, since the field is written to next; only the first chosen path is used.
        if (fieldAlive && !chosen.empty()) {
            rawField->setText(chosen.front().string());
        }
    });

    if (meta.enabledWhen && setters != nullptr) {
        // Enabling changes what counts as a fault, so the field is judged again here and not just
        // switched. With an empty required path, switching off takes the count from 1 to 0 and
        // switching on brings it back to 1. While wrongType is set, the field stays invalid either
        // way and the count does not move.
        setters->push_back({meta.name, [rawField, rawButton, meta, flag, wrongType, tracker](bool on) {
                                rawField->setEnabled(on);
                                rawButton->setEnabled(on);
                                const bool invalid =
                                    *wrongType || (on && isRequiredAndEmptyText(meta, rawField->text()));
                                // The look is set on every call, but updateValidity tells the
                                // owner only if the flag flips.
                                showFieldValidity(*rawField, invalid);
                                updateValidity(*flag, *tracker, invalid);
                            }});
    }

    // Moving the owners into the row does not move the widgets themselves, so the plain pointers
    // taken above stay valid. The order of the calls puts the field before the button.
    auto row = makeRowBox(8);
    row.add(std::move(field));
    row.add(std::move(button));
    // The width is the sum of the parts: 160 for the field, 8 for the gap and 88 for the button
    // make 256. Change it together with them, as the children neither grow nor shrink to fit.
    return row.finish({256, 30});
}

}  // namespace pelmor::casabel::detail
