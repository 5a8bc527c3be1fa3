/*
 * Converts text between UTF-8 strings and the UTF-16 memory blocks of the Win32 clipboard. Each
 * method opens the clipboard, does its work and closes it again; when opening fails it returns at
 * once, with nothing to close.
 */
#include "vistral/ui/win32/clipboard.hpp"

#include <cstring>

#include "vistral/ui/win32/textConversion.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32 {

void Clipboard::setText(const std::string& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    const std::wstring units = toUtf16(text.data(), text.size());
    // The terminating zero is copied too: "ab" takes three units, so six bytes.
    const SIZE_T size = (units.size() + 1) * sizeof(WCHAR);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (auto* target = static_cast<WCHAR*>(GlobalLock(block))) {
            std::memcpy(target, units.c_str(), size);
            GlobalUnlock(block);
            // Once set, the clipboard owns the block.
            if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

std::string Clipboard::text() {
    if (!OpenClipboard(nullptr)) return {};
    std::string result;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const WCHAR*>(GlobalLock(block))) {
            const SIZE_T bytes = GlobalSize(block);
            if (bytes >= 2) {
                const std::size_t count = bytes / sizeof(WCHAR);
                // The block may be larger than its text or lack a terminator, so the scan stops at
                // the first zero or at the block's end.
                std::size_t length = 0;
                while (length < count && units[length] != 0) ++length;
                result = toUtf8(units, length);
            }
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return result;
}

void Clipboard::clear() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace vistral::ui::win32
