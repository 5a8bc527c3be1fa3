#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pelmor/image/files/outputFormat.hpp"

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

// The extension an output of the input gets: the format's, else the input's own as written.
std::string outputExtension(const std::filesystem::path& input, std::optional<ImageFormat> format);

// The output file name, without folder, of the input at its 1-based index in a run.
std::string outputFileName(std::string_view pattern, const std::filesystem::path& input, std::uint64_t index,
                           std::int32_t width, const std::string& date, std::optional<ImageFormat> format);

// The local calendar date of the time point as YYYY-MM-DD.
std::string namingDate(std::chrono::system_clock::time_point when);

}  // namespace pelmor::image
