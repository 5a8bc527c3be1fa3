/*
 * Checks the accounting of DecodeBudget: what is granted, refused or waited for at a limit of 100,
 * and that a reservation gives its share back when it is destroyed or replaced.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <utility>

#include "pelmor/image/decodeBudget.hpp"

namespace pelmor::image {
namespace {

TEST(DecodeBudget, ReservesWhileItFitsAndGivesBackOnRelease) {
    DecodeBudget budget(100);
    {
        auto first = budget.reserve(60);
        EXPECT_TRUE(first.held());
        // 60 + 41 would be 101, one over the limit; the refusal takes nothing, so 40 still fits
        // exactly.
        EXPECT_FALSE(budget.reserve(41).held());
        auto second = budget.reserve(40);
        EXPECT_TRUE(second.held());
        EXPECT_EQ(budget.inUse(), 100U);
        // Moving hands the share on without counting it twice.
        DecodeBudget::Reservation moved = std::move(second);
        EXPECT_EQ(budget.inUse(), 100U);
    }
    EXPECT_EQ(budget.inUse(), 0U);
    EXPECT_TRUE(budget.reserve(100).held());
}

TEST(DecodeBudget, AWaitingShareIsGrantedOnlyOnceTheOthersFit) {
    DecodeBudget budget(100);
    // More than the whole budget could never fit, so this returns empty instead of waiting.
    EXPECT_FALSE(budget.reserveWaiting(101).held());
    auto held = budget.reserveWaiting(80);
    ASSERT_TRUE(held.held());
    std::promise<std::uint64_t> inUseOnGrant;
    std::thread waiter([&] {
        auto share = budget.reserveWaiting(50);
        inUseOnGrant.set_value(share.held() ? budget.inUse() : 0);
    });
    // Frees the 80 that keep the waiter's 50 out (130 > 100).
    held = {};
    const std::uint64_t inUse = inUseOnGrant.get_future().get();
    waiter.join();
    EXPECT_GE(inUse, 50U);
    EXPECT_LE(inUse, 100U);
    EXPECT_EQ(budget.inUse(), 0U);
}

TEST(DecodeBudget, TheProcessBudgetHoldsAnOrdinaryPhoto) {
    EXPECT_TRUE(DecodeBudget::process().reserve(4000ULL * 3000 * 3).held());
}

}  // namespace
}  // namespace pelmor::image
