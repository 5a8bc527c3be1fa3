#include <gtest/gtest.h>

#include <utility>

#include "pelmor/image/decodeBudget.hpp"

namespace pelmor::image {
namespace {

TEST(DecodeBudget, ReservesWhileItFitsAndGivesBackOnRelease) {
    DecodeBudget budget(100);
    {
        auto first = budget.reserve(60);
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(budget.reserve(41).held());
        auto second = budget.reserve(40);
        EXPECT_TRUE(second.held());
        EXPECT_EQ(budget.inUse(), 100U);
        DecodeBudget::Reservation moved = std::move(second);
        EXPECT_EQ(budget.inUse(), 100U);
    }
    EXPECT_EQ(budget.inUse(), 0U);
    EXPECT_TRUE(budget.reserve(100).held());
}

TEST(DecodeBudget, TheProcessBudgetHoldsAnOrdinaryPhoto) {
    EXPECT_TRUE(DecodeBudget::process().reserve(4000ULL * 3000 * 3).held());
}

}  // namespace
}  // namespace pelmor::image
