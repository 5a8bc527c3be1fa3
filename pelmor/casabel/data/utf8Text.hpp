#pragma once

#include <string>
#include <string_view>

namespace pelmor::casabel {

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD,
// so that a strict JSON reader accepts it.
std::string toValidUtf8(std::string_view text);

}  // namespace pelmor::casabel
