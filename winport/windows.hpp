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

#include "winport/base.hpp"
#include "winport/environment.hpp"
#include "winport/module.hpp"
#include "winport/text.hpp"

// Further areas of the stand-in, one header each.
#include "winport/clipboard.hpp"
#include "winport/com.hpp"
#include "winport/d3d12.hpp"
#include "winport/dxgi.hpp"
#include "winport/events.hpp"
#include "winport/globalMemory.hpp"
#include "winport/gpuSimulation.hpp"
#include "winport/handle.hpp"
#include "winport/messages.hpp"
#include "winport/monitor.hpp"
#include "winport/ole.hpp"
#include "winport/registry.hpp"
#include "winport/timers.hpp"
#include "winport/window.hpp"

#endif
