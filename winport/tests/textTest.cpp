/*
 * Checks the conversion between UTF-8 and wide strings in both directions: valid text, broken
 * input and the rules for lengths and buffers. Two helpers make the usual pair of calls, one for
 * the size and one for the text, and turn a refusal into a marker string that the tests compare
 * against. Wide text is held as UTF-16 units even where wchar_t has 32 bits, so a character beyond
 * the basic plane takes two elements.
 */
#include <string>

#include <gtest/gtest.h>

#include "winport/windows.hpp"

namespace {

// The first call has no buffer and returns the number of units needed; the second must return the
// same number. A zero gives "<fail>" at once, so the caller can still read GetLastError. Empty
// text ends there too, since a length of 0 is refused.
std::wstring toWide(const std::string& text, DWORD flags = 0) {
    const int size = MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size == 0) return L"<fail>";
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    EXPECT_EQ(size, MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), size));
    return out;
}

// Works as toWide does, with the size counted in bytes: a lone U+00FC needs 2.
std::string toNarrow(const std::wstring& text, DWORD flags = 0) {
    const int size = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size == 0) return "<fail>";
    std::string out(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(size, WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(),
                                        size, nullptr, nullptr));
    return out;
}

struct TextCase {
    std::string narrow;
    std::wstring wide;
};

TEST(TextConversion, RoundTripsUtf8AndUtf16Units) {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x9Fe"
    // would be read as one escape.
    const TextCase cases[] = {
        {"plain ascii", L"plain ascii"},
        {"Gr\xC3\xBC\xC3\x9F" "e", L"Gr\u00FC\u00DF" L"e"},
        {"\xE2\x80\x94 dash", L"\u2014 dash"},
        // Outside the Basic Multilingual Plane: one surrogate pair, as Windows delivers it.
        {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toWide(c.narrow), c.wide) << c.narrow;
        EXPECT_EQ(toNarrow(c.wide), c.narrow) << c.narrow;
    }
}

TEST(TextConversion, InvalidInputIsReplacedOrRefusedOnRequest) {
    // The byte FF never occurs in UTF-8; it alone is replaced and its neighbours stay.
    EXPECT_EQ(toWide("a\xFF" "b"), L"a\uFFFD" L"b");
    // Each of the two bytes is replaced separately, so two characters come out.
    EXPECT_EQ(toWide("\xC0\xAF"), L"\uFFFD\uFFFD");  // overlong form of '/'
    EXPECT_EQ(toWide("a\xFF", MB_ERR_INVALID_CHARS), L"<fail>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    const std::wstring loneSurrogate{L'x', wchar_t(0xD800)};
    // EF BF BD is U+FFFD in UTF-8, so half a pair is replaced as well.
    EXPECT_EQ(toNarrow(loneSurrogate), "x\xEF\xBF\xBD");
    EXPECT_EQ(toNarrow(loneSurrogate, WC_ERR_INVALID_CHARS), "<fail>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(TextConversion, WideLiteralOfAnAstralCharacterIsAccepted) {
    // Here L"\U0001F600" is one 32-bit unit; it converts as that character.
    EXPECT_EQ(toNarrow(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(TextConversion, TerminatedInputCountsItsZeroAndShortBufferFails) {
    // A length of -1 means terminated input, and the zero is counted: 3 + 1 = 4.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    wchar_t out[4];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(std::wstring(out), L"abc");

    wchar_t small[2];
    // Three units do not fit into two, and the call returns 0 rather than a partial count.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Two bytes for the letter and one for the zero.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00FC", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, out, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
