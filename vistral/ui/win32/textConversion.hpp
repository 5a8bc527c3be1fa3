#pragma once

#include <cstddef>
#include <string>

namespace vistral::ui::win32 {

// UTF-16 (as Win32 calls take and give it) and the toolkit's UTF-8. Invalid input is replaced,
// never reported; any failure gives an empty string.
std::string toUtf8(const wchar_t* text);
std::string toUtf8(const wchar_t* text, std::size_t length);
std::wstring toUtf16(const char* text, std::size_t length);

}  // namespace vistral::ui::win32
