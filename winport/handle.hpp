#pragma once

// Kernel objects behind HANDLE values. Processes live here; any other waitable object (an event, a
// thread) derives from KernelObject and registers itself, so that CloseHandle and
// WaitForSingleObject serve them all.

#include "winport/base.hpp"

#include <memory>

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_FAILED 0xFFFFFFFF
// WAIT_TIMEOUT is in winport/base.hpp.

namespace winport {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Blocks until the object is signalled or `milliseconds` pass (INFINITE: no limit); returns
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (with the thread's last error set).
    virtual DWORD wait(DWORD milliseconds) = 0;
};

// A new handle value for the object; the object lives while any handle to it is open or a caller
// still holds what lookupHandle gave it.
HANDLE registerHandle(std::shared_ptr<KernelObject> object);
// Null for a handle that is not open.
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

}  // namespace winport

BOOL CloseHandle(HANDLE hObject);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
