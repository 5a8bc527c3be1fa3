/*
 * Pins how an output name grows from a pattern and its context, how a single token is looked up,
 * and how a time point becomes date text.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "pelmor/image/outputNaming.hpp"

namespace pelmor::image {
namespace {

// In "{a{name}" the first open brace pairs with the closing one, so "a{name" is an unknown token
// and the inner name stays unexpanded.
TEST(OutputNaming, ExpandsTokensAndKeepsEverythingElse) {
    const NamingContext context{"photo", 12, 800, "2025-03-07"};
    const std::pair<const char*, const char*> cases[] = {
        {"{name}_{counter}", "photo_12"},
        {"{name}-{width}", "photo-800"},
        {"{date}", "2025-03-07"},
        {"", ""},
        {"plain", "plain"},
        {"{Name}", "{Name}"},
        {"{}", "{}"},
        {"{foo}x", "{foo}x"},
        {"a{name", "a{name"},
        {"a}b", "a}b"},
        {"{a{name}", "{a{name}"},
        {"}{name}{", "}photo{"},
        {"{name}{name}", "photophoto"},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(expandNamingPattern(pattern, context), expected) << pattern;
    }
}

TEST(OutputNaming, TokenLookup) {
    const NamingContext context{"x", 1, 0, "d"};
    EXPECT_EQ(lookupNamingToken("counter", context), "1");
    // A width of 0 is still a value; an unknown token gives none.
    EXPECT_EQ(lookupNamingToken("width", context), "0");
    EXPECT_FALSE(lookupNamingToken("", context));
    EXPECT_FALSE(lookupNamingToken("COUNTER", context));
}

TEST(OutputNaming, DateIsTheLocalCalendarDate) {
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 12;
    // With -1, mktime works out itself whether summer time applies.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(namingDate(when), "2025-03-07");
}

}  // namespace
}  // namespace pelmor::image
