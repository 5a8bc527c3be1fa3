/*
 * Drives the number fields of a parameter panel with simulated keys and clicks, alone and in
 * groups whose unit can be switched, and checks what comes back. Most tests build a panel with
 * show() from an action's parameters and stored values, then edit with clear(), type() and key().
 * Results arrive on three paths: the reports of accepted values, the invalid look of a field, and
 * the history in validity. take() hands over the reports gathered since the previous take(), so a
 * test calls it to drop the noise of a preparing step. validity keeps growing until a test clears
 * it. Two tests leave the panel out and give the builders a validity tracker of their own.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/numericParamFields.hpp"
#include "pelmor/casabel/pipeline/unitAwareFieldGroup.hpp"
#include "pelmor/casabel/tests/paramPanelFixture.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/image/actions/cropAction.hpp"
#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::DoubleRange;
using pelmor::image::EnumOptions;
using pelmor::image::IntRange;
using pelmor::image::param;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;
using pelmor::image::UnitAlternative;
using test::oneParam;
using test::Report;
using vistral::ui::TextField;

class NumberField : public test::ParamPanelTest {
protected:
    // Fields are numbered in the order of their parameters; at() throws for one that was not
    // built, which fails the test.
    TextField& field(std::size_t i = 0) { return *textFields.at(i); }
};

TEST_F(NumberField, ClearingThenTypingReportsEveryValidKeystroke) {
    show(oneParam(param("quality", 80, IntRange{1, 100, {}})), {{"quality", 80}});
    ASSERT_EQ(textFields.size(), 1u);
    EXPECT_EQ(field().text(), "80");
    EXPECT_EQ(field().alignment(), TextField::Alignment::Center);
    EXPECT_EQ(field().sizeHint(), (vistral::ui::Size{64, 30}));

    // Clearing passes through shorter texts: 80 becomes 8, which lies in 1 to 100 and is reported,
    // and then the empty text, which reports nothing and makes the field invalid.
    clear(field());
    EXPECT_EQ(take(), (std::vector<Report>{{"quality", 8}}));
    EXPECT_TRUE(showsInvalid(field()));
    EXPECT_EQ(validity, std::vector<bool>{true});

    type(field(), "1");
    EXPECT_EQ(take(), (std::vector<Report>{{"quality", 1}}));
    EXPECT_FALSE(showsInvalid(field()));
    // A mended field must get the theme's own style back, not merely lose the invalid look.
    EXPECT_EQ(field().style(), vistral::ui::currentTheme()->textFieldStyle());
    // The starting valid state is not announced, so the history holds one entry for the emptied
    // field and one for its repair.
    EXPECT_EQ(validity, (std::vector<bool>{true, false}));

    type(field(), "2");
    EXPECT_EQ(take(), (std::vector<Report>{{"quality", 12}}));
    EXPECT_EQ(validity, (std::vector<bool>{true, false}));  // untouched

    type(field(), "0");  // 120 is out of range: the step keeps 12
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(showsInvalid(field()));
    EXPECT_EQ(validity, (std::vector<bool>{true, false, true}));
}

TEST_F(NumberField, BlanksBeforeTheNumberAreReadButNotAfterIt) {
    show(oneParam(param("quality", 80, IntRange{1, 100, {}})), {{"quality", 80}});
    clear(field());
    take();
    // The blank alone reports nothing, then " 1" gives 1 and " 12" gives 12.
    type(field(), " 12");
    EXPECT_EQ(take(), (std::vector<Report>{{"quality", 1}, {"quality", 12}}));
    // The blank makes the whole text "12 " unreadable; 12 is not reported a second time.
    type(field(), " ");
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(showsInvalid(field()));
}

TEST_F(NumberField, DoubleFieldsReportDoublesEvenWhenTheNumberStaysTheSame) {
    show(oneParam(param("sigma", 1.5, DoubleRange{0.1, 10, {}})), {{"sigma", 1.5}});
    // Emptying 1.5 passes through readable texts such as "1", so the take() that follows drops
    // those reports.
    clear(field());
    take();
    type(field(), "2.5");
    // There is one report for each readable text, not for each new value: "2" and "2." both read
    // as 2.0, then "2.5" as 2.5.
    EXPECT_EQ(take(), (std::vector<Report>{{"sigma", 2.0}, {"sigma", 2.0}, {"sigma", 2.5}}));
}

// A 64-bit conversion would take the first; the second and third convert but are no numbers.
TEST_F(NumberField, NumbersBeyondThe32BitRangeInfinityAndNanAreInvalid) {
    const auto intMax = std::numeric_limits<std::int32_t>::max();
    // The count's range is the whole 32-bit range, so its largest value must still pass and the
    // next integer must not.
    show(ActionMeta{"Probe",
                    {param("count", 0, IntRange{std::numeric_limits<std::int32_t>::min(), intMax, {}}),
                     param("scale", 1.0, DoubleRange{-1e308, 1e308, {}})},
                    "", "", ""},
         {{"count", 0}, {"scale", 1.0}});
    clear(field(0));
    type(field(0), "2147483647");
    // The shorter texts on the way, 2, 21, 214 and so on, are reported too, so only the last
    // report matters.
    EXPECT_EQ(take().back(), (Report{"count", intMax}));
    EXPECT_FALSE(showsInvalid(field(0)));
    clear(field(0));
    take();
    type(field(0), "2147483648");
    // The tenth digit takes the text past the 32-bit maximum, so the last report is the nine-digit
    // number before it.
    EXPECT_EQ(take().back(), (Report{"count", 214748364}));
    EXPECT_TRUE(showsInvalid(field(0)));

    // None of the partly typed texts is a number either, so an empty take() shows that each
    // keystroke was refused. "-infinity" also passes through "-inf", another spelling of infinity.
    for (const char* text : {"inf", "nan", "-infinity"}) {
        clear(field(1));
        take();
        type(field(1), text);
        EXPECT_TRUE(take().empty()) << text;
        EXPECT_TRUE(showsInvalid(field(1))) << text;
    }
}

// The panel always listens; a builder given no callback does not watch its field at all.
TEST_F(NumberField, WithoutAChangeCallbackAnyTextIsTakenAsItIs) {
    const ParamMeta quality = param("quality", 80, IntRange{1, 100, {}});
    auto tracker = std::make_shared<detail::ValidityTracker>();
    detail::TextFieldList fields;
    // The result is kept in a variable while the test works on the field, because the list only
    // points to it.
    auto built = detail::buildNumericField(quality, nullptr, {}, &fields, nullptr, tracker);
    ASSERT_EQ(fields.size(), 1u);
    fields[0]->setText("abc");
    EXPECT_FALSE(showsInvalid(*fields[0]));
    // The unwatched field is neither counted as invalid nor entered among the judged ones, though
    // "abc" is no number.
    EXPECT_EQ(tracker->invalidCount, 0);
    EXPECT_TRUE(tracker->judgedFields.empty());
}

// A stored preset may hold another type; the field shows that instead of throwing.
TEST_F(NumberField, AStoredValueOfTheWrongTypeShowsTheFieldInvalidUntilANumberIsTyped) {
    show(ActionMeta{"Probe",
                    {param("quality", 80, IntRange{1, 100, {}}), param("sigma", 1.5, DoubleRange{0.1, 10, {}}),
                     param("radius", 2, IntRange{1, 50, {}})},
                    "", "", ""},
         {{"quality", std::string{"high"}}, {"sigma", true}, {"radius", 2.0}});
    // Text and a bool leave their fields empty. The double 2.0 is shown as "2" but is still
    // invalid, because radius takes an integer: a filled field is no proof of a fitting type.
    EXPECT_EQ(field(0).text(), "");
    EXPECT_EQ(field(1).text(), "");
    EXPECT_EQ(field(2).text(), "2");
    for (auto* f : textFields) {
        EXPECT_TRUE(showsInvalid(*f));
    }
    EXPECT_EQ(validity, std::vector<bool>{true});  // once, when the build is done

    // Each is read in the mode its parameter takes, so typing mends it.
    type(field(0), "3");
    type(field(1), "3");
    // This field already shows "2", so typing alone would make "24". Emptying it reports nothing
    // and leaves it invalid, so the history gets no entry from it.
    clear(field(2));
    type(field(2), "4");
    EXPECT_EQ(take(), (std::vector<Report>{{"quality", 3}, {"sigma", 3.0}, {"radius", 4}}));
    // The listener hears whether some field is still invalid each time one changes state: true
    // from the build, true with two left, true with one left, then false.
    EXPECT_EQ(validity, (std::vector<bool>{true, true, true, false}));
}

TEST_F(NumberField, DisablingKeepsTheInvalidBorderAndTheCount) {
    show(ActionMeta{"Probe",
                    {param("mode", std::string{"custom"}, EnumOptions{"custom", "auto"}),
                     param("level", 5, IntRange{0, 10, {}}).enabledWhen("mode", {"custom"})},
                    "", "", ""},
         {{"mode", std::string{"custom"}}, {"level", 5}});
    ASSERT_TRUE(field().isEnabled());
    clear(field());
    ASSERT_TRUE(showsInvalid(field()));
    // Forgets the entry made by clearing, so that the check below sees only what disabling causes.
    validity.clear();

    // Switching the mode goes through the segmented choice: focus it, then the arrow key.
    auto* choice = panel->blocks().at(0)->children().at(1)->children().at(0).get();
    // The click lands on the first segment, "custom", which is already chosen, so it gives the
    // focus without a report.
    input.click(choice->absoluteOrigin().x + 4, choice->absoluteOrigin().y + 15);
    testsupport::pump();
    key(SDLK_RIGHT);
    // This take() covers the whole test so far, so it also shows that emptying "5" reported
    // nothing.
    EXPECT_EQ(take(), (std::vector<Report>{{"mode", std::string{"auto"}}}));
    EXPECT_FALSE(field().isEnabled());
    EXPECT_TRUE(showsInvalid(field()));
    // A disabled field still counts as invalid; had it left the count, a false would have been
    // recorded here.
    EXPECT_TRUE(validity.empty());
    key(SDLK_LEFT);
    EXPECT_TRUE(field().isEnabled());
}

// --- unit groups

ParamMeta dimension(std::string name, std::int32_t pixels) {
    // A pixel number from 1 to 10000 that may also be a percentage from 1 to 1000, starting at
    // 100. The shared group name puts such parameters into one block with their unit selector.
    return param(std::move(name), pixels, IntRange{1, 10000, {}})
        .unit(Unit::Pixels)
        .alternatives({UnitAlternative{Unit::Percent, IntRange{1, 1000, {}}, 100}})
        .group("dimensions");
}

// Two numbers governed by one selector. Their order fixes the indexes used by width() and
// height().
ActionMeta resizeLike() {
    return ActionMeta{"Resize",
                      {dimension("width", 800), dimension("height", 600),
                       param("dimensionsUnit", std::string{"Pixels"}, EnumOptions{"Pixels", "Percent"})
                           .unitSelector()
                           .group("dimensions")},
                      "resize", "", "Transform"};
}

// Finds the parts of the panel's first block by position: the header is its first child, the row
// of fields its second, and the unit choice the last child of that row. A change in that structure
// has to be followed here.
class UnitGroup : public test::ParamPanelTest {
protected:
    vistral::ui::Label& header() {
        // The cast to a reference throws when the child is no label, so a changed structure fails
        // the test at once.
        return dynamic_cast<vistral::ui::Label&>(*panel->blocks().at(0)->children().at(0));
    }
    vistral::ui::Widget& row() { return *panel->blocks().at(0)->children().at(1); }
    vistral::ui::Widget& unitChoice() { return *row().children().back(); }
    // Focuses the unit choice on its first segment and moves the selection with an arrow key.
    void switchUnit(SDL_Keycode arrow) {
        // The click also selects the first segment, so it is left out while the choice has the
        // focus. Otherwise a right arrow pressed at Percent would go back to Pixels first and
        // report changes, where the test below expects none.
        if (!unitChoice().hasFocus()) {
            input.click(unitChoice().absoluteOrigin().x + 4, unitChoice().absoluteOrigin().y + 15);
            // The click must be handled before the key is sent, or the arrow would go to whatever
            // had the focus before.
            testsupport::pump();
        }
        key(arrow);
    }
    TextField& width() { return *textFields.at(0); }
    TextField& height() { return *textFields.at(1); }
};

TEST_F(UnitGroup, EachUnitKeepsItsOwnLastValue) {
    show(resizeLike(), {{"width", 800}, {"height", 600}, {"dimensionsUnit", std::string{"Pixels"}}});
    EXPECT_EQ(header().text(), "DIMENSIONS (PX)");
    ASSERT_EQ(row().children().size(), 4u);  // field, "x", field, unit choice
    EXPECT_EQ(dynamic_cast<vistral::ui::Label&>(*row().children()[1]).text(), "x");

    // Percent has no remembered values yet, so both fields take its default of 100. The unit is
    // reported ahead of the numbers.
    switchUnit(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"dimensionsUnit", std::string{"Percent"}}, {"width", 100},
                                           {"height", 100}}));
    EXPECT_EQ(header().text(), "DIMENSIONS (%)");
    EXPECT_EQ(width().text(), "100");

    clear(width());
    type(width(), "50");
    EXPECT_EQ(take().back(), (Report{"width", 50}));

    switchUnit(SDLK_LEFT);
    EXPECT_EQ(take(), (std::vector<Report>{{"dimensionsUnit", std::string{"Pixels"}}, {"width", 800},
                                           {"height", 600}}));
    EXPECT_EQ(header().text(), "DIMENSIONS (PX)");

    // Percent now has a memory for width, the 50 typed above, while height was never edited there
    // and returns to 100.
    switchUnit(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"dimensionsUnit", std::string{"Percent"}}, {"width", 50},
                                           {"height", 100}}));
    EXPECT_EQ(width().text(), "50");
    EXPECT_EQ(height().text(), "100");

    switchUnit(SDLK_RIGHT);  // already the last unit
    EXPECT_TRUE(take().empty());
}

TEST_F(UnitGroup, ATextThatStaysTheSameIsNotCommittedAgain) {
    // 100 is both the stored pixel width and the default percentage, so the switch leaves that
    // text as it is and only height, going from 600 to 100, is reported.
    show(resizeLike(), {{"width", 100}, {"height", 600}, {"dimensionsUnit", std::string{"Pixels"}}});
    switchUnit(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"dimensionsUnit", std::string{"Percent"}}, {"height", 100}}));
}

// A field judges its number as a run does: by the range of the unit its selector names now.
TEST_F(UnitGroup, ANumberMustFitTheUnitChosen) {
    // Typing replaces the field's text; Pixels and Percent click that unit's segment.
    enum class Act { Type, Pixels, Percent };
    // The text is used by Type alone; the two clicks leave it empty.
    struct Step {
        Act act;
        std::string text = {};
    };
    struct Case {
        const char* what;
        ActionMeta action;
        std::string unit;   // the selector's stored value
        std::size_t block;  // the unit group's
        std::size_t field;  // among the panel's text fields
        const char* number;  // the field's parameter
        std::vector<Step> steps;
        bool invalid;
        // Needed where the stored number must differ from the default, as with the 800 % that does
        // not fit its unit.
        pelmor::image::ParamMap stored = {};  // over the defaults of the stored unit
    };
    const ActionMeta blur = pelmor::image::GaussianBlurAction::actionMeta();
    const ActionMeta crop = pelmor::image::CropAction::actionMeta();
    const std::vector<Case> cases = {
        {"blur 0.2 px, a percent only", blur, "Pixels", 0, 0, "sigma", {{Act::Type, "0.2"}}, true},
        {"blur 0.2 %", blur, "Percent", 0, 0, "sigma", {{Act::Type, "0.2"}}, false},
        {"blur 50 %, pixels only", blur, "Percent", 0, 0, "sigma", {{Act::Type, "50"}}, true},
        {"blur 50 px", blur, "Pixels", 0, 0, "sigma", {{Act::Type, "50"}}, false},
        {"crop width 800 %, pixels only", crop, "Percent", 1, 2, "width", {{Act::Type, "800"}}, true},
        {"crop width 800 px", crop, "Pixels", 1, 2, "width", {{Act::Type, "800"}}, false},
        {"crop width 50.5 %", crop, "Percent", 1, 2, "width", {{Act::Type, "50.5"}}, false},
        // Back in pixels the remembered 800 is the text already shown: it is judged again, and taken.
        {"800 typed in %, then px", crop, "Pixels", 1, 2, "width",
         {{Act::Percent}, {Act::Type, "800"}, {Act::Pixels}}, false},
        // A stored 800 % comes back as the same text after a visit to pixels, and no longer fits.
        {"stored 800 %, px, then %", crop, "Percent", 1, 2, "width", {{Act::Pixels}, {Act::Percent}}, true,
         {{"width", 800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelmor::image::ParamMap values = c.stored;
        for (const ParamMeta& p : c.action.params) {
            // try_emplace keeps a value that the case stores itself. Each selector gets the case's
            // unit, and the other parameters get the default belonging to that unit, so that only
            // the edited number can be at fault.
            values.try_emplace(p.name, p.unitSelector ? ParamValue{c.unit}
                                                      : detail::defaultForUnit(p, detail::parseUnitName(c.unit)));
        }
        show(c.action, values);
        // Drops the entries of earlier cases and of this build, which may already find a stored
        // number invalid.
        validity.clear();
        // The field and the choice are looked up after show(), since each case builds its own
        // panel.
        TextField& field = *textFields.at(c.field);
        auto& choice = *panel->blocks().at(c.block)->children().at(1)->children().back();
        for (const Step& step : c.steps) {
            if (step.act == Act::Type) {
                clear(field);
                type(field, step.text);
                continue;
            }
            // The segments are Pixels, then Percent.
            const auto origin = choice.absoluteOrigin();
            input.click(step.act == Act::Pixels ? origin.x + 4 : origin.x + choice.width() - 6,
                        origin.y + choice.height() / 2);
            testsupport::pump();
        }
        // Replays the reports in order over the starting values, the later ones replacing the
        // earlier, which gives the values the step ends up with.
        for (const Report& r : take()) {
            values[r.name] = r.value;
        }
        EXPECT_EQ(showsInvalid(field), c.invalid);
        // The last entry tells the present state; an empty history means that the steps changed
        // nothing, which counts as valid.
        EXPECT_EQ(!validity.empty() && validity.back(), c.invalid);
        // An invalid field is left out because its text and the step differ by design: the step
        // keeps the last number that was accepted.
        if (!c.invalid) {
            // What the field shows is what the step holds, and a run takes it.
            EXPECT_EQ(detail::formatValue(&values.at(c.number)), field.text());
            EXPECT_FALSE(pelmor::image::validateParams(c.action, values));
        }
    }
}

TEST_F(UnitGroup, EachUnitParsesInItsOwnNumberType) {
    // Percent is read as a double and Pixels as an integer, so the same typed text must give
    // different results in the two units.
    const ActionMeta sharpen{"Sharpen",
                          {param("amount", 50.0, DoubleRange{0, 100, {}})
                               .unit(Unit::Percent)
                               .alternatives({UnitAlternative{Unit::Pixels, IntRange{0, 500, {}}, 10}})
                               .group("amount"),
                           param("amountUnit", std::string{"Percent"}, EnumOptions{"Percent", "Pixels"})
                               .unitSelector()
                               .group("amount")},
                          "", "", ""};
    show(sharpen, {{"amount", 50.0}, {"amountUnit", std::string{"Percent"}}});
    const std::string dash = "\xE2\x80\x93";
    // The header of this group carries the range as well as the unit, and both must follow the
    // switch.
    EXPECT_EQ(header().text(), "AMOUNT (%, 0" + dash + "100)");
    clear(width());
    type(width(), "12.5");
    EXPECT_EQ(take().back(), (Report{"amount", 12.5}));

    switchUnit(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"amountUnit", std::string{"Pixels"}}, {"amount", 10}}));
    EXPECT_EQ(header().text(), "AMOUNT (PX, 0" + dash + "500)");
    clear(width());
    take();
    type(width(), "12.5");
    // In pixels "1" and "12" are integers and are reported; "12." and "12.5" are not, so the step
    // stays at 12 while the field shows invalid.
    EXPECT_EQ(take(), (std::vector<Report>{{"amount", 1}, {"amount", 12}}));
    EXPECT_TRUE(showsInvalid(width()));
}

TEST_F(UnitGroup, WithoutACallbackFieldsAreStillJudgedButNothingIsReported) {
    const ActionMeta resize = resizeLike();
    // The group points into the parameters of the local action, so that action must outlive it.
    const detail::ParamGroup group = {&resize.params[0], &resize.params[1], &resize.params[2]};
    auto tracker = std::make_shared<detail::ValidityTracker>();
    std::vector<bool> told;
    tracker->onValidity = [&](bool invalid) { told.push_back(invalid); };
    // The block goes straight into the window, so header(), row() and unitChoice(), which go
    // through the panel, are of no use here. width() works because the block fills textFields.
    auto* block = window.addChild(std::make_unique<detail::UnitAwareFieldGroup>(
        group, pelmor::image::ParamMap{{"width", 800}, {"height", 600}, {"dimensionsUnit", std::string{"Pixels"}}},
        detail::ParamChange{}, &textFields, tracker));
    block->setGeometry(vistral::ui::Rect(0, 0, block->sizeHint().width, block->sizeHint().height));
    window.setVisible(true);
    testsupport::pump();
    auto& choice = *block->children().at(1)->children().back();

    clear(width());
    EXPECT_TRUE(showsInvalid(width()));
    EXPECT_EQ(tracker->invalidCount, 1);
    type(width(), "7");
    EXPECT_FALSE(showsInvalid(width()));
    // 800 shrinks through 80 and 8, both valid, so only the empty text and the typed 7 change the
    // state.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    choice.setFocused(true);
    key(SDLK_RIGHT);
    EXPECT_EQ(width().text(), "100");
    key(SDLK_LEFT);
    EXPECT_EQ(width().text(), "7");  // remembered though nobody is told
    // The window belongs to the fixture and outlives this body, while the block was built from the
    // local action and its tracker writes to the local list. It has to go before they do.
    window.removeChild(block);
}

TEST_F(UnitGroup, ASelectorThatNamesNoUnitSelectsNoSegment) {
    // The name must match exactly: "pixels" is not "Pixels", so the header shows no unit.
    show(resizeLike(), {{"width", 800}, {"height", 600}, {"dimensionsUnit", std::string{"pixels"}}});
    EXPECT_EQ(header().text(), "DIMENSIONS");
    // The focus is set directly because a click would select the segment under it and end the
    // state being tested.
    unitChoice().setFocused(true);
    key(SDLK_LEFT);  // from no selection to the last segment
    EXPECT_EQ(take(), (std::vector<Report>{{"dimensionsUnit", std::string{"Percent"}}, {"width", 100},
                                           {"height", 100}}));
}

// A stored preset may hold a number where the unit's name belongs, or text where a number belongs.
TEST_F(UnitGroup, StoredValuesOfTheWrongTypeShowInvalidFields) {
    show(resizeLike(), {{"width", std::string{"wide"}}, {"height", 600}, {"dimensionsUnit", 1}});
    EXPECT_EQ(header().text(), "DIMENSIONS");
    EXPECT_EQ(width().text(), "");
    EXPECT_TRUE(showsInvalid(width()));
    // Without a named unit the fields still judge integers: 600 stands, and the 9 typed below is
    // accepted.
    EXPECT_FALSE(showsInvalid(height()));
    EXPECT_EQ(validity, std::vector<bool>{true});
    type(width(), "9");
    EXPECT_EQ(take(), (std::vector<Report>{{"width", 9}}));
    // Only width was counted as invalid, so mending it is enough; the unreadable selector adds
    // nothing to the count.
    EXPECT_EQ(validity, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pelmor::casabel
