#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"

namespace vistral::gfx {

// The system's fonts through fontconfig. fontconfig always offers a substitute; a match by family
// here is strict and fails when the system lacks the family.
class FontManager {
public:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // The process-wide manager.
    static std::shared_ptr<FontManager> refDefault();

    // Null when no installed family has that name (compared without regard to ASCII case).
    std::shared_ptr<Typeface> matchFamilyStyle(const std::string& family, FontStyle style);
    // The named family when the system has it, else the system's default face for the style; a
    // null family asks for the default face directly.
    std::shared_ptr<Typeface> legacyMakeTypeface(const char* family, FontStyle style);
    // A face that has a glyph for the character, of the family when one is given and the system
    // has one, else of whatever family covers it; null when no installed face does. Language
    // tags only steer the choice.
    std::shared_ptr<Typeface> matchFamilyStyleCharacter(const char* family, FontStyle style, const char* languages[],
                                                        int languageCount, char32_t character);
    std::shared_ptr<Typeface> makeFromFile(const std::string& path, int index = 0);

private:
    // The same file and index give the same face object while anyone holds it.
    std::shared_ptr<Typeface> faceFor(const std::string& path, int index);

    std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::weak_ptr<Typeface>> faces_;
};

}  // namespace vistral::gfx
