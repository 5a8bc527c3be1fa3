/*
 * Finds typefaces by family and style, or by code point when the primary face lacks the glyph.
 * Answers are remembered, failed ones included, so the font manager is not asked again for the
 * same key. The code point search goes through match for its list of families, so faces registered
 * under those names and the same style take part in it. Styles are split into weight, width and
 * slant to form the keys.
 */
#include "vistral/ui/text/typefaceCollection.hpp"

#include <functional>

#include "trellin/common/logging.hpp"

namespace vistral::ui {
namespace {

// The shifts make the result depend on the order of the parts; with a plain xor, two keys whose
// parts are swapped would hash alike.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Weight bits 0..15, width 16..23, slant 24..31 of the packed style word.
struct Unpacked {
    int weight;
    int width;
    int slant;
};

Unpacked unpack(gfx::FontStyle style) {
    const std::uint32_t packed = style.packed();
    return {static_cast<int>(packed & 0xffff), static_cast<int>((packed >> 16) & 0xff),
            static_cast<int>((packed >> 24) & 0xff)};
}

}  // namespace

std::string fontStyleText(gfx::FontStyle style) {
    // This text remains for a slant value outside the three cases below.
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
    for (int part : {key.weight, key.width, key.slant}) h = combine(h, std::hash<int>{}(part));
    return h;
}

std::size_t TypefaceCollection::KeyHash::operator()(const CodePointKey& key) const {
    std::size_t h = std::hash<char32_t>{}(key.codePoint);
    for (int part : {key.weight, key.width, key.slant}) h = combine(h, std::hash<int>{}(part));
    return h;
}

TypefaceCollection::TypefaceCollection(std::shared_ptr<gfx::FontManager> fontManager)
    : fontManager_(std::move(fontManager)) {}

std::shared_ptr<gfx::Typeface> TypefaceCollection::match(const std::string& family, gfx::FontStyle style) {
    const Unpacked s = unpack(style);
    // A new key gets an empty entry here, and the reference lets the manager's answer be written
    // into it in place.
    FamilyEntry& entry = familyTypefaces_[FamilyKey{family, s.weight, s.width, s.slant}];
    if (!entry.typeface && !entry.asked && fontManager_) {
        entry.typeface = family.empty() ? fontManager_->legacyMakeTypeface(nullptr, style)
                                        : fontManager_->matchFamilyStyle(family, style);
        // Set even when the result is null, so a family that was not found is not searched for on
        // every call.
        entry.asked = true;
        TRELLIN_LOG_TRACE << "Matched font family '" << family << "' with style " << fontStyleText(style) << ": "
                          << typefaceText(entry.typeface.get());
    }
    return entry.typeface;
}

void TypefaceCollection::registerTypeface(const std::string& family, gfx::FontStyle style,
                                          std::shared_ptr<gfx::Typeface> typeface) {
    if (!typeface) return;
    const Unpacked s = unpack(style);
    FamilyEntry& entry = familyTypefaces_[FamilyKey{family, s.weight, s.width, s.slant}];
    // Replaces whatever was matched or registered under this key before. As the typeface is now
    // set, match returns it without asking the manager.
    entry.typeface = std::move(typeface);
    entry.asked = true;
    TRELLIN_LOG_TRACE << "Registered typeface for family '" << family << "' with style " << fontStyleText(style);
}

std::shared_ptr<gfx::Typeface> TypefaceCollection::fallback(const std::shared_ptr<gfx::Typeface>& primary,
                                                            gfx::FontStyle style,
                                                            const std::vector<std::string>& families,
                                                            char32_t codePoint) {
    // Glyph 0 stands for a missing glyph, so the primary face wins whenever it can show the
    // character, and nothing is cached in that case.
    if (primary && primary->unicharToGlyph(codePoint) != 0) return primary;
    const Unpacked s = unpack(style);
    const CodePointKey key{codePoint, s.weight, s.width, s.slant};
    // A stored null records that an earlier search found nothing. The primary face of this call is
    // then returned, which need not be the one passed in that earlier call.
    if (auto found = fallbackTypefaces_.find(key); found != fallbackTypefaces_.end())
        return found->second ? found->second : primary;

    // The order of the list decides: if both the second and the third family have the glyph, the
    // second is taken and the third is not matched. The manager's own search by character comes
    // only after the whole list has failed.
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
    // Storing null saves repeating the full search. The primary face itself is not stored, because
    // the key does not include it and another caller may pass a different one.
    fallbackTypefaces_.emplace(key, nullptr);
    return primary;
}

// Only loads the face. It can be found by match once it has been passed to registerTypeface, as
// FontRegistry::registerTypefaceFile does.
std::shared_ptr<gfx::Typeface> TypefaceCollection::loadFile(const std::string& path, int index) {
    if (!fontManager_) return nullptr;
    return fontManager_->makeFromFile(path, index);
}

}  // namespace vistral::ui
