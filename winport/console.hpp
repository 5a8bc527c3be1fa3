#pragma once

// Consoles. A process here gets its standard streams from whatever started it: when they are
// open they already reach its terminal, so attaching changes nothing.

#include "winport/base.hpp"

#include <cstdio>

#define ATTACH_PARENT_PROCESS (static_cast<DWORD>(-1))

using errno_t = int;

// Succeeds when standard output and standard error are open; else ERROR_INVALID_HANDLE.
BOOL AttachConsole(DWORD dwProcessId);

// "CONOUT$" and "CONIN$" name the console the standard streams already reach: the stream is kept
// as it is. Other names reopen the stream on that file.
errno_t freopen_s(FILE** pFile, const char* filename, const char* mode, FILE* stream);

// The show state a program's entry is given when its starter asks for nothing special.
#define SW_SHOWDEFAULT 10
