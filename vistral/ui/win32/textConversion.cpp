/*
 * Converts text between UTF-16 and UTF-8 with the Win32 conversion calls. Each function calls
 * twice: once without a buffer to learn the size, then again to fill a string of that size.
 */
#include "vistral/ui/win32/textConversion.hpp"

#include <climits>

#include "winport/windows.hpp"

namespace vistral::ui::win32 {

std::string toUtf8(const wchar_t* text) {
    if (text == nullptr || text[0] == 0) return {};
    // A length of -1 means "up to the terminator", which n then includes: "ab" gives n = 3 and a
    // string of 2 characters.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string result(static_cast<std::size_t>(n - 1), '\0');
    // The terminator lands in the string's own terminator.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), n, nullptr, nullptr);
    return result;
}

std::string toUtf8(const wchar_t* text, std::size_t length) {
    // The call takes an int, so a longer text is refused rather than cut or turned negative by the
    // cast.
    if (length == 0 || text == nullptr || length > INT_MAX) return {};
    const int units = static_cast<int>(length);
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, units, result.data(), n, nullptr, nullptr);
    return result;
}

std::wstring toUtf16(const char* text, std::size_t length) {
    if (length == 0 || text == nullptr || length > INT_MAX) return {};
    const int bytes = static_cast<int>(length);
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0);
    if (n <= 0) return {};
    std::wstring result(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, bytes, result.data(), n);
    return result;
}

}  // namespace vistral::ui::win32
