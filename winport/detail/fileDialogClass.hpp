#pragma once
// The common item dialog classes behind CoCreateInstance. Internal to the stand-in.
#include "winport/fileDialog.hpp"

namespace winport::detail {

// S_OK with the object for CLSID_FileOpenDialog and CLSID_FileSaveDialog; REGDB_E_CLASSNOTREG for
// any other class.
HRESULT createFileDialog(REFCLSID rclsid, REFIID riid, void** object);

}  // namespace winport::detail
