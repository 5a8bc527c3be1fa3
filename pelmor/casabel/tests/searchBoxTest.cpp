/*
 * Drives a search box in a window with simulated mouse, keyboard and time, and checks what comes
 * out: text, signals, timer state, pixels and child rectangles. Signals are recorded in two lists,
 * one for queries and one for navigation keys, so a test compares whole sequences. Simulated input
 * is followed by test::pump() before its effect is read, while the debounce needs elapse() as
 * well; keeping the two apart shows up a query that comes too early.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/searchBox.hpp"
#include "pelmor/casabel/tests/editorWindow.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/controls/textField.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
using vistral::ui::Rect;

// A 300 x 40 search box at (20, 20) of the window, debounce 0 ms as the add-steps popup uses it.
class SearchBoxTest : public test::EditorWindowTest {
protected:
    // The base fixture runs first because the window used on the next line comes from it.
    void SetUp() override {
        EditorWindowTest::SetUp();
        box = window->addChild(std::make_unique<SearchBox>(MainWindow::assetsDir(), 40, 0ms));
        box->setGeometry(Rect(20, 20, 300, 40));
        box->queryChanged().connect([this](const std::string& q) { queries.push_back(q); });
        box->enterPressed().connect([this] { keys.push_back("enter"); });
        box->escapePressed().connect([this] { keys.push_back("escape"); });
        box->upPressed().connect([this] { keys.push_back("up"); });
        box->downPressed().connect([this] { keys.push_back("down"); });
        test::pump();
    }

    // Not owned: the unique_ptr went to the window, so this holds only as long as the window keeps
    // the box.
    SearchBox* box = nullptr;
    std::vector<std::string> queries;
    std::vector<std::string> keys;
};

TEST_F(SearchBoxTest, ThreeKeystrokesGiveOneQueryOnlyAfterTheTimer) {
    input->click(30, 40);  // on the magnifier: the field takes the focus
    test::pump();
    ASSERT_TRUE(box->field()->hasFocus());

    test::type(*input, "abc");
    test::pump();
    EXPECT_EQ(box->text(), "abc");
    EXPECT_TRUE(queries.empty()) << "never from inside the change, even at 0 ms";
    EXPECT_TRUE(box->debounceTimer().isRunning());

    elapse(10ms);  // the platform's shortest timer
    EXPECT_EQ(queries, std::vector<std::string>{"abc"});
    EXPECT_FALSE(box->debounceTimer().isRunning());
    elapse(100ms);
    EXPECT_EQ(queries.size(), 1u) << "once per burst";

    // Clearing queries the empty text after the quiet time.
    box->field()->setText("");
    // A change made from code goes through the same debounce as typing.
    EXPECT_EQ(queries.size(), 1u);
    elapse(10ms);
    EXPECT_EQ(queries, (std::vector<std::string>{"abc", ""}));
}

TEST_F(SearchBoxTest, NavigationKeysBecomeSignalsAndLeaveTextAndTimerAlone) {
    box->focus();
    test::type(*input, "x");
    test::pump();
    // Lets the query for "x" out first; a timer still running from the typing would spoil the
    // check after the keys.
    elapse(10ms);
    ASSERT_EQ(queries.size(), 1u);

    input->key(SDLK_RETURN);
    input->key(SDLK_ESCAPE);
    input->key(SDLK_UP);
    input->key(SDLK_DOWN);
    test::pump();
    EXPECT_EQ(keys, (std::vector<std::string>{"enter", "escape", "up", "down"}));
    EXPECT_EQ(box->text(), "x");
    EXPECT_FALSE(box->debounceTimer().isRunning());
    elapse(50ms);
    EXPECT_EQ(queries.size(), 1u);
}

TEST_F(SearchBoxTest, TheFrameTurnsAccentWhileTheFieldHasFocusAndThePlaceholderFollowsTheText) {
    const Palette& palette = currentPalette();
    // x 170 is the middle of the box and y 20 its top row, so this reads the frame and not the
    // fill.
    auto frameAt = [&] { return test::renderWindow(*window)->pixel(20 + 150, 20); };
    // Dark placeholder ink somewhere along its line, left of where typed text would run.
    auto placeholderInk = [&] {
        auto shot = test::renderWindow(*window);
        int ink = 0;
        // In window coordinates the field starts at x 20 + 30 = 50 and spans y 25 to 55, so the
        // scan stays inside it.
        for (int x = 51; x < 100; ++x)
            for (int y = 30; y < 50; ++y) ink += test::nearColour(shot->pixel(x, y), palette.textMuted, 40) ? 1 : 0;
        return ink;
    };
    EXPECT_TRUE(test::nearColour(frameAt(), palette.border)) << std::hex << frameAt();
    const int emptyInk = placeholderInk();
    EXPECT_GT(emptyInk, 5);

    input->click(30, 40);  // the magnifier
    test::pump();
    EXPECT_TRUE(test::nearColour(frameAt(), palette.accent)) << std::hex << frameAt();
    test::type(*input, "w");
    test::pump();
    EXPECT_LT(placeholderInk(), emptyInk) << "the placeholder goes with the first character";

    input->click(600, 400);  // elsewhere in the window: the focus leaves the field
    test::pump();
    EXPECT_FALSE(box->field()->hasFocus());
    EXPECT_TRUE(test::nearColour(frameAt(), palette.border)) << std::hex << frameAt();
}

TEST_F(SearchBoxTest, PlacesFieldAndSpinnerByItsSize) {
    EXPECT_EQ(box->sizeHint(), (vistral::ui::Size{0, 40}));
    // The field leaves 30 free at either side and 5 above and below. The spinner is 14 x 14,
    // centred in height (13 + 14 + 13 = 40), with 10 to its right.
    EXPECT_EQ(box->field()->rect(), Rect::fromEdges(30, 5, 270, 35));
    EXPECT_EQ(box->spinner()->rect(), Rect::fromEdges(276, 13, 290, 27));
    EXPECT_FALSE(box->spinner()->isVisible());

    box->setGeometry(Rect(20, 20, 50, 40));
    // The right edge would fall at 50 - 30 = 20, left of the left edge at 30; the width stops at 0
    // instead of becoming -10.
    EXPECT_EQ(box->field()->rect().width(), 0);
}

TEST_F(SearchBoxTest, BusyShowsTheSpinnerOnceAndForwardedKeysEditTheField) {
    box->setBusy(true);
    EXPECT_TRUE(box->spinner()->isVisible());
    box->setBusy(false);
    EXPECT_FALSE(box->spinner()->isVisible());

    EXPECT_TRUE(box->forwardKey(vistral::ui::Key::Character, vistral::ui::KeyModifier::None, "q"));
    EXPECT_EQ(box->text(), "q");
    // The text changes at once, but no time has passed for the debounce, so no query may be out
    // yet.
    EXPECT_TRUE(queries.empty());
}

}  // namespace
}  // namespace pelmor::casabel
