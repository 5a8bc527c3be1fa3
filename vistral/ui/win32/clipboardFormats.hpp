#pragma once

#include <string>

#include "winport/windows.hpp"

namespace vistral::ui::win32 {

// Both text formats read as UTF-8 text; "HTML Format" and "PNG" as their MIME types; any other
// registered format by its own name; an unnamed predefined format as "".
std::string mimeTypeForClipboardFormat(UINT format);
// Plain text goes as CF_UNICODETEXT; any other type as the format registered under its name (0 when
// registration fails).
UINT clipboardFormatForMimeType(const std::string& mimeType);

}  // namespace vistral::ui::win32
