/*
 * Checks the one-line summary of a step's parameters, and the label helpers that turn stored names
 * into readable words. A summary walks the action's metadata, looks up each value by parameter
 * name and joins the non-empty parts with a comma and a space, one part for a group. Parts that
 * say nothing, such as a switch that is off or an empty text, have to vanish together with their
 * separator. The values are checked against hand-written metadata first, then against the defaults
 * of the registered actions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/paramSummary.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::EnumOptions;
using pelmor::image::IntRange;
using pelmor::image::param;
using pelmor::image::ParamMap;
using pelmor::image::Unit;

// Width, height and the unit selector share the group "dimensions", so they collapse into a single
// part such as "800 x 600 px"; mode and preventUpscale stand alone.
ActionMeta resizeLike() {
    const EnumOptions units = {"Pixels", "Percent"};
    return ActionMeta{"Resize",
                      {param("mode", std::string{"fit"}, EnumOptions{"fit", "fill"}),
                       param("width", 800, IntRange{1, 10000, {}}).unit(Unit::Pixels).group("dimensions"),
                       param("height", 600, IntRange{1, 10000, {}}).unit(Unit::Pixels).group("dimensions"),
                       param("dimensionsUnit", std::string{"Pixels"}, units).unitSelector().group("dimensions"),
                       param("preventUpscale", false)},
                      "resize", "", "Transform"};
}

TEST(ParamSummary, OnePartPerGroupWithTheGroupsUnit) {
    const ActionMeta meta = resizeLike();
    ParamMap values = {{"mode", std::string{"fit"}}, {"width", 800}, {"height", 600},
                       {"dimensionsUnit", std::string{"Pixels"}}, {"preventUpscale", true}};
    EXPECT_EQ(paramSummary(meta, values), "Fit, 800 x 600 px, prevent upscale");

    values["preventUpscale"] = false;  // says nothing, and leaves no ", " behind
    values["dimensionsUnit"] = std::string{"Percent"};
    EXPECT_EQ(paramSummary(meta, values), "Fit, 800 x 600 %");

    // The lookup is exact, so the lower-case text matches nothing. The suffix then disappears
    // although width and height carry Unit::Pixels themselves: the selector's value wins over the
    // unit in the metadata.
    values["dimensionsUnit"] = std::string{"pixels"};  // names no unit
    EXPECT_EQ(paramSummary(meta, values), "Fit, 800 x 600");
}

TEST(ParamSummary, NumbersTextsAndUnitsOfSingleParameters) {
    const ActionMeta meta{"Probe",
                          {param("angle", 90.5, pelmor::image::DoubleRange{-360, 360, {}}).unit(Unit::Degrees),
                           param("text", std::string{"hello world"}), param("on", false),
                           param("size", 12, IntRange{6, 400, {}}).unit(Unit::Points)},
                          "", "", ""};
    EXPECT_EQ(paramSummary(meta, {{"angle", 90.5}, {"text", std::string{"hello world"}}, {"on", false}, {"size", 12}}),
              "90.5 deg, Hello world, 12 pt");
    // An empty text gives no part at all, and a switch that is on is shown by its name, here "on".
    EXPECT_EQ(paramSummary(meta, {{"angle", 0.00001}, {"text", std::string{}}, {"on", true}, {"size", 12}}),
              "1e-05 deg, on, 12 pt");
}

TEST(ParamSummary, EmptyWithoutParametersOrWithOnlyFalseSwitches) {
    EXPECT_EQ(paramSummary(ActionMeta{"Invert", {}, "", "", ""}, {}), "");
    const ActionMeta switches{"Probe", {param("a", false), param("b", false)}, "", "", ""};
    EXPECT_EQ(paramSummary(switches, {{"a", false}, {"b", false}}), "");
}

// A stored preset can bring values of other types, or none; the summary still reads them.
TEST(ParamSummary, ValuesOfAnotherTypeOrMissingOnesDoNotThrow) {
    const ActionMeta meta = resizeLike();
    // The number 3 is printed as it is, a text in place of the width is capitalized and gets no
    // unit, and the missing height and preventUpscale add nothing.
    const ParamMap values = {{"mode", 3}, {"width", std::string{"wide"}}, {"dimensionsUnit", 1}};
    EXPECT_EQ(paramSummary(meta, values), "3, Wide");
}

TEST(ParamSummary, EveryBuiltInActionAtItsDefaults) {
    // The loop below reads the registry, so the actions have to be registered before it.
    pelmor::image::registerBuiltinActions();
    for (const auto& action : pelmor::image::listActions()) {
        ParamMap defaults;
        for (const auto& p : action.params) {
            defaults[p.name] = p.defaultValue;
        }
        const std::string summary = paramSummary(action, defaults);
        // An empty part that was joined anyway would show up as two separators in a row, or as one
        // at the end.
        EXPECT_EQ(summary.find(", , "), std::string::npos) << action.name << ": " << summary;
        EXPECT_FALSE(summary.ends_with(", ")) << action.name;
    }
}

TEST(ParamText, CamelCaseLabels) {
    const struct {
        const char* value;
        const char* label;
    } cases[] = {{"TopLeft", "Top Left"}, {"BottomCenter", "Bottom Center"}, {"horizontal", "Horizontal"},
                 {"JPEG", "JPEG"}, {"x2Scale", "X2Scale"}, {"", ""}, {"aB", "A B"}};
    for (const auto& c : cases) {
        // A space goes in where a capital follows a lower-case letter, so "aB" becomes "A B",
        // while "JPEG" and the capital after the digit in "x2Scale" stay joined.
        EXPECT_EQ(detail::capitalizeFirst(detail::splitCamelCase(c.value)), c.label) << c.value;
    }
    EXPECT_EQ(detail::capitalizeFirst("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");  // bytes beyond ASCII stay
}

}  // namespace
}  // namespace pelmor::casabel
