#pragma once

// FreeType inside the gfx layer only: one library per process, guarded for face creation and
// release, which FreeType does not make thread-safe.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace vistral::gfx::detail {

FT_Library freetypeLibrary();
std::mutex& freetypeMutex();

}  // namespace vistral::gfx::detail
