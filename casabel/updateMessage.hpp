#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "casabel/update/appcast.hpp"

namespace casabel {

// At most `maxBytes` bytes of UTF-8 text, shortened further so that no character is split.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// The text that offers an update: the version, the release notes (long ones cut and ended with an
// ellipsis) and what each of the three answers does.
std::string updateAvailableMessage(const std::string& productName, const update::AppcastEntry& entry);

}  // namespace casabel
