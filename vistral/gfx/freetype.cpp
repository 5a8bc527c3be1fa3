#include "vistral/gfx/freetype.hpp"

namespace vistral::gfx::detail {

std::mutex& freetypeMutex() {
    static std::mutex mutex;
    return mutex;
}

FT_Library freetypeLibrary() {
    // Never released: faces handed to Cairo may be released by its caches at any time.
    static const FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

}  // namespace vistral::gfx::detail
