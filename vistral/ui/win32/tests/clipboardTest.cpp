/*
 * Checks the clipboard wrapper from both sides: text set through the wrapper is looked for with
 * plain Win32 calls, and raw blocks placed with Win32 calls are read through the wrapper. The
 * tests share one clipboard, so each direct open is closed before the wrapper is used again. The
 * UTF-8 and UTF-16 conversions are tested on their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vistral/ui/win32/clipboard.hpp"
#include "vistral/ui/win32/textConversion.hpp"
#include "winport/windows.hpp"

namespace {

using vistral::ui::win32::toUtf16;
using vistral::ui::win32::toUtf8;

// Puts raw UTF-16 units on the clipboard, as another program might.
void putUnits(const std::vector<WCHAR>& units) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // No terminator is added, so the block asks for just the units listed: {x, y, z} takes 6
    // bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, units.size() * sizeof(WCHAR));
    std::memcpy(GlobalLock(block), units.data(), units.size() * sizeof(WCHAR));
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST(Clipboard, RoundTripsTextOutsideTheBasicPlane) {
    vistral::ui::win32::Clipboard clipboard;
    const std::string text = "Grüße 🎨 — 日本";
    clipboard.setText(text);
    EXPECT_EQ(clipboard.text(), text);

    clipboard.setText("");
    EXPECT_EQ(clipboard.text(), "");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);  // an empty text is still there
    CloseClipboard();

    clipboard.clear();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
}

TEST(Clipboard, ReadsUpToTheFirstNulOrTheWholeBlock) {
    vistral::ui::win32::Clipboard clipboard;
    putUnits({L'a', L'b', 0, L'c', L'd', 0});
    EXPECT_EQ(clipboard.text(), "ab");
    // With no terminator, the block's size has to end the read.
    putUnits({L'x', L'y', L'z'});
    EXPECT_EQ(clipboard.text(), "xyz");
}

TEST(Clipboard, DoesNothingWhileAnotherProgramHoldsIt) {
    vistral::ui::win32::Clipboard clipboard;
    clipboard.setText("kept");
    winport::holdClipboardElsewhere(true);
    clipboard.setText("lost");
    clipboard.clear();
    EXPECT_EQ(clipboard.text(), "");
    winport::holdClipboardElsewhere(false);
    // Neither the refused set nor the refused clear touched the earlier text.
    EXPECT_EQ(clipboard.text(), "kept");
}

TEST(TextConversion, HandlesEmptyNullAndInvalidInput) {
    EXPECT_EQ(toUtf8(nullptr), "");
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(toUtf16("abc", 0), L"");
    const std::wstring pair = {0xD83C, 0xDFA8};  // U+1F3A8 as a surrogate pair
    EXPECT_EQ(toUtf8(pair.c_str()), "🎨");
    // Four UTF-8 bytes become two UTF-16 units.
    EXPECT_EQ(toUtf16("🎨", 4), pair);
    const std::wstring embedded = {L'a', 0, L'b'};
    EXPECT_EQ(toUtf8(embedded.data(), embedded.size()), std::string("a\0b", 3));
    EXPECT_EQ(toUtf16("\xff", 1), std::wstring(1, 0xFFFD));  // replaced, not reported
}

}  // namespace
