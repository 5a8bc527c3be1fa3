#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vistral/gfx/fontManager.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"

namespace vistral::ui {

// Turns a family and a style into a typeface through the font manager, once per (family, style),
// and remembers per code point and style which fallback face has the character.
class TypefaceCollection {
public:
    explicit TypefaceCollection(std::shared_ptr<gfx::FontManager> fontManager);

    // A registered face, an earlier result, or the font manager's match; empty when nothing
    // matched. A failed match is remembered too, so it is asked and logged once.
    std::shared_ptr<gfx::Typeface> match(const std::string& family, gfx::FontStyle style);
    // An empty typeface is ignored.
    void registerTypeface(const std::string& family, gfx::FontStyle style, std::shared_ptr<gfx::Typeface> typeface);
    // The face that draws the character: the primary face when it has it, else the first of the
    // families that has it, else the system's choice; the primary face when none has it.
    std::shared_ptr<gfx::Typeface> fallback(const std::shared_ptr<gfx::Typeface>& primary, gfx::FontStyle style,
                                            const std::vector<std::string>& families, char32_t codePoint);
    std::shared_ptr<gfx::Typeface> loadFile(const std::string& path, int index);

private:
    struct FamilyKey {
        std::string family;
        int weight;
        int width;
        int slant;
        bool operator==(const FamilyKey&) const = default;
    };
    struct CodePointKey {
        char32_t codePoint;
        int weight;
        int width;
        int slant;
        bool operator==(const CodePointKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const FamilyKey& key) const;
        std::size_t operator()(const CodePointKey& key) const;
    };
    struct FamilyEntry {
        std::shared_ptr<gfx::Typeface> typeface;
        bool asked = false;  // the font manager has answered for this key
    };

    std::shared_ptr<gfx::FontManager> fontManager_;
    std::unordered_map<FamilyKey, FamilyEntry, KeyHash> familyTypefaces_;
    std::unordered_map<CodePointKey, std::shared_ptr<gfx::Typeface>, KeyHash> fallbackTypefaces_;
};

// The texts of the font log lines.
std::string fontStyleText(gfx::FontStyle style);
std::string typefaceText(const gfx::Typeface* typeface);

}  // namespace vistral::ui
