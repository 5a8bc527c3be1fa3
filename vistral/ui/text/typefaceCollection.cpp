#include "vistral/ui/text/typefaceCollection.hpp"

#include <functional>

#include "trellin/common/logging.hpp"
#include "vistral/ui/text/hashCombine.hpp"

namespace vistral::ui {
std::string fontStyleText(gfx::FontStyle style) {
    const char* slant = "unknown";
    switch (style.slant()) {
        case gfx::FontStyle::Upright: slant = "upright"; break;
        case gfx::FontStyle::Italic: slant = "italic"; break;
        case gfx::FontStyle::Oblique: slant = "oblique"; break;
    }
    return "{weight: " + std::to_string(style.weight()) + ", width: " + std::to_string(style.width()) +
           ", slant: " + slant + "}";
}

std::string typefaceText(const gfx::Typeface* typeface) {
    if (typeface == nullptr) return "null";
    return "{family: \"" + typeface->familyName() + "\", style: " + fontStyleText(typeface->fontStyle()) +
           ", id: " + std::to_string(typeface->uniqueID()) + "}";
}

std::size_t TypefaceCollection::KeyHash::operator()(const FamilyKey& key) const {
    std::size_t h = std::hash<std::string>{}(key.family);
    for (int part : {key.weight, key.width, key.slant}) h = hashCombine(h, std::hash<int>{}(part));
    return h;
}

std::size_t TypefaceCollection::KeyHash::operator()(const CodePointKey& key) const {
    std::size_t h = std::hash<char32_t>{}(key.codePoint);
    for (int part : {key.weight, key.width, key.slant}) h = hashCombine(h, std::hash<int>{}(part));
    return h;
}

TypefaceCollection::TypefaceCollection(std::shared_ptr<gfx::FontManager> fontManager)
    : fontManager_(std::move(fontManager)) {}

std::shared_ptr<gfx::Typeface> TypefaceCollection::match(const std::string& family, gfx::FontStyle style) {
    FamilyEntry& entry = familyTypefaces_[FamilyKey{family, style.weight(), style.width(), style.slant()}];
    if (!entry.typeface && !entry.asked && fontManager_) {
        entry.typeface = family.empty() ? fontManager_->legacyMakeTypeface(nullptr, style)
                                        : fontManager_->matchFamilyStyle(family, style);
        entry.asked = true;
        TRELLIN_LOG_TRACE << "Matched font family '" << family << "' with style " << fontStyleText(style) << ": "
                          << typefaceText(entry.typeface.get());
    }
    return entry.typeface;
}

void TypefaceCollection::registerTypeface(const std::string& family, gfx::FontStyle style,
                                          std::shared_ptr<gfx::Typeface> typeface) {
    if (!typeface) return;
    FamilyEntry& entry = familyTypefaces_[FamilyKey{family, style.weight(), style.width(), style.slant()}];
    entry.typeface = std::move(typeface);
    entry.asked = true;
    TRELLIN_LOG_TRACE << "Registered typeface for family '" << family << "' with style " << fontStyleText(style);
}

std::shared_ptr<gfx::Typeface> TypefaceCollection::fallback(const std::shared_ptr<gfx::Typeface>& primary,
                                                            gfx::FontStyle style,
                                                            const std::vector<std::string>& families,
                                                            char32_t codePoint) {
    if (primary && primary->unicharToGlyph(codePoint) != 0) return primary;
    const CodePointKey key{codePoint, style.weight(), style.width(), style.slant()};
    if (auto found = fallbackTypefaces_.find(key); found != fallbackTypefaces_.end())
        return found->second ? found->second : primary;

    for (const std::string& family : families) {
        auto face = match(family, style);
        if (face && face->unicharToGlyph(codePoint) != 0) {
            fallbackTypefaces_.emplace(key, face);
            return face;
        }
    }
    if (fontManager_) {
        if (auto face = fontManager_->matchFamilyStyleCharacter(nullptr, style, nullptr, 0, codePoint)) {
            fallbackTypefaces_.emplace(key, face);
            return face;
        }
    }
    fallbackTypefaces_.emplace(key, nullptr);
    return primary;
}

std::shared_ptr<gfx::Typeface> TypefaceCollection::loadFile(const std::string& path, int index) {
    if (!fontManager_) return nullptr;
    return fontManager_->makeFromFile(path, index);
}

}  // namespace vistral::ui
