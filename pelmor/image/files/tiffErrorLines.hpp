#pragma once

// The handlers of a TIFF opened by the engine itself: libtiff's error lines kept in a string,
// joined as libvips joins its own, and its warnings dropped.

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include <tiffio.h>
#include <vips/vips.h>

#include "pelmor/image/damage/damageSentences.hpp"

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

// A region of a picture that the engine's own reader decodes: `copy` lays its pixels while no
// region has failed; false, with libvips' error set to what libtiff said (or to why), once one has.
template <typename Copy> bool filledRegion(bool& failed, std::string& errors, Copy&& copy) {
    if (!failed) {
        try {
            failed = !copy();
        } catch (const std::bad_alloc&) {
            // Nothing may unwind into libvips.
            failed = true;
            errors = "Not enough memory to decode the picture";
        }
        if (failed && errors.empty()) {
            errors = sentences::kEndsEarly;
        }
    }
    if (failed) {
        vips_error("tiffload", "%s", errors.c_str());
    }
    return !failed;
}

}  // namespace pelmor::image
