/*
 * Tests how separate validity flags become one answer for an owner, and how a group's unit
 * parameter is found. updateValidity compares the new state with the field's own flag; on a
 * difference it changes the flag, moves the tracker's shared count and tells the owner whether the
 * count is still above zero.
 */
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"

namespace pelmor::casabel::detail {
namespace {

TEST(ValidityTracker, OwnerHearsOnlyFlipsAndWhetherAnyFieldIsStillInvalid) {
    std::vector<bool> told;
    ValidityTracker tracker;
    tracker.onValidity = [&](bool anyInvalid) { told.push_back(anyInvalid); };
    bool first = false;
    bool second = false;

    updateValidity(first, tracker, false);  // valid stays valid
    EXPECT_TRUE(told.empty());
    updateValidity(first, tracker, true);
    updateValidity(first, tracker, true);  // invalid stays invalid
    updateValidity(second, tracker, true);
    EXPECT_EQ(tracker.invalidCount, 2);
    updateValidity(first, tracker, false);
    EXPECT_EQ(tracker.invalidCount, 1);
    updateValidity(second, tracker, false);
    EXPECT_EQ(tracker.invalidCount, 0);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Four flips, four calls: the count goes 1, 2, 1, 0, so only the last one says that no field
    // is invalid.
    EXPECT_EQ(told, (std::vector<bool>{true, true, true, false}));
}

TEST(ValidityTracker, CountFollowsFlagsWithoutOwner) {
    // onValidity stays empty here; the count must work without a listener.
    ValidityTracker tracker;
    bool flags[3] = {false, false, false};
    for (bool& flag : flags) {
        updateValidity(flag, tracker, true);
    }
    updateValidity(flags[1], tracker, false);
    // The repeat must not count down again: 3 - 1 leaves 2, not 1.
    updateValidity(flags[1], tracker, false);
    EXPECT_EQ(tracker.invalidCount, 2);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
}

TEST(ValidityTracker, FieldCountedAtBuildTimeLeavesTheOwnerToThePanel) {
    std::vector<bool> told;
    ValidityTracker tracker;
    tracker.onValidity = [&](bool anyInvalid) { told.push_back(anyInvalid); };
    bool startsInvalid = true;
    // A field built invalid has its flag and the count set by hand, so the update that follows is
    // no flip and tells nobody.
    ++tracker.invalidCount;
    updateValidity(startsInvalid, tracker, true);
    EXPECT_TRUE(told.empty());
    updateValidity(startsInvalid, tracker, false);
    EXPECT_EQ(tracker.invalidCount, 0);
    EXPECT_EQ(told, (std::vector<bool>{false}));
}

TEST(FindUnitParam, FirstSelectorOfTheGroup) {
    pelmor::image::ParamMeta width, height, first, second;
    width.name = "width";
    height.name = "height";
    first.name = "dimensionsUnit";
    first.unitSelector = true;
    second = first;
    second.name = "otherUnit";
    EXPECT_EQ(findUnitParam({&width, &height}), nullptr);
    EXPECT_EQ(findUnitParam({}), nullptr);
    EXPECT_EQ(findUnitParam({&width, &first, &height, &second}), &first);
    // With two selectors the order in the list decides, not the name.
    EXPECT_EQ(findUnitParam({&second, &first}), &second);
}

}  // namespace
}  // namespace pelmor::casabel::detail
