#include "casabel/update/base64.hpp"

#include <algorithm>

#include <sodium.h>

#include "casabel/update/sodium.hpp"

namespace casabel::update {

std::string_view trimWhitespace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    if (!ensureSodium()) return std::nullopt;
    // libsodium reads every byte from 0x80 up as "/": only the alphabet and the padding may pass.
    const bool inAlphabet = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
    });
    if (!inAlphabet) return std::nullopt;
    // Never a null buffer, not even for the empty text: libsodium declares its arguments non-null.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(text.size(), 1));
    static constexpr char kNothing = '\0';
    const char* input = text.empty() ? &kNothing : text.data();
    std::size_t length = 0;
    // Without an end pointer the whole text must be consumed.
    if (sodium_base642bin(bytes.data(), bytes.size(), input, text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace casabel::update
