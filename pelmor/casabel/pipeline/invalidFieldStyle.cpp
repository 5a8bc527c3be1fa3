/*
 * Gives judged text fields their valid or invalid look and enters them in the panel's tracker.
 * Both looks are built from the theme current at the time of the call, so a field keeps its old
 * style after a theme change until showFieldValidity runs again.
 */
#include "pelmor/casabel/pipeline/invalidFieldStyle.hpp"

#include <utility>

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"

namespace pelmor::casabel::detail {

std::shared_ptr<vistral::ui::TextFieldStyle> validFieldStyle() {
    vistral::ui::Theme* theme = vistral::ui::currentTheme();
    // Without a current theme the style comes from a temporary default Theme; the returned shared
    // pointer keeps it alive after that Theme is gone.
    return theme ? theme->textFieldStyle() : vistral::ui::Theme().textFieldStyle();
}

std::shared_ptr<vistral::ui::TextFieldStyle> invalidFieldStyle() {
    const auto base = validFieldStyle();
    const auto danger = currentPalette().danger;
    return std::make_shared<vistral::ui::TextFieldStyle>(base->background(), base->text(), base->selection(),
                                                         base->caret(), danger, danger, base->borderWidth(),
                                                         base->cornerRadius(), base->inset(), base->font());
}

void showFieldValidity(vistral::ui::TextField& field, bool invalid) {
    field.setStyle(invalid ? invalidFieldStyle() : validFieldStyle());
    field.update();
}

std::shared_ptr<bool> judgeField(vistral::ui::TextField& field, ValidityTracker& tracker, bool startsInvalid,
                                 std::function<std::string()> fault) {
    auto invalid = std::make_shared<bool>(startsInvalid);
    if (startsInvalid) {
        // Counted by hand because the flag is already true, and updateValidity acts only when the
        // flag flips.
        ++tracker.invalidCount;
        showFieldValidity(field, true);
    }
    tracker.judgedFields.push_back({&field, invalid, std::move(fault)});
    return invalid;
}

}  // namespace pelmor::casabel::detail
