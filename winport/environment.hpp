#pragma once

// The process environment. Values pass through unchanged, with one exception: where "APPDATA"
// is unset, the application-data folder of this desktop answers for it ($XDG_CONFIG_HOME, else
// $HOME/.config). A set but empty "APPDATA" stays empty.

#include "winport/base.hpp"

// Returns the value's length without the terminating zero; when nSize is too small, the size
// needed including it. Unset: 0 and ERROR_ENVVAR_NOT_FOUND. Empty: 0 and ERROR_SUCCESS.
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);

// As above in UTF-16 units; names and values are converted from and to UTF-8.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// The system's own programs: the stand-in answers with the folder where the system keeps them,
// which only an administrator can change. Sized as GetEnvironmentVariableW sizes its value.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
