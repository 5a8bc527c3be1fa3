/*
 * Emulates the Windows clipboard with a map from format to memory block, sharing only Unicode text
 * with the desktop through SDL. A thread opens the clipboard, empties, sets or reads it, and
 * closes it; one mutex guards the state during each call. Before Unicode text is read or asked
 * for, the desktop's text is compared with the text last published, and a difference replaces the
 * whole content.
 */
#include "winport/clipboard.hpp"

#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "winport/detail/sdlVideo.hpp"
#include "winport/text.hpp"

namespace {

constexpr DWORD kClipboardNotOpen = 1418;  // ERROR_CLIPBOARD_NOT_OPEN

struct ClipboardState {
    std::mutex mutex;
    // Checked only when opening, so a thread that already has the clipboard open keeps it.
    bool heldElsewhere = false;
    // Ownership goes by thread, not by window. Opening twice on one thread succeeds, and a single
    // close releases it.
    std::optional<std::thread::id> openedBy;
    // Owns its blocks: they are freed when replaced, emptied or superseded by another program's
    // copy.
    std::map<UINT, HANDLE> formats;
    // The text last handed to the desktop, to notice when another program has replaced it.
    std::optional<std::string> publishedText;
};

// Never deleted, so the clipboard stays usable while other static objects are being destroyed.
ClipboardState& state() {
    static ClipboardState* instance = new ClipboardState;
    return *instance;
}

bool openedHere(ClipboardState& s) { return s.openedBy && *s.openedBy == std::this_thread::get_id(); }

void freeAll(ClipboardState& s) {
    for (auto& [format, memory] : s.formats) GlobalFree(memory);
    s.formats.clear();
}

std::string unicodeBlockToUtf8(HANDLE memory) {
    const SIZE_T size = GlobalSize(memory);
    auto* units = static_cast<const WCHAR*>(GlobalLock(memory));
    if (units == nullptr) return {};
    // Bounds the scan by the block's size, so a missing terminator does no harm. With 4-byte
    // units, a 12-byte block holding "hi" and a null gives count 3 and length 2.
    std::size_t count = size / sizeof(WCHAR);
    std::size_t length = 0;
    while (length < count && units[length] != 0) ++length;
    std::string text;
    if (length > 0) {
        int n = WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n));
            WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(length), text.data(), n, nullptr, nullptr);
        }
    }
    GlobalUnlock(memory);
    return text;
}

HANDLE utf8ToUnicodeBlock(const std::string& text) {
    // The conversion rejects a length of zero, so empty text skips it and yields a block with just
    // the terminator.
    int n = text.empty() ? 0
                         : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    HANDLE memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(n) + 1) * sizeof(WCHAR));
    auto* units = static_cast<WCHAR*>(GlobalLock(memory));
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units, n);
    units[n] = 0;
    GlobalUnlock(memory);
    return memory;
}

// Takes in text that another program put on the desktop's clipboard since we last looked. When
// the desktop has no text where ours was, another program has copied something else, and what we
// had is gone, as on Windows.
void syncFromDesktop(ClipboardState& s) {
    if (!winport::detail::ensureVideo()) return;
    if (!SDL_HasClipboardText()) {
        // If we published nothing or only empty text, a desktop without text is no sign of a
        // foreign copy, and the other formats stay.
        if (s.publishedText && !s.publishedText->empty()) {
            freeAll(s);
            s.publishedText.reset();
        }
        return;
    }
    char* raw = SDL_GetClipboardText();
    std::string text = raw ? raw : "";
    SDL_free(raw);
    // Unchanged text keeps the present blocks, so handles already given out and the other formats
    // remain valid.
    if (s.publishedText && *s.publishedText == text) return;
    freeAll(s);
    s.formats[CF_UNICODETEXT] = utf8ToUnicodeBlock(text);
    s.publishedText = text;
}

}  // namespace

BOOL OpenClipboard(HWND) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.heldElsewhere || (s.openedBy && !openedHere(s))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.openedBy = std::this_thread::get_id();
    return TRUE;
}

BOOL CloseClipboard() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(kClipboardNotOpen);
        return FALSE;
    }
    s.openedBy.reset();
    return TRUE;
}

BOOL EmptyClipboard() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(kClipboardNotOpen);
        return FALSE;
    }
    freeAll(s);
    if (winport::detail::ensureVideo()) SDL_SetClipboardText("");
    // An empty string, not a reset, records that the emptiness is our own.
    s.publishedText = std::string();
    return TRUE;
}

// On success the clipboard owns the block and the caller must not free it; on failure it stays
// with the caller.
HANDLE SetClipboardData(UINT format, HANDLE memory) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s) || memory == nullptr) {
        SetLastError(kClipboardNotOpen);
        return nullptr;
    }
    // Setting the same handle again must not free the block about to be stored.
    if (auto it = s.formats.find(format); it != s.formats.end() && it->second != memory) GlobalFree(it->second);
    s.formats[format] = memory;
    if (format == CF_UNICODETEXT) {
        std::string text = unicodeBlockToUtf8(memory);
        if (winport::detail::ensureVideo()) SDL_SetClipboardText(text.c_str());
        s.publishedText = text;
    }
    return memory;
}

// The handle still belongs to the clipboard, so callers must not free it. It lasts until its
// format is replaced, the clipboard is emptied or a sync finds foreign text.
HANDLE GetClipboardData(UINT format) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(kClipboardNotOpen);
        return nullptr;
    }
    if (format == CF_UNICODETEXT) syncFromDesktop(s);
    auto it = s.formats.find(format);
    return it == s.formats.end() ? nullptr : it->second;
}

// Works without opening the clipboard, unlike the calls that read or change the content.
BOOL IsClipboardFormatAvailable(UINT format) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (format == CF_UNICODETEXT) syncFromDesktop(s);
    return s.formats.count(format) ? TRUE : FALSE;
}

namespace winport {

void holdClipboardElsewhere(bool held) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.heldElsewhere = held;
}

}  // namespace winport
