#pragma once
// Event objects.
#include "winport/handle.hpp"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

namespace winport {

// Makes event creation fail (as when the system is out of handles), to reach callers' failure paths.
void failEventCreation(bool fail);

}  // namespace winport
