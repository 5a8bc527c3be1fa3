#pragma once

// Conversion between narrow text and UTF-16 wide text (see winport/base.hpp for how wide text is
// held). The narrow code page of this system is UTF-8, so CP_ACP and CP_UTF8 behave alike.

#include "winport/base.hpp"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// cbMultiByte / cchWideChar of -1: the input ends at its terminating zero, which is converted too.
// An output size of 0 asks for the size needed. Invalid input becomes U+FFFD unless the
// ERR_INVALID_CHARS flag asks for failure (ERROR_NO_UNICODE_TRANSLATION).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
