/*
 * Converts between UUID text and the binary identifier. Both parse functions go through read,
 * which makes one pass over the text and yields either the sixteen bytes or the position where it
 * stopped. parseUuid drops that position, while parseUuidOrThrow puts it into the exception's
 * message.
 */
#include "pelmor/casabel/data/uuidText.hpp"

#include <cstddef>
#include <cstdint>

#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

namespace pelmor::casabel {

namespace {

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

// The identifier, or the position of the first character that breaks the form (the text's length
// when it ends too early). The hyphen after the fourth byte decides whether all four are there.
struct Reading {
    boost::uuids::uuid id{};
    std::optional<std::size_t> badPosition;
};

Reading read(std::string_view text) {
    Reading reading;
    std::size_t at = 0;
    // Captures the position by reference, so it reports where the reading stands at the moment of
    // the call.
    auto fail = [&reading, &at] {
        reading.badPosition = at;
        return reading;
    };
    const bool braced = !text.empty() && text.front() == '{';
    if (braced) {
        ++at;
    }
    bool hyphens = false;
    for (std::size_t byte = 0; byte < 16; ++byte) {
        if (byte == 4) {
            hyphens = at < text.size() && text[at] == '-';
            at += hyphens ? 1 : 0;
        } else if (hyphens && (byte == 6 || byte == 8 || byte == 10)) {
            // Once the first hyphen is seen the other three are required. Without it, a later
            // hyphen is taken for a digit and fails in hexValue.
            if (at >= text.size() || text[at] != '-') {
                return fail();
            }
            ++at;
        }
        int value = 0;
        for (int digit = 0; digit < 2; ++digit, ++at) {
            const int nibble = at < text.size() ? hexValue(text[at]) : -1;
            if (nibble < 0) {
                return fail();
            }
            // The first digit is the high half: "a9" gives 10 * 16 + 9 = 169.
            value = value * 16 + nibble;
        }
        reading.id.data[byte] = static_cast<std::uint8_t>(value);
    }
    if (braced) {
        if (at >= text.size() || text[at] != '}') {
            return fail();
        }
        ++at;
    }
    // Anything left over is an error: a 33rd digit after 32 plain ones fails at position 32.
    if (at != text.size()) {
        return fail();
    }
    return reading;
}

}  // namespace

std::optional<boost::uuids::uuid> parseUuid(std::string_view text) {
    const Reading reading = read(text);
    if (reading.badPosition) {
        return std::nullopt;
    }
    return reading.id;
}

boost::uuids::uuid parseUuidOrThrow(std::string_view text) {
    const Reading reading = read(text);
    if (reading.badPosition) {
        throw InvalidUuid(fmt::format("Invalid UUID string at position {}: {}", *reading.badPosition, text));
    }
    return reading.id;
}

std::string uuidText(const boost::uuids::uuid& id) { return boost::uuids::to_string(id); }

}  // namespace pelmor::casabel
