/*
 * Turns hex colour text into four components on a 0 to 255 scale and back. Reading trims, checks
 * the length and widens each digit or pair to a byte; writing rounds each component to a byte
 * first, so fractions are lost on a round trip.
 */
#include "pelmor/image/color.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fmt/format.h>

namespace pelmor::image {
namespace {

// -1 marks a character that is no hex digit; parseColor then refuses the whole text.
int hexDigit(char c) {
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= '0' && lower <= '9') {
        return lower - '0';
    }
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

int toByte(double value) {
    // NaN passes std::clamp unchanged, and its cast to int is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping before adding the half keeps the cast in range: 127.5 gives 128, and 300 becomes
    // 255.5, cut to 255.
    return static_cast<int>(std::clamp(value, 0.0, 255.0) + 0.5);
}

}  // namespace

std::optional<Color> parseColor(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    const std::size_t length = text.size();
    if (length != 3 && length != 4 && length != 6 && length != 8) {
        return std::nullopt;
    }
    // Short forms have one digit per component, so "1af" is three components of width 1 and
    // "11aaff" three of width 2.
    const std::size_t width = length <= 4 ? 1 : 2;
    const std::size_t count = length / width;
    std::array<double, 4> components{0.0, 0.0, 0.0, 255.0};
    for (std::size_t i = 0; i < count; ++i) {
        const int first = hexDigit(text[i * width]);
        const int second = width == 2 ? hexDigit(text[i * width + 1]) : first;
        if (first < 0 || second < 0) {
            return std::nullopt;
        }
        // A lone digit stands for itself twice: "a" gives 10 * 16 + 10 = 170, the same as "aa".
        components[i] = static_cast<double>(first * 16 + second);
    }
    return Color{components[0], components[1], components[2], components[3]};
}

std::string formatColor(const Color& color) {
    std::string text = fmt::format("#{:02X}{:02X}{:02X}", toByte(color.red), toByte(color.green), toByte(color.blue));
    const int alpha = toByte(color.alpha);
    // Tested after rounding, so an alpha of 254.6 counts as opaque and is left out.
    if (alpha != 255) {
        text += fmt::format("{:02X}", alpha);
    }
    return text;
}

}  // namespace pelmor::image
