#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace casabel::update {

// Strips spaces, tabs, carriage returns and line feeds at both ends, and nothing else.
std::string_view trimWhitespace(std::string_view text);

// Strict standard Base64 with required padding: any stray character, white space included,
// fails. The empty text decodes to zero bytes.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace casabel::update
