/*
 * Turns UTF-8 bytes into code points in one forward pass, reading the sequence length from the
 * lead byte and then adding six bits per continuation byte.
 */
#include "vistral/gfx/utf8.hpp"

namespace vistral::gfx {

std::u32string decodeUtf8(std::string_view text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::u32string out;
    // Each code point uses at least one byte, so this is enough room.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int continuations = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            continuations = 1;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            continuations = 2;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            continuations = 3;
            value = lead & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int n = 0; n < continuations; ++n) {
            // The index stays on the offending byte, so the outer loop reads it as a new lead.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
            value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
        }
        if (!complete) {
            out.push_back(kReplacement);
            continue;
        }
        if (value == 0) break;
        out.push_back(value);
    }
    return out;
}

}  // namespace vistral::gfx
