/*
 * Converts between UTF-8 and UTF-16 by way of single code points: a decoder reads one character,
 * an append function writes it in the other form. The two Win32 functions check their arguments,
 * convert the whole input into a temporary string and let deliver() copy it out or report its
 * size, so a failed call leaves the caller's buffer untouched. widenBytes and narrowBytes share
 * the same helpers but keep malformed bytes instead of replacing them, so that bytes survive the
 * trip to wide text and back.
 */
#include "winport/text.hpp"
#include "winport/detail/byteText.hpp"

#include <climits>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSupportedCodePage(UINT codePage) {
    return codePage == CP_UTF8 || codePage == CP_ACP || codePage == CP_OEMCP;
}

// Decodes one UTF-8 sequence at text[i]; returns false for a malformed one (overlong forms,
// surrogates and values above U+10FFFF included) and then consumes a single byte.
bool decodeUtf8(const unsigned char* text, std::size_t size, std::size_t& i, char32_t& out) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below the 0x80 of a
    // two-byte form, and is refused as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the input fails here, before the loop below could read past
    // it.
    if (i + length > size) {
        ++i;
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is skipped: the byte that broke the sequence may itself start a
            // valid character, as the 41 in C3 41 does.
            ++i;
            return false;
        }
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return false;
    }
    out = value;
    i += length;
    return true;
}

// Above U+FFFF the value becomes a surrogate pair. For U+1F600 the rest is 0xF600: its upper ten
// bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
void appendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte carries the length mark and the top bits, each following byte six more bits:
// U+20AC becomes E2 82 AC. The caller has to rule out surrogates and values above U+10FFFF first,
// as nothing is checked here.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Copies the converted text out, or reports its size when no room is offered.
template <class Char, class String>
int deliver(const String& converted, Char* out, int capacity) {
    if (converted.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int size = static_cast<int>(converted.size());
    // Comes before the size check, so that a query with capacity 0 gets the size and not
    // ERROR_INSUFFICIENT_BUFFER.
    if (capacity == 0) return size;
    if (size > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int k = 0; k < size; ++k) out[k] = converted[static_cast<std::size_t>(k)];
    return size;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!isSupportedCodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr) ||
        (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    // With -1 the terminating zero is counted in and so appears in the result and its size; with
    // an explicit length, no terminator is added.
    const std::size_t size = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                               : static_cast<std::size_t>(cbMultiByte);
    std::wstring converted;
    converted.reserve(size);
    for (std::size_t i = 0; i < size;) {
        char32_t cp = 0;
        // The decoder moves i on failure too, by one byte, so the loop always ends. A trailing E2
        // 82 without its third byte therefore gives two U+FFFD.
        if (!decodeUtf8(text, size, i, cp)) {
            if (dwFlags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        appendUtf16(converted, cp);
    }
    return deliver(converted, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    // UTF-8 has a form for every character, so Windows refuses a default character for it.
    if (!isSupportedCodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr ||
        (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t size = cchWideChar == -1 ? std::char_traits<wchar_t>::length(lpWideCharStr) + 1
                                               : static_cast<std::size_t>(cchWideChar);
    std::string converted;
    converted.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        char32_t cp = static_cast<char32_t>(lpWideCharStr[i]);
        bool valid = cp <= 0x10FFFF;
        // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. If another unit follows, only the high one is invalid and the next
        // round reads that unit by itself. A high surrogate at the very end falls to the branch
        // below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size) {
            const auto low = static_cast<char32_t>(lpWideCharStr[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                valid = false;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            valid = false;
        }
        if (!valid) {
            if (dwFlags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        appendUtf8(converted, cp);
    }
    return deliver(converted, lpMultiByteStr, cbMultiByte);
}

namespace winport {

std::wstring widenBytes(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        char32_t cp = 0;
        if (!decodeUtf8(bytes, text.size(), i, cp)) {
            // Hides a malformed byte in a lone low surrogate: FF becomes DCFF. Only bytes from 80
            // up can fail to decode, and valid UTF-8 never yields a surrogate, so DC80 to DCFF are
            // free to mark such bytes for narrowBytes.
            cp = 0xDC00 + bytes[at];
        }
        appendUtf16(wide, cp);
    }
    return wide;
}

std::string narrowBytes(std::wstring_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto cp = static_cast<char32_t>(wide[i]);
        // Pairs must be tested before hidden bytes: in D83D DC80 the second unit is half of
        // U+1F480, not the byte 80.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
        } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
            // Written raw, past appendUtf8, which would encode it as a character and lose the
            // original byte.
            text.push_back(static_cast<char>(cp - 0xDC00));
            continue;
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = kReplacement;
        }
        appendUtf8(text, cp);
    }
    return text;
}

}  // namespace winport
