#pragma once

// The running executable as a module: its handle and its file name.

#include "winport/base.hpp"

// NULL names the executable itself; no other module name is known here (ERROR_MOD_NOT_FOUND).
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// The executable's full path (from /proc/self/exe) as UTF-16. Returns its length without the
// terminating zero; when nSize is too small, writes nSize - 1 units and a zero, returns nSize
// and sets ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
