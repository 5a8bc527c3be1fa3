#pragma once
// The clipboard: plain text is shared with the desktop through SDL; other formats stay in-process.
#include "winport/globalMemory.hpp"
#include "winport/window.hpp"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Registered formats are numbered from 0xC000 and live as long as the process; names compare exactly.
UINT RegisterClipboardFormatW(LPCWSTR name);
// The name of a registered format, truncated to fit; 0 for predefined or unknown formats.
int GetClipboardFormatNameW(UINT format, LPWSTR name, int capacity);

namespace winport {

// Makes the clipboard look held by another program: opening it fails until released.
void holdClipboardElsewhere(bool held);

}  // namespace winport
