#include <gtest/gtest.h>

#include <memory>

#include "vistral/ui/darkTheme.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;

namespace {

// Overrides two kinds and counts how often each factory runs; every other kind stays light.
class CountingTheme : public Theme {
public:
    int windowCalls = 0;
    int dialogCalls = 0;
    bool dialogReturnsNull = false;

protected:
    std::shared_ptr<WindowStyle> createWindowStyle() override {
        ++windowCalls;
        return std::make_shared<WindowStyle>(0xff123456, 0, 0);
    }
    std::shared_ptr<DialogStyle> createDialogStyle() override {
        ++dialogCalls;
        return dialogReturnsNull ? nullptr : Theme::createDialogStyle();
    }
};

TEST(Theme, EachFactoryRunsOnceAndEveryAskerSharesItsStyle) {
    CountingTheme theme;
    const auto first = theme.windowStyle();
    const auto second = theme.windowStyle();
    EXPECT_EQ(first, second);
    EXPECT_EQ(theme.windowCalls, 1);
    EXPECT_EQ(first->background(), 0xff123456u);  // the override, not the light factory
    EXPECT_EQ(theme.dialogCalls, 0);              // nothing is made before it is asked for
    // The kinds it does not override come from the light factories.
    EXPECT_EQ(theme.menuStyle(), theme.menuStyle());
    EXPECT_EQ(theme.dialogStyle()->background(), Theme::light()->dialogStyle()->background());
    EXPECT_NE(theme.dialogStyle(), Theme::light()->dialogStyle());  // each theme keeps its own
}

TEST(Theme, AFactoryThatReturnedNullIsAskedAgain) {
    CountingTheme theme;
    theme.dialogReturnsNull = true;
    EXPECT_EQ(theme.dialogStyle(), nullptr);
    EXPECT_EQ(theme.dialogStyle(), nullptr);
    EXPECT_EQ(theme.dialogCalls, 2);
    theme.dialogReturnsNull = false;
    const auto made = theme.dialogStyle();
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(theme.dialogStyle(), made);
    EXPECT_EQ(theme.dialogCalls, 3);
}

TEST(Theme, LightAndDarkAreProcessWideAndDarkIsADarkTheme) {
    EXPECT_EQ(Theme::light(), Theme::light());
    EXPECT_EQ(Theme::dark(), Theme::dark());
    EXPECT_NE(Theme::light(), Theme::dark());
    EXPECT_NE(dynamic_cast<DarkTheme*>(Theme::dark().get()), nullptr);
    EXPECT_EQ(dynamic_cast<DarkTheme*>(Theme::light().get()), nullptr);
    // Switching back and forth reuses what each made the first time.
    EXPECT_EQ(Theme::dark()->windowStyle(), Theme::dark()->windowStyle());
}

TEST(Theme, AStyleOutlivesTheThemeThatMadeIt) {
    std::shared_ptr<WindowStyle> kept;
    {
        auto theme = std::make_shared<DarkTheme>();
        kept = theme->windowStyle();
    }
    EXPECT_EQ(kept->background(), 0xff1e1e1eu);
}

}  // namespace
