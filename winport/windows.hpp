#pragma once

// The one header through which Windows-facing code reaches the Windows interfaces: the system's
// own headers on Windows, the stand-in of this folder everywhere else.

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#else

// Every area header of this folder (winport/*.hpp but this one), listed by the build, so that a
// new area joins without an edit here. Each area header includes what it needs itself.
#include "winport/areas.hpp"

#endif
