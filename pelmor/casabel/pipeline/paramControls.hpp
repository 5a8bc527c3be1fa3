#pragma once

#include <memory>
#include <string>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/widget.hpp"

// The parameters panel's controls other than number fields: a segmented choice, a toggle pill,
// plain text, colour and file path fields. Each reports every edit at once; the colour and file
// fields judge their text and count in the panel's tracker. UI thread only.
namespace pelmor::casabel::detail {

// A value that is no text (a stored preset can bring one) selects no segment; a pick reports.
std::unique_ptr<vistral::ui::Widget> buildEnumControl(const pelmor::image::ParamMeta& meta,
                                                      const pelmor::image::EnumOptions& options,
                                                      const pelmor::image::ParamValue* value,
                                                      const ParamChange& onChange);

// A toggle for a boolean value, else a colour, file path or plain text field. A value that is
// neither a boolean nor a text shows its field invalid until it is edited.
std::unique_ptr<vistral::ui::Widget> buildBoolOrTextControl(const pelmor::image::ParamMeta& meta,
                                                            const pelmor::image::ParamValue* value,
                                                            const ParamChange& onChange, TextFieldList* textFields,
                                                            ButtonList* buttons, SetterList* setters,
                                                            const std::shared_ptr<ValidityTracker>& tracker,
                                                            bool enabled);

// `startsInvalid`: the stored value was of the wrong type; the field is counted until edited.
std::unique_ptr<vistral::ui::Widget> buildColorControl(const pelmor::image::ParamMeta& meta, const std::string& text,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker,
                                                       bool startsInvalid = false);

std::unique_ptr<vistral::ui::Widget> buildFilePathControl(const pelmor::image::ParamMeta& meta,
                                                          const std::string& text, const ParamChange& onChange,
                                                          TextFieldList* textFields, ButtonList* buttons,
                                                          SetterList* setters,
                                                          const std::shared_ptr<ValidityTracker>& tracker,
                                                          bool enabled, bool startsInvalid = false);

}  // namespace pelmor::casabel::detail
