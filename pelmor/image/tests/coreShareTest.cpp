/*
 * Pins how CoreShare splits a number of cores, its first argument, among a number of files, its
 * second, as they start and finish.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pelmor/image/job/coreShare.hpp"

namespace pelmor::image {
namespace {

TEST(CoreShare, ALoneFileTakesEveryCore) {
    CoreShare share(8, 1);
    EXPECT_EQ(share.take(), 8);
}

TEST(CoreShare, ABatchSplitsTheCoresAndItsLastFilesTakeWhatIsFree) {
    CoreShare share(8, 10);
    std::vector<int> first;
    for (int i = 0; i < 8; ++i) {
        first.push_back(share.take());
    }
    EXPECT_EQ(first, std::vector<int>(8, 1));
    // Six files finish; the last two start together and split the six free cores.
    for (int i = 0; i < 6; ++i) {
        share.giveBack(1);
    }
    // Eight of ten files have started, so two remain: 6 free cores over 2 files gives 3, then the
    // 3 left go to the last.
    EXPECT_EQ(share.take(), 3);
    EXPECT_EQ(share.take(), 3);
}

TEST(CoreShare, TwoFilesShareHalfEach) {
    CoreShare share(8, 2);
    EXPECT_EQ(share.take(), 4);
    EXPECT_EQ(share.take(), 4);
}

TEST(CoreShare, NoCoreFreeStillGivesOne) {
    CoreShare share(2, 5);
    EXPECT_EQ(share.take(), 1);
    EXPECT_EQ(share.take(), 1);
    EXPECT_EQ(share.take(), 1);
}

}  // namespace
}  // namespace pelmor::image
