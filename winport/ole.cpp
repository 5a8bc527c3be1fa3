#include "winport/ole.hpp"

namespace {
thread_local int initializations = 0;
}

// As on Windows, a repeated initialisation on the same thread answers S_FALSE.
HRESULT OleInitialize(LPVOID) { return initializations++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
    if (initializations > 0) --initializations;
}
