/*
 * Pins down the arithmetic that lays out a parameter panel. Parameters are gathered into groups,
 * block widths are wrapped into lines, and flowBlocks follows the same wrapping to give a
 * rectangle for each block and the height of the whole. The expected numbers fix the spacing:
 * margins of 20 at the sides and 16 above and below, 24 between neighbours on a line and 16
 * between lines. A change to one of these distances moves the rectangles expected here.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/blockFlow.hpp"
#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"

namespace pelmor::casabel::detail {
namespace {

using pelmor::image::param;
using pelmor::image::ParamMeta;
using vistral::ui::Rect;
using vistral::ui::Size;

TEST(GroupParams, GroupsFollowTheirFirstMemberAndKeepTheParameterOrder) {
    const std::vector<ParamMeta> params = {
        param("a", 1).group("g"), param("b", 2), param("c", 3).group("g"),
        param("d", 4).group("h"), param("e", 5), param("f", 6).group("h"),
    };
    const auto groups = groupParams(params);
    ASSERT_EQ(groups.size(), 4u);
    // A group holds pointers into params, so these comparisons are about addresses, and params has
    // to outlive the groups.
    EXPECT_EQ(groups[0], (ParamGroup{&params[0], &params[2]}));
    EXPECT_EQ(groups[1], (ParamGroup{&params[1]}));
    EXPECT_EQ(groups[2], (ParamGroup{&params[3], &params[5]}));
    EXPECT_EQ(groups[3], (ParamGroup{&params[4]}));
    EXPECT_TRUE(groupParams({}).empty());
}

TEST(GroupParams, GroupNamesAreComparedByteForByte) {
    const std::vector<ParamMeta> params = {param("a", 1).group("G"), param("b", 2).group("g")};
    EXPECT_EQ(groupParams(params).size(), 2u);
}

TEST(WrapIntoLines, LinesTakeBlocksWhileTheyFit) {
    // The lines field gives each block's line number, counted from 0. Four blocks of 200 with a
    // maximum of 448 go two to a line: 200 + 24 + 200 = 424 fits, a third would need 648.
    const struct {
        std::vector<std::int32_t> widths;
        std::int32_t maxWidth;
        std::vector<std::int32_t> lines;
    } cases[] = {
        {{300, 300}, 624, {0, 0}},            // 300 + 24 + 300 fits exactly
        {{300, 300}, 623, {0, 1}},
        {{700, 100, 100}, 624, {0, 1, 1}},    // too wide, alone on its line
        {{100, 700, 100}, 624, {0, 1, 2}},
        {{100, 100, 100}, 0, {0, 1, 2}},      // no room: one block a line
        {{200, 200, 200, 200}, 448, {0, 0, 1, 1}},
        {{}, 100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrapIntoLines(c.widths, 24, c.maxWidth), c.lines) << "max " << c.maxWidth;
    }
}

TEST(FlowBlocks, PlacesBlocksAtTheirPreferredSizesInsideTheMargins) {
    const std::vector<Size> blocks = {{300, 66}, {300, 50}};
    // Two side margins of 20 leave 624 of the 664, exactly 300 + 24 + 300; at 663 the second block
    // has to wrap.
    const auto oneLine = flowBlocks(blocks, 664);
    EXPECT_EQ(oneLine.places, (std::vector<Rect>{Rect(20, 16, 300, 66), Rect(344, 16, 300, 50)}));
    EXPECT_EQ(oneLine.contentHeight, 16 + 66 + 16);

    // The second line starts 16 below the taller block of the first.
    const auto twoLines = flowBlocks(blocks, 663);
    EXPECT_EQ(twoLines.places, (std::vector<Rect>{Rect(20, 16, 300, 66), Rect(20, 98, 300, 50)}));
    EXPECT_EQ(twoLines.contentHeight, 82 + 50 + 32);
}

TEST(FlowBlocks, NarrowPanelsPutEveryBlockOnALineOfItsOwn) {
    const std::vector<Size> blocks = {{500, 30}, {80, 40}, {80, 20}};
    for (const std::int32_t width : {40, 10, 0, -5}) {
        const auto flow = flowBlocks(blocks, width);
        // The inner width is zero or less here, yet blocks keep their sizes and stack: 16 + 30 +
        // 16 = 62, then 62 + 40 + 16 = 118.
        EXPECT_EQ(flow.places, (std::vector<Rect>{Rect(20, 16, 500, 30), Rect(20, 62, 80, 40),
                                                  Rect(20, 118, 80, 20)}))
            << width;
        EXPECT_EQ(flow.contentHeight, 118 + 20 + 16);
    }
    // A block wider than the inner width stands alone; the small ones share the next line.
    const auto wide = flowBlocks(blocks, 400);
    EXPECT_EQ(wide.places, (std::vector<Rect>{Rect(20, 16, 500, 30), Rect(20, 62, 80, 40),
                                              Rect(124, 62, 80, 20)}));
}

TEST(FlowBlocks, NoBlocksNeedOnlyTheMargins) {
    const auto flow = flowBlocks({}, 600);
    EXPECT_TRUE(flow.places.empty());
    EXPECT_EQ(flow.contentHeight, 32);
}

}  // namespace
}  // namespace pelmor::casabel::detail
