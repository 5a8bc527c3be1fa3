#pragma once

#include <memory>

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/ui/colorMode.hpp"
#include "vistral/ui/theme.hpp"

namespace pelmor::casabel {

// The toolkit's styles in the front end's colours. Sidebar, table, tab view, tree view and toast
// keep the toolkit's light look in both modes.
class Theme : public vistral::ui::Theme {
public:
    explicit Theme(const Palette& colours) : palette(colours) {}
    ~Theme() override;

    const Palette palette;

protected:
    std::shared_ptr<vistral::ui::WindowStyle> createWindowStyle() override;
    std::shared_ptr<vistral::ui::ProgressIndicatorStyle> createProgressIndicatorStyle() override;
    std::shared_ptr<vistral::ui::PushButtonStyle> createPushButtonStyle() override;
    std::shared_ptr<vistral::ui::CheckBoxStyle> createCheckBoxStyle() override;
    std::shared_ptr<vistral::ui::RadioButtonStyle> createRadioButtonStyle() override;
    std::shared_ptr<vistral::ui::TextFieldStyle> createTextFieldStyle() override;
    std::shared_ptr<vistral::ui::SliderStyle> createSliderStyle() override;
    std::shared_ptr<vistral::ui::SpinnerStyle> createSpinnerStyle() override;
    std::shared_ptr<vistral::ui::SelectStyle> createSelectStyle() override;
    std::shared_ptr<vistral::ui::ComboBoxStyle> createComboBoxStyle() override;
    std::shared_ptr<vistral::ui::LabelStyle> createLabelStyle() override;
    std::shared_ptr<vistral::ui::BadgeStyle> createBadgeStyle() override;
    std::shared_ptr<vistral::ui::KbdStyle> createKbdStyle() override;
    std::shared_ptr<vistral::ui::ScrollViewStyle> createScrollViewStyle() override;
    std::shared_ptr<vistral::ui::MenuStyle> createMenuStyle() override;
    std::shared_ptr<vistral::ui::CardStyle> createCardStyle() override;
    std::shared_ptr<vistral::ui::DialogStyle> createDialogStyle() override;
    std::shared_ptr<vistral::ui::TooltipStyle> createTooltipStyle() override;
};

// Makes the mode's palette current and a new front-end theme the application's theme; any mode
// but Dark counts as Light. Nothing is re-themed or repainted: the caller does that.
void installTheme(vistral::ui::ColorMode mode);
// installTheme for the mode the toolkit application has now.
void installThemeForCurrentMode();
// Lets the toolkit switch (its own theme, re-theme, repaint, signal), then installs the front-end
// theme for the same mode, so that listeners of the switch still see the previous palette.
void applyColorMode(vistral::ui::ColorMode mode);

}  // namespace pelmor::casabel
