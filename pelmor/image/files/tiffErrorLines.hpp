#pragma once

// The handlers of a TIFF opened by the engine itself: libtiff's error lines kept in a string,
// joined as libvips joins its own, and its warnings dropped.

#include <cstdarg>
#include <cstdio>
#include <string>

#include <tiffio.h>

namespace pelmor::image {

// `lines` is the std::string the errors are joined into.
inline int keepTiffError(TIFF*, void* lines, const char* module, const char* format, va_list arguments) {
    auto& kept = *static_cast<std::string*>(lines);
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    if (!kept.empty()) {
        kept += "; ";
    }
    kept += module != nullptr ? std::string(module) + ": " + line : std::string(line);
    return 1;
}

inline int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace pelmor::image
