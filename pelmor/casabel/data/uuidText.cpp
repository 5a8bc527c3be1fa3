#include "pelmor/casabel/data/uuidText.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

namespace pelmor::casabel {

namespace {

constexpr std::size_t kLength = 36;

bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Position of the first character that breaks the form, or the text's length when it is good.
std::size_t firstBadPosition(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && i < kLength; ++i) {
        const bool good = isHyphenPosition(i) ? text[i] == '-' : hexValue(text[i]) >= 0;
        if (!good) {
            return i;
        }
    }
    return std::min(text.size(), kLength);
}

}  // namespace

std::optional<boost::uuids::uuid> parseUuid(std::string_view text) {
    if (text.size() != kLength || firstBadPosition(text) != kLength) {
        return std::nullopt;
    }
    boost::uuids::uuid id{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < kLength;) {
        if (isHyphenPosition(i)) {
            ++i;
            continue;
        }
        id.data[byte++] = static_cast<std::uint8_t>(hexValue(text[i]) * 16 + hexValue(text[i + 1]));
        i += 2;
    }
    return id;
}

boost::uuids::uuid parseUuidOrThrow(std::string_view text) {
    if (auto id = parseUuid(text)) {
        return *id;
    }
    throw InvalidUuid(fmt::format("Invalid UUID string at position {}: {}", firstBadPosition(text), text));
}

std::string uuidText(const boost::uuids::uuid& id) { return boost::uuids::to_string(id); }

}  // namespace pelmor::casabel
