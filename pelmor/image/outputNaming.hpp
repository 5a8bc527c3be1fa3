#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmor::image {

struct NamingContext {
    std::string stem;
    std::uint64_t counter = 0;
    std::int32_t width = 0;
    std::string date;
};

// The value of "name", "counter", "width" or "date" (given without braces); nothing otherwise.
std::optional<std::string> lookupNamingToken(std::string_view token, const NamingContext& context);

// Replaces the known tokens; unknown tokens and unbalanced braces stay as written.
std::string expandNamingPattern(std::string_view pattern, const NamingContext& context);

// The local calendar date of the time point as YYYY-MM-DD.
std::string namingDate(std::chrono::system_clock::time_point when);

}  // namespace pelmor::image
