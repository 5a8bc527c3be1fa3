/*
 * Builds an output's file name from a pattern with tokens in braces, the input's path and the
 * values of the run. outputFileName packs these values into a NamingContext, expandNamingPattern
 * copies the pattern while asking lookupNamingToken about each braced part, and the extension goes
 * on last, outside the pattern. The date enters as finished text, in a form namingDate can supply.
 */
#include "pelmor/image/outputNaming.hpp"

#include <ctime>
#include <fmt/format.h>

#include "trellin/common/pathText.hpp"

namespace pelmor::image {

std::string outputExtension(const std::filesystem::path& input, std::optional<ImageFormat> format) {
    // The path's own extension brings its leading dot, and is empty when the input has none.
    return format ? std::string(extensionFor(*format)) : trellin::pathToUtf8(input.extension());
}

std::string outputFileName(std::string_view pattern, const std::filesystem::path& input, std::uint64_t index,
                           std::int32_t width, const std::string& date, std::optional<ImageFormat> format) {
    const NamingContext context{trellin::pathToUtf8(input.stem()), index, width, date};
    return expandNamingPattern(pattern, context) + outputExtension(input, format);
}

std::optional<std::string> lookupNamingToken(std::string_view token, const NamingContext& context) {
    if (token == "name") {
        return context.stem;
    }
    if (token == "date") {
        return context.date;
    }
    if (token == "counter") {
        return std::to_string(context.counter);
    }
    if (token == "width") {
        return std::to_string(context.width);
    }
    return std::nullopt;
}

std::string expandNamingPattern(std::string_view pattern, const NamingContext& context) {
    std::string result;
    result.reserve(pattern.size());
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        if (open == std::string_view::npos) {
            result.append(pattern.substr(pos));
            break;
        }
        result.append(pattern.substr(pos, open - pos));
        // The first closing brace ends the token: "{x{name}" looks up "x{name", which is unknown,
        // so the whole stays as written.
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) {
            result.append(pattern.substr(open));
            break;
        }
        const std::string_view token = pattern.substr(open + 1, close - open - 1);
        if (auto value = lookupNamingToken(token, context)) {
            result.append(*value);
        } else {
            result.append(pattern.substr(open, close - open + 1));
        }
        // Continues behind the brace in the pattern, not in the result, so a stem that itself
        // contains "{date}" is not expanded again.
        pos = close + 1;
    }
    return result;
}

std::string namingDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0: 124, 0 and 5 give "2024-01-05".
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace pelmor::image
