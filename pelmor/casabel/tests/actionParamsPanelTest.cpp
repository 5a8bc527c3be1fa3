/*
 * Tests the panel that shows a step's parameters: how parameters become blocks, how the blocks are
 * sized and flowed, and how edits, conditions and theme switches reach the controls. Most tests
 * describe a small made-up action, hand it to show() with its values, and then look at the panel's
 * blocks, the collected text fields, the reports from take() and the validity flags, where true
 * means invalid. The last two go through the built-in catalogue, first with defaults and edits,
 * then with values of the wrong type.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/blockFlow.hpp"
#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/casabel/tests/paramPanelFixture.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::ColorOptions;
using pelmor::image::DoubleRange;
using pelmor::image::EnumOptions;
using pelmor::image::IntRange;
using pelmor::image::param;
using pelmor::image::ParamMap;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;
using test::Report;
using vistral::ui::Label;
using vistral::ui::Size;

// Copies the defaults with their types unchanged, so the values can be compared with them again
// after a round of edits.
ParamMap defaultsOf(const ActionMeta& meta) {
    ParamMap values;
    for (const auto& p : meta.params) {
        values[p.name] = p.defaultValue;
    }
    return values;
}

class ParamsPanel : public test::ParamPanelTest {};

TEST_F(ParamsPanel, PreferredHeightBeforeAndAfterTheFirstLayout) {
    // The callbacks are empty and the output lists null, so this also covers a panel whose owner
    // wants neither.
    auto empty = buildActionParamsPanel(ActionMeta{"Invert", {}, "", "", ""}, {}, {}, nullptr, {}, nullptr);
    EXPECT_EQ(empty->sizeHint(), (Size{0, 84}));
    EXPECT_EQ(empty->contentHeight(), 84);
    // The height of 84 holds until a width is known; the first layout replaces it with what the
    // content takes, 32 for an action without parameters.
    empty->layoutForWidth(500);
    EXPECT_EQ(empty->sizeHint(), (Size{0, 32}));
    EXPECT_TRUE(empty->children().empty());
}

TEST_F(ParamsPanel, MembersOfOneGroupShareABlockWhereverTheyStand) {
    // Here b stands between the two members of g. The group's block takes the place of its first
    // member, so it comes before b although c comes after.
    show(ActionMeta{"Probe",
                    {param("a", 1, IntRange{0, 9, {}}).group("g"), param("b", std::string{"t"}),
                     param("c", 2, IntRange{0, 9, {}}).group("g")},
                    "", "", ""},
         {{"a", 1}, {"b", std::string{"t"}}, {"c", 2}});
    ASSERT_EQ(panel->blocks().size(), 2u);
    EXPECT_EQ(panel->children().size(), 2u);
    // The group: its header, then a, "x", c.
    auto& first = *panel->blocks()[0];
    EXPECT_EQ(dynamic_cast<Label&>(*first.children().at(0)).text(), "G");
    auto& row = *first.children().at(1);
    ASSERT_EQ(row.children().size(), 3u);
    EXPECT_EQ(row.children()[1]->sizeHint().height > 0, true);
    EXPECT_EQ(dynamic_cast<Label&>(*row.children()[1]).text(), "x");
    EXPECT_EQ(row.children()[0].get(), textFields[0]);
    EXPECT_EQ(row.children()[2].get(), textFields[1]);
    // Sizes: the row holds its children and the gaps between them, the block its header and row.
    const int separator = row.children()[1]->sizeHint().width;
    // Two number fields of 64, the separator, and two gaps of 8 between the three.
    EXPECT_EQ(row.sizeHint(), (Size{64 + separator + 64 + 16, 30}));
    const Size header = first.children()[0]->sizeHint();
    // The block is as wide as the wider of header and row; 36 is the gap of 6 plus the row's 30.
    EXPECT_EQ(first.sizeHint(), (Size{std::max(header.width, row.sizeHint().width), header.height + 36}));
    // The blocks' own layouts place the row 6 below the header, the controls 8 apart.
    EXPECT_EQ(row.rect().top, header.height + 6);
    EXPECT_EQ(row.children()[1]->rect().left, 64 + 8);
    EXPECT_EQ(dynamic_cast<Label&>(*panel->blocks()[1]->children().at(0)).text(), "B");
}

TEST_F(ParamsPanel, HeadersOfSingleNumbersNameTheirUnitAndRange) {
    show(ActionMeta{"Probe",
                    {param("fontSize", 24, IntRange{6, 400, {}}).unit(Unit::Points),
                     param("width", 1, IntRange{1, 9, {}}).unit(Unit::Pixels).group("size"),
                     param("height", 1, IntRange{1, 9, {}}).unit(Unit::Pixels).group("size")},
                    "", "", ""},
         {{"fontSize", 24}, {"width", 1}, {"height", 1}});
    // The literal is split after the dash because a hex escape runs on through any hex digits, so
    // \x93 would otherwise swallow the 400. A single number shows unit and range, while the group
    // shows just the unit its members share.
    EXPECT_EQ(dynamic_cast<Label&>(*panel->blocks()[0]->children().at(0)).text(), "FONT SIZE (PT, 6\xE2\x80\x93" "400)");
    EXPECT_EQ(dynamic_cast<Label&>(*panel->blocks()[1]->children().at(0)).text(), "SIZE (PX)");
}

TEST_F(ParamsPanel, LayoutFlowsTheBlocksForTheGivenWidth) {
    std::vector<ParamMeta> params;
    ParamMap values;
    for (const char* name : {"first", "second", "third", "fourth"}) {
        params.push_back(param(name, std::string{}));
        values[name] = std::string{};
    }
    show(ActionMeta{"Probe", params, "", "", ""}, values);
    std::vector<Size> sizes;
    for (auto* block : panel->blocks()) {
        sizes.push_back(block->sizeHint());
    }
    for (const int width : {900, 400, 200, 40}) {
        panel->layoutForWidth(width);
        // The expectation comes from flowBlocks itself, so the loop proves that the panel applies
        // its result at each width, narrowing each time. The fixed numbers after the loop check
        // the flow.
        const auto expected = detail::flowBlocks(sizes, width);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(panel->blocks()[i]->rect(), expected.places[i]) << width << " block " << i;
        }
        EXPECT_EQ(panel->sizeHint(), (Size{0, expected.contentHeight})) << width;
    }
    // At 900 all four share a line; at 40 each has its own.
    panel->layoutForWidth(900);
    EXPECT_EQ(panel->blocks()[3]->rect().top, 16);
    panel->layoutForWidth(40);
    EXPECT_EQ(panel->blocks()[3]->rect().left, 20);
    EXPECT_GT(panel->blocks()[3]->rect().top, panel->blocks()[2]->rect().top);
}

TEST_F(ParamsPanel, AChangeSwitchesOnlyTheControlsWhoseConditionNamesItAfterTheOwnerHeardIt) {
    // The three conditions differ in kind: x depends on an enumeration, y on a text, and w on a
    // parameter that does not exist.
    show(ActionMeta{"Probe",
                    {param("mode", std::string{"a"}, EnumOptions{"a", "b"}),
                     param("x", 1, IntRange{0, 9, {}}).enabledWhen("mode", {"a"}),
                     param("label", std::string{"q"}),
                     param("y", 1, IntRange{0, 9, {}}).enabledWhen("label", {"z"}),
                     param("w", 1, IntRange{0, 9, {}}).enabledWhen("missing", {"z"})},
                    "", "", ""},
         {{"mode", std::string{"a"}}, {"x", 1}, {"label", std::string{"q"}}, {"y", 1}, {"w", 1}});
    // The enumeration adds no text field, so x comes first in the list although mode stands before
    // it.
    auto& x = *textFields.at(0);
    auto& label = *textFields.at(1);
    auto& y = *textFields.at(2);
    auto& w = *textFields.at(3);
    EXPECT_TRUE(x.isEnabled());
    EXPECT_FALSE(y.isEnabled());
    EXPECT_TRUE(w.isEnabled());  // a condition on a parameter without value holds

    std::vector<bool> xEnabledAtReport;
    // Samples x while the report is being delivered, the only moment that shows whether the owner
    // is told before the control is switched.
    onReport = [&] { xEnabledAtReport.push_back(x.isEnabled()); };
    // Child 1 of the block is what stands below the header, and its first child takes the focus,
    // so the right arrow moves the choice from a to b.
    panel->blocks()[0]->children().at(1)->children().at(0)->setFocused(true);
    key(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"mode", std::string{"b"}}}));
    EXPECT_EQ(xEnabledAtReport, std::vector<bool>{true});  // told before the switch
    EXPECT_FALSE(x.isEnabled());
    EXPECT_FALSE(y.isEnabled());
    EXPECT_EQ(x.text(), "1");  // switching keeps the value

    // The text now meets y's condition. x stays disabled because a change of label leaves
    // conditions on mode as they were.
    label.setText("z");
    EXPECT_TRUE(y.isEnabled());
    EXPECT_FALSE(x.isEnabled());
}

// After a colour-mode switch the owner gives every field the theme's look again; the panel then
// shows the invalid ones as invalid again, in the new palette, so the border matches what blocks Run.
TEST_F(ParamsPanel, AThemeSwitchKeepsTheInvalidBorder) {
    show(ActionMeta{"Probe", {param("quality", 80, IntRange{1, 100, {}}), param("sigma", 1.0, DoubleRange{0, 5, {}})},
                    "", "", ""},
         {{"quality", 80}, {"sigma", 1.0}});
    // An empty number field is invalid, which sends the one validity report checked at the end.
    clear(*textFields[0]);
    ASSERT_TRUE(showsInvalid(*textFields[0]));

    applyColorMode(vistral::ui::ColorMode::Dark);
    const auto themeStyle = vistral::ui::currentTheme()->textFieldStyle();
    for (auto* field : textFields) {  // what the step card does
        field->setStyle(themeStyle);
    }
    // Has to come after the loop, which has just replaced the invalid field's border with the
    // theme's.
    panel->restyle();
    EXPECT_TRUE(showsInvalid(*textFields[0]));
    EXPECT_EQ(textFields[0]->style()->border(), currentPalette().danger);
    EXPECT_EQ(textFields[0]->style()->background(), themeStyle->background());
    // The valid field keeps the theme's style as it was set; only the invalid one gets a style
    // that differs.
    EXPECT_EQ(textFields[1]->style(), themeStyle);
    // Still the single report from clearing the field: restyling changes the look and reports
    // nothing.
    EXPECT_EQ(validity, std::vector<bool>{true});
    // Goes back to light so that the dark palette does not carry over into later tests.
    applyColorMode(vistral::ui::ColorMode::Light);
}

TEST_F(ParamsPanel, EveryCatalogueActionGetsAWorkingPanelFromItsOwnParameters) {
    pelmor::image::registerBuiltinActions();
    const auto actions = pelmor::image::listActions();
    // Pins the size of the catalogue, so adding or removing a built-in action means changing this
    // number.
    EXPECT_EQ(actions.size(), 26u);
    for (const ActionMeta& action : actions) {
        SCOPED_TRACE(action.name);
        const ParamMap defaults = defaultsOf(action);
        // The flags are compared as a whole list for each action, so those of the action before
        // must go.
        validity.clear();
        show(action, defaults, true, 600);

        std::size_t fields = 0;
        std::size_t files = 0;
        bool startsInvalid = false;
        for (const auto& p : action.params) {
            const bool number = std::holds_alternative<IntRange>(p.constraint) ||
                                std::holds_alternative<DoubleRange>(p.constraint);
            // An enumeration has a text default too, so its constraint has to rule it out; numbers
            // are told by their range.
            const bool text = std::holds_alternative<std::string>(p.defaultValue) &&
                              !std::holds_alternative<EnumOptions>(p.constraint);
            fields += number || text ? 1u : 0u;
            // Only a text parameter marked as a file gets a button, and a colour does not,
            // although it counts as a text field above.
            files += text && p.file && !std::holds_alternative<ColorOptions>(p.constraint) ? 1u : 0u;
            // An empty required parameter counts only while its own condition holds; a disabled
            // one does not make the panel invalid.
            startsInvalid |= pelmor::image::isParamEnabled(p, defaults) &&
                             pelmor::image::isRequiredAndEmpty(p, &defaults.at(p.name));
        }
        EXPECT_EQ(panel->blocks().size(), detail::groupParams(action.params).size());
        EXPECT_EQ(textFields.size(), fields);
        EXPECT_EQ(buttons.size(), files);
        // However many parameters start invalid, one report is expected, and none at all when the
        // defaults are fine.
        EXPECT_EQ(validity, startsInvalid ? std::vector<bool>{true} : std::vector<bool>{});
        for (auto* block : panel->blocks()) {
            const auto r = block->rect();
            EXPECT_GT(r.width(), 0);
            EXPECT_GE(r.left, 20);
            // The line ends at 600 - 20 = 580. A block may reach beyond it only when it starts the
            // line, where wrapping would not help.
            EXPECT_TRUE(r.right <= 580 || r.left == 20) << "block beyond the line";
        }

        // Every field takes an edit and its undoing; the values that come back are the defaults.
        ParamMap values = defaults;
        for (auto* field : textFields) {
            const std::string text = field->text();
            field->setText(text + "9");
            field->setText(text);
        }
        // Reports are applied in order, so the one from putting the text back overwrites the one
        // from adding the 9.
        for (const Report& r : take()) {
            values[r.name] = r.value;
        }
        // The comparison covers types as well as numbers: an integer that came back as a double
        // would fail here.
        EXPECT_EQ(values, defaults);
        // Validation must agree with the panel, with an error exactly for the actions whose
        // defaults leave a required value empty.
        EXPECT_EQ(pelmor::image::validateParams(action, values).value() != 0, startsInvalid);
    }
}

// A stored preset can hold a value of any type for any parameter: every panel still builds.
TEST_F(ParamsPanel, EveryCatalogueActionBuildsFromValuesOfTheWrongType) {
    pelmor::image::registerBuiltinActions();
    for (const ActionMeta& action : pelmor::image::listActions()) {
        SCOPED_TRACE(action.name);
        // Whatever type a parameter has, at least three of these four are not its own.
        for (const ParamValue& odd : {ParamValue{true}, ParamValue{7}, ParamValue{0.5}, ParamValue{std::string{"odd"}}}) {
            ParamMap values;
            for (const auto& p : action.params) {
                values[p.name] = odd;
            }
            for (const ParamMap& stored : {values, ParamMap{}}) {  // and with no values at all
                const auto built = buildActionParamsPanel(action, stored, [](std::string_view, ParamValue) {},
                                                          nullptr, [](bool) {}, nullptr);
                built->layoutForWidth(600);
                EXPECT_EQ(built->blocks().size(), detail::groupParams(action.params).size());
                // The summary reads the same stored values, so it has to cope with wrong types and
                // missing entries too.
                EXPECT_NO_THROW(paramSummary(action, stored));
            }
        }
    }
}

}  // namespace
}  // namespace pelmor::casabel
