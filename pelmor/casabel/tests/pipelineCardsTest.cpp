/*
 * Drives the pipeline section through simulated mouse and keyboard input and checks its cards,
 * their order and the signals it sends. The fixture puts one section into a window, resizes it
 * when its height changes and logs the signals in the order they arrive. Tests act through the
 * input helpers, then pump the event loop, because cards are rebuilt only from there. After a
 * rebuild the old card pointers are dead, so cards have to be fetched again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/pipeline/addStepsPopup.hpp"
#include "pelmor/casabel/pipeline/catalogueRows.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/searchBox.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/catalogueFixture.hpp"
#include "pelmor/casabel/tests/editorWindow.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::ParamMap;
using pelmor::image::ParamMeta;
using vistral::ui::Point;
using vistral::ui::Rect;

// Stands behind the probe steps, which need a registered action but never have to change an image.
// Its empty metadata does not matter, since the tests use what is passed to registerAction.
class NoOpAction final : public pelmor::image::Action {
public:
    std::error_code perform(vips::VImage&) override { return {}; }
    ActionMeta meta() override { return {}; }
    ParamMap params() override { return {}; }
};

// Registers an action under the given name. With a parameter, the integer "amount" starts at 5,
// which gives the card a field to edit.
void registerProbe(const std::string& name, bool withParam) {
    ActionMeta meta{name, {}, "blur", "", "Test"};
    if (withParam) meta.params.push_back(test::intParam("amount", 5));
    pelmor::image::registerAction(meta, [](const ParamMap&) {
        return std::expected<std::unique_ptr<pelmor::image::Action>, std::error_code>(std::make_unique<NoOpAction>());
    });
}

// The pipeline section 800 wide at (20, 20) of the window; like the main window, the test gives it
// its preferred height whenever that changes.
class PipelineCardsTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        catalogue = std::make_unique<test::BuiltinCatalogue>();
        for (const char* name : {"P1", "P2", "P3"}) registerProbe(name, false);
        registerProbe("Tuned", true);

        // The window owns the section; the member is a plain pointer for the tests to use.
        section = window->addChild(std::make_unique<PipelineSection>());
        section->heightChanged().connect([this] {
            // The signal is logged before the new geometry is set, so whatever the resize causes
            // comes later in the log.
            log.push_back("height");
            section->setGeometry(Rect(20, 20, 800, section->sizeHint().height));
        });
        section->changed().connect([this] { log.push_back("changed"); });
        // The first size has to be set by hand, as no height change has been reported yet.
        section->setGeometry(Rect(20, 20, 800, section->sizeHint().height));
        test::pump();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, so the section is gone before the catalogue
        // and the window's fixture.
        window->removeChild(section);
        catalogue.reset();
        EditorWindowTest::TearDown();
    }

    // Adds steps by name and empties the log afterwards, so a test sees only the signals of its
    // own actions. Each name has to be registered, as the lookup result is used unchecked.
    void append(const std::vector<std::string>& names) {
        for (const std::string& name : names) section->appendStep(pelmor::image::findAction(name)->meta);
        test::pump();
        log.clear();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const PipelineStep& step : section->steps()) out.push_back(step.meta.name);
        return out;
    }
    // Tops are relative to the card container, not to the window.
    std::vector<std::int32_t> cardTops() const {
        std::vector<std::int32_t> out;
        for (const StepCard* card : section->cards()) out.push_back(card->rect().top);
        return out;
    }
    // The grip's centre of a card, in window coordinates.
    Point grip(std::size_t i) const {
        // Relies on the widget tree: the grip is the first child of the card's first child. A new
        // widget put in front of either breaks every drag test.
        const vistral::ui::Widget* g = section->cards()[i]->children().front()->children().front().get();
        return {g->absoluteOrigin().x + g->width() / 2, g->absoluteOrigin().y + g->height() / 2};
    }
    static Point centre(const vistral::ui::Widget* w) {
        return {w->absoluteOrigin().x + w->width() / 2, w->absoluteOrigin().y + w->height() / 2};
    }
    // The pointer goes there before the button does, and the button stays down until release is
    // called.
    void press(Point p) {
        input->move(p.x, p.y);
        input->button(p.x, p.y, true);
        test::pump();
    }
    void moveTo(Point p) {
        input->move(p.x, p.y);
        test::pump();
    }
    void release(Point p) {
        input->button(p.x, p.y, false);
        test::pump();
    }

    std::unique_ptr<test::BuiltinCatalogue> catalogue;
    PipelineSection* section = nullptr;
    std::vector<std::string> log;
};

TEST_F(PipelineCardsTest, CardsStackWithGapsAndTheSectionFollowsTheirHeights) {
    EXPECT_EQ(section->cardContainer()->sizeHint().height, 0);
    // An empty section still needs 10 of space and 48 for its button.
    EXPECT_EQ(section->sizeHint().height, 58);

    append({"P1", "P2", "Tuned"});
    // A collapsed card is 56 high and the gap is 10, so tops are 66 apart.
    EXPECT_EQ(cardTops(), (std::vector<std::int32_t>{0, 66, 132}));
    EXPECT_EQ(section->sizeHint().height, 3 * 56 + 2 * 10 + 58);
    EXPECT_EQ(section->addButton()->rect(), Rect(0, 3 * 56 + 2 * 10 + 10, 800, 48));
    EXPECT_EQ(section->addButton()->tooltip(), "crop \u00b7 rotate \u00b7 watermark \u00b7 rename \u00b7 color\u2026");

    // Expanding changes heights only; removing rebuilds (height) before it tells of the change.
    StepCard* tuned = section->cards()[2];
    // The chevron expands the card.
    input->click(centre(tuned->chevron()).x, centre(tuned->chevron()).y);
    test::pump();
    EXPECT_EQ(log, std::vector<std::string>{"height"});
    EXPECT_EQ(section->sizeHint().height, 2 * 56 + tuned->preferredHeight() + 2 * 10 + 58);
    log.clear();
    input->click(centre(section->cards()[0]->removeButton()).x, centre(section->cards()[0]->removeButton()).y);
    test::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"height", "changed"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"P2", "Tuned"}));
    EXPECT_FALSE(section->cards()[1]->isExpanded()) << "every card is new after a rebuild";
}

TEST_F(PipelineCardsTest, TogglesAndEditsOfACardReachItsStep) {
    append({"P1", "Tuned"});
    StepCard* tuned = section->cards()[1];
    input->click(centre(tuned->enableToggle()).x, centre(tuned->enableToggle()).y);
    test::pump();
    EXPECT_FALSE(section->steps()[1].enabled);
    EXPECT_EQ(log, std::vector<std::string>{"changed"});

    input->click(centre(tuned->chevron()).x, centre(tuned->chevron()).y);
    test::pump();
    // The field is fetched after the card has been expanded.
    vistral::ui::TextField* amount = tuned->paramFields().front();
    input->click(centre(amount).x, centre(amount).y);
    // The caret has to stand behind the 5, so that typing 1 gives 51; the next two digits then
    // make it 5199.
    input->key(SDLK_END);
    test::type(*input, "1");
    test::pump();
    EXPECT_EQ(std::get<std::int32_t>(section->steps()[1].values.at("amount")), 51);
    test::type(*input, "99");  // out of range: the card shows an invalid field
    test::pump();
    EXPECT_TRUE(tuned->hasInvalidField());
    // The step was switched off at the start of the test. It is switched on again because the
    // validity check covers enabled steps only.
    input->click(centre(tuned->enableToggle()).x, centre(tuned->enableToggle()).y);
    test::pump();
    EXPECT_FALSE(section->allEnabledStepsValid());
}

// One drag from a card's grip to toY. The dragged card's top moves by toY minus the grip's y: the
// first card dropped at 20 + 94 = 114 has moved 114 - 48 = 66. The other cards in tops stand where
// the drop would leave them.
struct DragCase {
    const char* what;
    std::vector<std::string> steps;
    std::size_t dragged;
    std::int32_t toY;  // pointer y in window coordinates at the drop
    std::size_t target;
    std::vector<std::int32_t> tops;  // every card's top while the pointer is there
    std::vector<std::string> order;  // after the drop
};

TEST_F(PipelineCardsTest, DraggingShiftsThePassedCardsAndTheDropMovesTheStep) {
    // Cards at 0, 66 and 132 of the container, which starts at window y 20; middles at 28, 94, 160.
    // Grips are at window y 48, 114 and 180; the dragged card follows the pointer.
    const std::vector<DragCase> cases{
        {"one card: always target 0", {"P1"}, 0, 300, 0, {300 - 48}, {"P1"}},
        {"first past the second's middle", {"P1", "P2", "P3"}, 0, 20 + 94, 1, {66, 0, 132}, {"P2", "P1", "P3"}},
        {"first just above the second's middle", {"P1", "P2", "P3"}, 0, 20 + 93, 0, {65, 66, 132}, {"P1", "P2", "P3"}},
        {"last above the first's middle", {"P1", "P2", "P3"}, 2, 20 + 20, 0, {66, 132, 132 + 40 - 180}, {"P3", "P1", "P2"}},
        {"first below everything", {"P1", "P2", "P3"}, 0, 20 + 400, 2, {372, 0, 66}, {"P2", "P3", "P1"}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty section, and append clears the log of what this causes.
        section->clear();
        append(c.steps);
        const Point from = grip(c.dragged);
        press(from);
        moveTo({from.x, c.toY});
        EXPECT_EQ(section->dragTarget(), c.target);
        EXPECT_EQ(cardTops(), c.tops);
        EXPECT_TRUE(section->cards()[c.dragged]->isDragging());
        EXPECT_EQ(names(), c.steps) << "nothing moves before the drop";
        release({from.x, c.toY});
        EXPECT_EQ(names(), c.order);
        // A drop on the card's own place must stay silent: no rebuild and no signal.
        const bool moved = c.order != c.steps;
        EXPECT_EQ(log, moved ? (std::vector<std::string>{"height", "changed"}) : std::vector<std::string>{});
        const std::vector<std::int32_t> stacked{0, 66, 132};
        // Compares as many of the three stacked tops as the case has steps.
        EXPECT_EQ(cardTops(), std::vector<std::int32_t>(stacked.begin(), stacked.begin() + static_cast<std::ptrdiff_t>(c.steps.size())));
        for (const StepCard* card : section->cards()) EXPECT_FALSE(card->isDragging());
    }
}

TEST_F(PipelineCardsTest, MovingBackReturnsAPassedCardAndAnExpandedCardShiftsByItsFullHeight) {
    append({"Tuned", "P2", "P3"});
    StepCard* tuned = section->cards()[0];
    input->click(centre(tuned->chevron()).x, centre(tuned->chevron()).y);
    test::pump();
    const std::int32_t h = tuned->preferredHeight();
    ASSERT_GT(h, 56);
    const std::vector<std::int32_t> start = cardTops();
    // The gap follows the expanded card, so the second starts at h + 10 and the third at h + 10 +
    // 66.
    ASSERT_EQ(start, (std::vector<std::int32_t>{0, h + 10, h + 76}));

    const Point from = grip(0);
    press(from);
    // The middle of the second card where it rests: 20 for the container, its top, and half of 56.
    // The threshold stays there even after the card has shifted, which is why one pixel back is
    // enough to undo the move.
    const std::int32_t pastSecond = 20 + start[1] + 28;
    moveTo({from.x, pastSecond});
    EXPECT_EQ(section->dragTarget(), 1u);
    // The passed card moves up by the dragged card's full height and the gap, which brings it to
    // 0.
    EXPECT_EQ(cardTops()[1], start[1] - (h + 10));
    moveTo({from.x, pastSecond - 1});  // back above the middle: the card returns on the same move
    EXPECT_EQ(section->dragTarget(), 0u);
    EXPECT_EQ(cardTops()[1], start[1]);
    moveTo({from.x, pastSecond + 5});
    release({from.x, pastSecond + 5});
    EXPECT_EQ(names(), (std::vector<std::string>{"P2", "Tuned", "P3"}));
    for (const StepCard* card : section->cards()) EXPECT_FALSE(card->isExpanded()) << "collapsed after the drop";
}

// The removal and the drop rebuild every card, the one whose signal runs included; the rebuild
// waits for the UI loop, so the card's later slots still find it alive (ASan would catch the
// freed card otherwise), and a second request made for the same cards changes nothing.
TEST_F(PipelineCardsTest, RemovalAndDropRebuildOnlyAfterTheCardsSignalEnded) {
    append({"P1", "P2", "P3"});
    std::vector<std::string> seen;
    // These slots read the card's metadata, so they touch the card after the section has been
    // asked to remove or move it.
    for (StepCard* card : section->cards()) {
        card->removeRequested().connect([card, &seen] { seen.push_back("remove " + card->meta().name); });
        card->dragEnded().connect([card, &seen] { seen.push_back("drop " + card->meta().name); });
    }
    const Point remove = centre(section->cards()[1]->removeButton());
    input->click(remove.x, remove.y);
    input->click(remove.x, remove.y);  // the second click lands before the rebuild runs
    test::pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"remove P2", "remove P2"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"P1", "P3"})) << "one step removed, not two";
    EXPECT_EQ(log, (std::vector<std::string>{"height", "changed"}));

    // The removal has replaced the cards, so the slots have to be connected to the new ones.
    for (StepCard* card : section->cards()) {
        card->dragEnded().connect([card, &seen] { seen.push_back("drop " + card->meta().name); });
    }
    const Point from = grip(0);
    press(from);
    // Two cards are left, and the second one's middle is at 94, so the pointer 5 below it makes P1
    // trade places with P3.
    moveTo({from.x, 20 + 94 + 5});
    release({from.x, 20 + 94 + 5});
    EXPECT_EQ(seen.back(), "drop P1");
    EXPECT_EQ(names(), (std::vector<std::string>{"P3", "P1"}));
}

// Cards rebuilt in the middle of a drag (a preset applied, say) end it: the old card's moves and
// release change nothing.
TEST_F(PipelineCardsTest, ARebuildDuringADragEndsIt) {
    append({"P1", "P2", "P3"});
    const Point from = grip(0);
    press(from);
    // The pointer is now at 28 + 80 = 108 in the container, past the second card's middle at 94,
    // so a move is pending when the steps are replaced.
    moveTo({from.x, from.y + 80});
    section->setSteps({PresetStep{"P3", {}, true}, PresetStep{"P2", {}, true}});
    // Drops the signals of setSteps itself, so that the log shows only what the rest of the drag
    // causes.
    log.clear();
    moveTo({from.x, from.y + 150});
    release({from.x, from.y + 150});
    EXPECT_EQ(names(), (std::vector<std::string>{"P3", "P2"}));
    EXPECT_EQ(cardTops(), (std::vector<std::int32_t>{0, 66}));
    EXPECT_EQ(section->dragTarget(), std::nullopt);
    EXPECT_TRUE(log.empty());
}

TEST_F(PipelineCardsTest, TheAddStepsButtonTogglesAFreshCentredPopupThatAppendsSteps) {
    append({"P1", "P1"});
    const Point button = centre(section->addButton());
    input->click(button.x, button.y);
    test::pump();
    AddStepsPopup* popup = section->addStepsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isAttached());
    // Names are kept once for each step, so duplicates show how often an action is used.
    EXPECT_EQ(popup->inUseNames(), (std::vector<std::string>{"P1", "P1"}));
    // A popup 600 wide, centred in 900, starts at 150.
    EXPECT_EQ(popup->rect().left, (900 - 600) / 2);
    EXPECT_TRUE(popup->searchBox()->field()->hasFocus());

    // Choosing the same row twice appends two steps; the popup stays open.
    test::type(*input, "p2");
    test::pump();
    elapse(std::chrono::milliseconds(10));
    detail::ActionRow* row = nullptr;
    for (const auto& child : popup->rowsContainer()->children()) {
        // The container may hold other widgets besides action rows; the cast skips them.
        if (auto* r = dynamic_cast<detail::ActionRow*>(child.get()); r && r->title() == "P2") row = r;
    }
    ASSERT_NE(row, nullptr);
    const Point at = centre(row);
    input->click(at.x, at.y);
    input->click(at.x, at.y);
    test::pump();
    EXPECT_EQ(names(), (std::vector<std::string>{"P1", "P1", "P2", "P2"}));
    EXPECT_TRUE(popup->isAttached());

    // A press on the button, left of the popup, only closes it; the next click opens a fresh one.
    const Point moved{section->addButton()->absoluteOrigin().x + 30, centre(section->addButton()).y};
    ASSERT_LT(moved.x, popup->rect().left);
    input->click(moved.x, moved.y);
    test::pump();
    // A popup closed by a press outside is detached, but the section still returns its pointer;
    // toggling it shut, as at the end of this test, resets the pointer to null.
    EXPECT_FALSE(section->addStepsPopup()->isAttached());
    input->click(moved.x, moved.y);
    test::pump();
    ASSERT_NE(section->addStepsPopup(), nullptr);
    EXPECT_TRUE(section->addStepsPopup()->isAttached());
    // The fresh popup sees all four steps, the two appended through the old one included.
    EXPECT_EQ(section->addStepsPopup()->inUseNames().size(), 4u);

    section->toggleAddStepsPopup();
    EXPECT_EQ(section->addStepsPopup(), nullptr);
    EXPECT_TRUE(window->popups().empty());
}

TEST_F(PipelineCardsTest, RestyleKeepsStepsExpansionAndThePopup) {
    append({"Tuned", "P1"});
    StepCard* tuned = section->cards()[0];
    input->click(centre(tuned->chevron()).x, centre(tuned->chevron()).y);
    test::pump();
    section->toggleAddStepsPopup();
    // Takes whichever mode is not active, so that the restyle has a real change to deal with.
    const vistral::ui::ColorMode other =
        app.colorMode() == vistral::ui::ColorMode::Dark ? vistral::ui::ColorMode::Light : vistral::ui::ColorMode::Dark;
    applyColorMode(other);
    section->restyle();
    test::pump();
    // The same pointer proves that the card was restyled in place; a rebuild would have made a
    // new, collapsed one.
    EXPECT_EQ(section->cards()[0], tuned);
    EXPECT_TRUE(tuned->isExpanded());
    EXPECT_TRUE(section->addStepsPopup()->isAttached());
    EXPECT_EQ(names(), (std::vector<std::string>{"Tuned", "P1"}));
}

}  // namespace
}  // namespace pelmor::casabel
