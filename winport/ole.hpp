#pragma once
// OLE start-up for the UI thread. Drag and drop between our own windows needs no system service.
#include "winport/com.hpp"

HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
