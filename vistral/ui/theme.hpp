/*
 * Hands out the styles of one look through an accessor per widget kind. An accessor passes its
 * Kind and a pointer to the matching factory to cached(), which looks in the slot of that Kind
 * and, if it is empty, calls the factory and stores the result. The factories are virtual and by
 * default read the virtual values(), so a derived theme can change the numbers alone or the way a
 * style is built, while accessors and cache stay the same.
 */
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace vistral::ui {

// Declarations are enough for these types because only shared pointers to them pass through here.
// Code that reads the fields of a style has to include the header of that style.
class BadgeStyle;
class CardStyle;
class CheckBoxStyle;
class ComboBoxStyle;
class DialogStyle;
class KbdStyle;
class LabelStyle;
class MenuStyle;
class ProgressIndicatorStyle;
class PushButtonStyle;
class RadioButtonStyle;
class ScrollViewStyle;
class SelectStyle;
class SidebarStyle;
class SliderStyle;
class SpinnerStyle;
class TableStyle;
class TabViewStyle;
class TextFieldStyle;
class ToastStyle;
class TooltipStyle;
class TreeViewStyle;
class WindowStyle;
// Used only by reference below, so a change to the values does not make the users of this header
// compile again.
struct ThemeValues;

// The source of looks: one style object per widget kind, made by a virtual factory on first request
// and then shared with every later asker. Style objects are not changed after their factory returns.

class Theme {
public:
    // The style kinds in the order of the factories and of the cache.
    enum class Kind : std::size_t {
        // The first kind must stay 0, since the kinds are used directly as array indexes.
        Window,
        ProgressIndicator,
        PushButton,
        CheckBox,
        RadioButton,
        TextField,
        Slider,
        Spinner,
        Select,
        ComboBox,
        Label,
        Badge,
        Kbd,
        ScrollView,
        Sidebar,
        Table,
        TabView,
        TreeView,
        Menu,
        Card,
        Dialog,
        Toast,
        Tooltip,
        // Not a style but the size of the cache: Window is 0, Tooltip is 22, so Count is 23. A new
        // kind has to go before it to get a slot.
        Count
    };

    // Starts with every slot empty; no style is built until it is asked for.
    Theme() = default;
    // Copying a derived theme into a Theme would lose its overrides, and the copy would share the
    // styles made so far.
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;
    virtual ~Theme();

    // The process-wide light theme and dark theme (a DarkTheme), made on first use.
    static std::shared_ptr<Theme> light();
    static std::shared_ptr<Theme> dark();

    // The style type is deduced from the factory alone, and nothing compares it with the Kind.
    // Each accessor must therefore name the pair that belongs together; a Kind used twice would
    // hand one widget the style of another under the wrong type.
    std::shared_ptr<WindowStyle> windowStyle() { return cached(Kind::Window, &Theme::createWindowStyle); }
    std::shared_ptr<ProgressIndicatorStyle> progressIndicatorStyle() {
        return cached(Kind::ProgressIndicator, &Theme::createProgressIndicatorStyle);
    }
    std::shared_ptr<PushButtonStyle> pushButtonStyle() { return cached(Kind::PushButton, &Theme::createPushButtonStyle); }
    std::shared_ptr<CheckBoxStyle> checkBoxStyle() { return cached(Kind::CheckBox, &Theme::createCheckBoxStyle); }
    std::shared_ptr<RadioButtonStyle> radioButtonStyle() {
        return cached(Kind::RadioButton, &Theme::createRadioButtonStyle);
    }
    std::shared_ptr<TextFieldStyle> textFieldStyle() {
        return cached(Kind::TextField, &Theme::createTextFieldStyle);
    }
    std::shared_ptr<SliderStyle> sliderStyle() { return cached(Kind::Slider, &Theme::createSliderStyle); }
    std::shared_ptr<SpinnerStyle> spinnerStyle() { return cached(Kind::Spinner, &Theme::createSpinnerStyle); }
    std::shared_ptr<SelectStyle> selectStyle() { return cached(Kind::Select, &Theme::createSelectStyle); }
    std::shared_ptr<ComboBoxStyle> comboBoxStyle() { return cached(Kind::ComboBox, &Theme::createComboBoxStyle); }
    std::shared_ptr<LabelStyle> labelStyle() { return cached(Kind::Label, &Theme::createLabelStyle); }
    std::shared_ptr<BadgeStyle> badgeStyle() { return cached(Kind::Badge, &Theme::createBadgeStyle); }
    std::shared_ptr<KbdStyle> kbdStyle() { return cached(Kind::Kbd, &Theme::createKbdStyle); }
    std::shared_ptr<ScrollViewStyle> scrollViewStyle() {
        return cached(Kind::ScrollView, &Theme::createScrollViewStyle);
    }
    std::shared_ptr<SidebarStyle> sidebarStyle() { return cached(Kind::Sidebar, &Theme::createSidebarStyle); }
    std::shared_ptr<TableStyle> tableStyle() { return cached(Kind::Table, &Theme::createTableStyle); }
    std::shared_ptr<TabViewStyle> tabViewStyle() { return cached(Kind::TabView, &Theme::createTabViewStyle); }
    std::shared_ptr<TreeViewStyle> treeViewStyle() { return cached(Kind::TreeView, &Theme::createTreeViewStyle); }
    std::shared_ptr<MenuStyle> menuStyle() { return cached(Kind::Menu, &Theme::createMenuStyle); }
    std::shared_ptr<CardStyle> cardStyle() { return cached(Kind::Card, &Theme::createCardStyle); }
    std::shared_ptr<DialogStyle> dialogStyle() { return cached(Kind::Dialog, &Theme::createDialogStyle); }
    std::shared_ptr<ToastStyle> toastStyle() { return cached(Kind::Toast, &Theme::createToastStyle); }
    std::shared_ptr<TooltipStyle> tooltipStyle() { return cached(Kind::Tooltip, &Theme::createTooltipStyle); }

protected:
    // The values the factories below build from: the light look's here, the dark look's in DarkTheme.
    virtual const ThemeValues& values() const;

    // Built from values(); a derived theme overrides any subset.
    virtual std::shared_ptr<WindowStyle> createWindowStyle();
    // An override of a factory must keep this exact return type, as shared_ptr has no covariant
    // returns. It may still return an object of a class derived from the style.
    virtual std::shared_ptr<ProgressIndicatorStyle> createProgressIndicatorStyle();
    virtual std::shared_ptr<PushButtonStyle> createPushButtonStyle();
    virtual std::shared_ptr<CheckBoxStyle> createCheckBoxStyle();
    virtual std::shared_ptr<RadioButtonStyle> createRadioButtonStyle();
    virtual std::shared_ptr<TextFieldStyle> createTextFieldStyle();
    virtual std::shared_ptr<SliderStyle> createSliderStyle();
    virtual std::shared_ptr<SpinnerStyle> createSpinnerStyle();
    virtual std::shared_ptr<SelectStyle> createSelectStyle();
    virtual std::shared_ptr<ComboBoxStyle> createComboBoxStyle();
    virtual std::shared_ptr<LabelStyle> createLabelStyle();
    virtual std::shared_ptr<BadgeStyle> createBadgeStyle();
    virtual std::shared_ptr<KbdStyle> createKbdStyle();
    virtual std::shared_ptr<ScrollViewStyle> createScrollViewStyle();
    virtual std::shared_ptr<SidebarStyle> createSidebarStyle();
    virtual std::shared_ptr<TableStyle> createTableStyle();
    virtual std::shared_ptr<TabViewStyle> createTabViewStyle();
    virtual std::shared_ptr<TreeViewStyle> createTreeViewStyle();
    virtual std::shared_ptr<MenuStyle> createMenuStyle();
    virtual std::shared_ptr<CardStyle> createCardStyle();
    virtual std::shared_ptr<DialogStyle> createDialogStyle();
    virtual std::shared_ptr<ToastStyle> createToastStyle();
    virtual std::shared_ptr<TooltipStyle> createTooltipStyle();

private:
    // A factory that returns null is asked again next time.
    template <class Style>
    std::shared_ptr<Style> cached(Kind kind, std::shared_ptr<Style> (Theme::*factory)()) {
        // A reference, so that the assignment below fills the slot itself. The array never moves
        // its elements, so it stays valid even when a factory asks the theme for another style.
        auto& entry = cache_[static_cast<std::size_t>(kind)];
        // The call through the member pointer is still virtual: &Theme::createMenuStyle runs the
        // override in a derived theme. The slot holds a shared_ptr<void>, which remembers how to
        // destroy the real object.
        if (!entry) entry = (this->*factory)();
        // The slot was filled from a shared_ptr<Style>, so the cast goes back to exactly the type
        // that went in. The result shares ownership with the slot, and an empty slot gives a null
        // pointer.
        return std::static_pointer_cast<Style>(entry);
    }

    // Released from the last kind back to the first, as an array's elements are.
    std::array<std::shared_ptr<void>, static_cast<std::size_t>(Kind::Count)> cache_;
};

}  // namespace vistral::ui
