#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vistral/gfx/fontStyle.hpp"

namespace vistral::gfx {
class Typeface;
}

namespace pelmor::casabel {

// The application's typefaces read from the assets folder, in the order they are registered:
// "Inter" (the UI family when it loads) and "JetBrainsMono", each with its weights 300 to 800.
// Reading needs no toolkit, so it can run on a worker while the display starts.
struct FontFiles {
    struct Face {
        std::string family;
        vistral::gfx::FontStyle style;
        std::shared_ptr<vistral::gfx::Typeface> typeface;
    };
    std::vector<Face> faces;
    bool uiFamilyLoaded = false;
};

// Any thread.
FontFiles loadFontFiles(const std::filesystem::path& assets);
// Registers the faces with the running application's font registry; UI thread.
void registerFonts(const FontFiles& fonts);

}  // namespace pelmor::casabel
