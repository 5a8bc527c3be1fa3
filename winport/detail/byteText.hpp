#pragma once
// File names, arguments and environment values are bytes here, not always UTF-8. These carry
// such text through UTF-16 unchanged: each byte that is no part of valid UTF-8 becomes the lone
// surrogate U+DC00 + byte, and back; everything else converts as CP_UTF8 does. The process
// helpers build their command lines with them on this platform, and the process stand-in turns
// the words back into the very bytes.
#include <string>
#include <string_view>

namespace winport {

std::wstring widenBytes(std::string_view text);
std::string narrowBytes(std::wstring_view wide);

}  // namespace winport
