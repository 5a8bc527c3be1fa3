/*
 * Checks that UpdateLayeredWindow copies a 2 by 2 bitmap from a memory context into a layered
 * window. The first call also moves and resizes the window, and the pixels are read back through
 * windowPixels. A second call with ULW_OPAQUE reuses the same bitmap, so it has to stay selected
 * until both calls are done.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "winport/windows.hpp"

namespace {

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A picture painted the way a drag picture is: a DIB section selected into a memory context and
// put into a layered window, which it moves and fills, its alpha kept only when asked for.
TEST(LayeredWindow, TakesTheSelectedBitmapWithItsAlphaAtTheDestination) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = L"LayeredTestWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, L"LayeredTestWindow", L"",
                                  WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the rows run top down, so words[0] and words[1] are the upper row
    // and words[3] is the pixel at (1, 1).
    info.bmiHeader = {40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    // Colours are premultiplied, so no channel exceeds its alpha: 0x604B250F has alpha 0x60 and
    // red 0x4B.
    const std::uint32_t words[4] = {0x604B250Fu, 0x00000000u, 0xFF102030u, 0x80402010u};
    std::memcpy(bits, words, sizeof words);
    HGDIOBJ old = SelectObject(memory, dib);
    EXPECT_FALSE(DeleteObject(dib));  // still selected

    POINT destination{30, 40};
    SIZE size{2, 2};
    POINT from{0, 0};
    // A constant alpha of 255 leaves the per-pixel alpha as it is.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(window, screen, &destination, &size, memory, &from, 0, &blend, ULW_ALPHA));
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 2);
    const auto shown = winport::windowPixels(window);
    EXPECT_EQ(shown.at(0, 0), 0x604B250Fu);
    EXPECT_EQ(shown.at(1, 0), 0x00000000u);
    EXPECT_EQ(shown.at(1, 1), 0x80402010u);

    // Null destination and size leave the window's place and extent alone. Opaque mode turns
    // 0x604B250F into 0xFF4B250F, replacing the alpha and leaving the colour unscaled.
    ASSERT_TRUE(UpdateLayeredWindow(window, screen, nullptr, nullptr, memory, &from, 0, &blend, ULW_OPAQUE));
    EXPECT_EQ(winport::windowPixels(window).at(0, 0), 0xFF4B250Fu);

    // The bitmap can be deleted only once the old one is selected back.
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_TRUE(DeleteDC(memory));
    ReleaseDC(nullptr, screen);
    // Only layered windows take a picture this way.
    HWND plain = CreateWindowExW(0, L"LayeredTestWindow", L"", WS_POPUP, 0, 0, 2, 2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ULW_ALPHA));
    DestroyWindow(plain);
    DestroyWindow(window);
}

}  // namespace
