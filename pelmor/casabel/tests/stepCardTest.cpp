/*
 * Drives a StepCard with simulated mouse and keyboard input in a test window and checks its
 * layout, its state and the signals it sends. Each test builds a step with probeStep() and hands
 * it to show(), which places the card and then connects its signals so that each one adds an entry
 * to log. Clicks go to window coordinates worked out from the widgets' geometry, so a part must be
 * laid out before a test aims at it. Tests that care only about later signals clear log after
 * their set-up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/pipeline/actionParamsPanel.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/catalogueFixture.hpp"
#include "pelmor/casabel/tests/editorWindow.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::ParamMap;
using vistral::ui::Point;
using vistral::ui::Rect;

using test::intParam;

// The values map repeats the names and numbers of the declared parameters. Without parameters both
// stay empty, and the card then has neither chevron nor panel. The step starts enabled, so the
// first click on the toggle reports "disabled".
PipelineStep probeStep(bool withParams = true) {
    ActionMeta meta{"Probe", {}, "blur", "records its values", "Test"};
    ParamMap values;
    if (withParams) {
        meta.params = {intParam("amount", 5), intParam("radius", 7)};
        values = {{"amount", 5}, {"radius", 7}};
    }
    return PipelineStep{meta, values, true};
}

// One card 800 wide at (20, 30) of the window, its signals recorded.
class StepCardTest : public test::EditorWindowTest {
protected:
    // The window owns the card and the fixture keeps a plain pointer; a test that removes the card
    // calls show() again to get a new one. Signals are connected after the first setGeometry(),
    // which keeps anything sent during construction and first layout out of log.
    void show(const PipelineStep& step) {
        card = window->addChild(std::make_unique<StepCard>(step));
        card->setGeometry(Rect(20, 30, 800, card->preferredHeight()));
        card->enabledChanged().connect([this](bool on) { log.push_back(on ? "enabled" : "disabled"); });
        // log only marks that a change came; lastValues holds the map of the latest one,
        // overwriting earlier maps.
        card->valuesChanged().connect([this](ParamMap values) {
            log.push_back("values");
            lastValues = std::move(values);
        });
        card->removeRequested().connect([this] { log.push_back("remove"); });
        card->validityChanged().connect([this] { log.push_back("validity"); });
        card->expandedChanged().connect([this](bool on) { log.push_back(on ? "expanded" : "collapsed"); });
        card->dragStarted().connect([this](Point p) { log.push_back("start " + text(p)); });
        card->dragMoved().connect([this](Point p) { log.push_back("move " + text(p)); });
        card->dragEnded().connect([this] { log.push_back("end"); });
        test::pump();
    }

    // Keeps the card's geometry in step with its preferred height, as the section's layout does.
    void fitHeight() { card->setGeometry(Rect(20, 30, 800, card->preferredHeight())); }

    static std::string text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static Point centre(const vistral::ui::Widget* w) {
        return {w->absoluteOrigin().x + w->width() / 2, w->absoluteOrigin().y + w->height() / 2};
    }
    // The centre is read at the moment of the click, so this still hits a widget that a resize has
    // moved.
    void clickOn(const vistral::ui::Widget* w) {
        const Point c = centre(w);
        input->click(c.x, c.y);
        test::pump();
    }

    StepCard* card = nullptr;
    std::vector<std::string> log;
    ParamMap lastValues;
};

TEST_F(StepCardTest, TheHeaderRowLaysOutGripBadgeTextsToggleChevronAndRemove) {
    show(probeStep());
    EXPECT_EQ(card->preferredHeight(), 56);
    // Hint and maximum share the height 56, so a closed card is not stretched taller, while its
    // width may go up to 10000.
    EXPECT_EQ(card->sizeHint(), (vistral::ui::Size{0, 56}));
    EXPECT_EQ(card->maximumSize(), (vistral::ui::Size{10000, 56}));

    const vistral::ui::Widget* header = card->children().front().get();
    // The child order is the left-to-right order of the row, and the indexes below rely on it.
    ASSERT_EQ(header->children().size(), 6u);
    std::vector<Rect> rects;
    for (const auto& child : header->children()) rects.push_back(child->rect());
    EXPECT_EQ(rects[0], Rect(14, 0, 16, 56));    // grip
    EXPECT_EQ(rects[1], Rect(42, 12, 32, 32));   // badge
    // Title and summary take what the controls leave, up to the gap before the toggle.
    EXPECT_EQ(rects[2], Rect(86, 0, 800 - 14 - 64 - 12 - 28 - 12 - 39 - 12 - 86, 56));
    // With the sums worked out, the toggle spans 631 to 670, the chevron 682 to 710 and the remove
    // button 722 to 786, with 12 between neighbours. The texts run from 86 to 619 and so are 533
    // wide. Each control is centred in the row, as in 20 + 16 + 20 = 56 here.
    EXPECT_EQ(rects[3], Rect(800 - 14 - 64 - 12 - 28 - 12 - 39, 20, 39, 16));  // toggle
    EXPECT_EQ(rects[4], Rect(800 - 14 - 64 - 12 - 28, 14, 28, 28));           // chevron
    EXPECT_EQ(rects[5], Rect(800 - 14 - 64, 15, 64, 26));                     // "Remove"
    EXPECT_EQ(card->chevron()->tooltip(), "Show parameters");
    EXPECT_EQ(card->removeButton()->tooltip(), "Remove this step from the pipeline");
    EXPECT_EQ(card->titleLabel()->text(), "Probe");
    EXPECT_FALSE(card->summaryLabel()->text().empty());
    // The panel exists from the start and is only hidden while the card is closed.
    EXPECT_FALSE(card->panel()->isVisible());

    // Without parameters: no chevron, no panel, always 56 high.
    window->removeChild(card);
    show(probeStep(false));
    EXPECT_EQ(card->chevron(), nullptr);
    EXPECT_EQ(card->panel(), nullptr);
    EXPECT_EQ(card->children().front()->children().size(), 5u);
}

TEST_F(StepCardTest, TheChevronOpensAndClosesThePanel) {
    show(probeStep());
    clickOn(card->chevron());
    EXPECT_TRUE(card->isExpanded());
    EXPECT_TRUE(card->panel()->isVisible());
    // The open height is the header row's 56, one more, and then the panel.
    EXPECT_EQ(card->preferredHeight(), 57 + card->panel()->sizeHint().height);
    EXPECT_EQ(log, std::vector<std::string>{"expanded"});
    // The tooltip reads the same whether the panel is open or closed.
    EXPECT_EQ(card->chevron()->tooltip(), "Show parameters");

    // A resize of the open card lays the panel out for the new width.
    fitHeight();
    // The height argument is worked out before the call, still for the width 800; the check after
    // it reads preferredHeight() again, now for 300.
    card->setGeometry(Rect(20, 30, 300, card->preferredHeight()));
    EXPECT_EQ(card->preferredHeight(), 57 + card->panel()->contentHeight());
    card->setGeometry(Rect(20, 30, 800, card->preferredHeight()));

    clickOn(card->chevron());
    EXPECT_FALSE(card->isExpanded());
    EXPECT_FALSE(card->panel()->isVisible());
    EXPECT_EQ(card->preferredHeight(), 56);
    // Two entries in all, so the three resizes in between sent none of the recorded signals. The
    // extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(log, (std::vector<std::string>{"expanded", "collapsed"}));
}

TEST_F(StepCardTest, TheToggleGreysTheTextsAndTellsTheNewStateButKeepsThePanelUsable) {
    show(probeStep());
    const Palette& palette = currentPalette();
    EXPECT_EQ(card->titleLabel()->style()->textColor, palette.textPrimary);
    clickOn(card->enableToggle());
    EXPECT_EQ(log, std::vector<std::string>{"disabled"});
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(card->titleLabel()->style()->textColor, palette.textDisabled);
    EXPECT_EQ(card->summaryLabel()->style()->textColor, palette.textDisabled);
    for (vistral::ui::TextField* field : card->paramFields()) EXPECT_TRUE(field->isEnabled());

    // This click still gets through, so isEnabled() being false describes the step and does not
    // block input to the card.
    clickOn(card->enableToggle());
    EXPECT_EQ(log, (std::vector<std::string>{"disabled", "enabled"}));
    EXPECT_EQ(card->titleLabel()->style()->textColor, palette.textPrimary);
}

TEST_F(StepCardTest, AnEditReportsTheWholeMapAndRefreshesTheSummary) {
    show(probeStep());
    clickOn(card->chevron());
    // No section lays the card out in this test, so it is resized by hand before a click aims at a
    // field in the panel.
    fitHeight();
    test::pump();
    ASSERT_EQ(card->paramFields().size(), 2u);
    vistral::ui::TextField* amount = card->paramFields()[0];
    const std::string before = card->summaryLabel()->text();
    // Drops the "expanded" entry so that the edit's own signal can be compared exactly.
    log.clear();

    clickOn(amount);
    // The click leaves the caret wherever the centre falls; End moves it behind the 5, so the
    // typed 0 is appended.
    input->key(SDLK_END);
    test::type(*input, "0");  // 5 becomes 50
    test::pump();
    ASSERT_EQ(log, std::vector<std::string>{"values"});
    EXPECT_EQ(lastValues.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(lastValues.at("amount")), 50);
    EXPECT_EQ(std::get<std::int32_t>(lastValues.at("radius")), 7);
    EXPECT_EQ(card->values(), lastValues);
    EXPECT_NE(card->summaryLabel()->text(), before);

    // Out of range: the field turns invalid once, however often the invalid text changes.
    test::type(*input, "00");
    test::pump();
    EXPECT_TRUE(card->hasInvalidField());
    // The text has gone from 50 over 500 to 5000. Counting only "validity" leaves open which other
    // signals came with the invalid text.
    EXPECT_EQ(std::count(log.begin(), log.end(), "validity"), 1);
    // Two backspaces lead from 5000 back to 50, which is valid again, and that return is the
    // second signal.
    input->key(SDLK_BACKSPACE);
    input->key(SDLK_BACKSPACE);
    test::pump();
    EXPECT_FALSE(card->hasInvalidField());
    EXPECT_EQ(std::count(log.begin(), log.end(), "validity"), 2);
}

TEST_F(StepCardTest, TheGripDragsWithTheLeftButtonOnlyInWindowCoordinates) {
    show(probeStep());
    const vistral::ui::Widget* grip = card->children().front()->children().front().get();
    const Point at = centre(grip);
    // The grip is 16 wide and 56 high at (14, 0) in a card at (20, 30), which puts its centre at
    // (42, 58).
    ASSERT_EQ(at, (Point{20 + 14 + 8, 30 + 28}));

    input->move(at.x, at.y);
    input->button(at.x, at.y, true, SDL_BUTTON_RIGHT);
    input->move(at.x, at.y + 20);
    input->button(at.x, at.y + 20, false, SDL_BUTTON_RIGHT);
    test::pump();
    EXPECT_TRUE(log.empty());

    input->move(at.x, at.y);
    input->button(at.x, at.y, true);
    test::pump();
    EXPECT_EQ(log, std::vector<std::string>{"start 42,58"}) << "at once, without a threshold";
    // Moves carry the pointer's position in the window, not the distance since the press: 42 + 3 =
    // 45 and 58 + 40 = 98, then 58 + 90 = 148. The release happens where the last move ended and
    // adds only "end".
    input->move(at.x + 3, at.y + 40);
    input->move(at.x + 3, at.y + 90);
    input->button(at.x + 3, at.y + 90, false);
    test::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"start 42,58", "move 45,98", "move 45,148", "end"}));

    // Another button's release during a drag does not end it.
    log.clear();
    input->move(at.x, at.y);
    input->button(at.x, at.y, true);
    input->move(at.x, at.y + 5);
    input->button(at.x, at.y + 5, false, SDL_BUTTON_RIGHT);
    test::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"start 42,58", "move 42,63"}));

    card->setDragging(true);
    EXPECT_TRUE(card->isDragging());
}

TEST_F(StepCardTest, RemoveAsksOnceAndRestyleKeepsTheState) {
    show(probeStep());
    clickOn(card->chevron());
    clickOn(card->enableToggle());
    // Clearing here lets the last check prove two things: restyle() sends none of the recorded
    // signals, and one click on the remove button asks exactly once.
    log.clear();
    card->restyle();
    EXPECT_TRUE(card->isExpanded());
    EXPECT_EQ(card->titleLabel()->style()->textColor, currentPalette().textDisabled);
    clickOn(card->removeButton());
    EXPECT_EQ(log, std::vector<std::string>{"remove"});
}

}  // namespace
}  // namespace pelmor::casabel
