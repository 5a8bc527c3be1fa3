/*
 * Turns family, style and character requests into fontconfig patterns and the matched font files
 * into typefaces. The lookups share one path: makePattern, then substitute, then a match or sorted
 * list, then fileOf and faceFor, which shares live faces through a mutex-guarded map of weak
 * pointers. The pattern must pass through substitute before matching, as fontconfig requires.
 */
#include "vistral/gfx/fontManager.hpp"

#include <fontconfig/fontconfig.h>

#include <array>

namespace vistral::gfx {
namespace {

// Compares in place and folds only A to Z; bytes of non-ASCII names must match exactly.
bool equalIgnoringAsciiCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    // Both strings must end together, or a mere prefix such as "Noto" would equal "Noto Sans".
    return a[i] == '\0' && i == b.size();
}

// fontconfig's width percentages for the width classes 1..9.
int fontconfigWidth(int widthClass) {
    static constexpr std::array<int, 9> widths{FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                               FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                               FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
    // The width class must lie in 1..9, as it indexes the table directly; class 5 reads entry 4,
    // the normal width.
    return widths[static_cast<std::size_t>(widthClass - 1)];
}

int fontconfigSlant(int slant) {
    switch (slant) {
        case FontStyle::Italic: return FC_SLANT_ITALIC;
        case FontStyle::Oblique: return FC_SLANT_OBLIQUE;
        default: return FC_SLANT_ROMAN;
    }
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Null when fontconfig cannot start, which callers check before using the pattern. A null family
// leaves the name out, so the configuration's defaults decide.
Pattern makePattern(const char* family, FontStyle style) {
    static const bool initialised = FcInit() == FcTrue;
    if (!initialised) return nullptr;
    Pattern pattern(FcPatternCreate());
    if (family != nullptr)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // fontconfig has its own weight scale: an OpenType weight of 400 becomes 80 there.
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(style.weight()));
    FcPatternAddInteger(pattern.get(), FC_WIDTH, fontconfigWidth(style.width()));
    FcPatternAddInteger(pattern.get(), FC_SLANT, fontconfigSlant(style.slant()));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    return pattern;
}

// The user's and system's rules go first, so that the defaults fill in only what those rules left
// unset.
void substitute(FcPattern* pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

bool hasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    // A font may carry several family names, such as localised ones, and a match on one of them is
    // enough.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (equalIgnoringAsciiCase(reinterpret_cast<const char*>(name), family)) return true;
    return false;
}

bool fileOf(FcPattern* font, std::string& path, int& index) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    // The string belongs to the pattern, so it is copied before the pattern is destroyed.
    path = reinterpret_cast<const char*>(file);
    // The index stays 0, the file's first face, when the pattern does not give one.
    index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return true;
}

}  // namespace

std::shared_ptr<FontManager> FontManager::refDefault() {
    static const auto manager = std::make_shared<FontManager>();
    return manager;
}

std::shared_ptr<Typeface> FontManager::faceFor(const std::string& path, int index) {
    // The lock is held through loading, so two threads asking for the same file cannot create
    // separate faces.
    std::lock_guard lock(mutex_);
    auto& slot = faces_[{path, index}];
    // An expired or new slot falls through to a load. A failed load leaves the slot empty, so a
    // later request tries again.
    if (auto face = slot.lock()) return face;
    auto face = Typeface::makeFromFile(path, index);
    slot = face;
    return face;
}

std::shared_ptr<Typeface> FontManager::matchFamilyStyle(const std::string& family, FontStyle style) {
    Pattern pattern = makePattern(family.c_str(), style);
    if (!pattern) return nullptr;
    substitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, pattern.get(), &result));
    std::string path;
    int index = 0;
    // fontconfig answers with its closest font even for an unknown family, so the name is checked
    // before the file is accepted.
    if (!font || !hasFamily(font.get(), family) || !fileOf(font.get(), path, index)) return nullptr;
    return faceFor(path, index);
}

std::shared_ptr<Typeface> FontManager::legacyMakeTypeface(const char* family, FontStyle style) {
    if (family != nullptr)
        if (auto face = matchFamilyStyle(family, style)) return face;
    // "sans-serif" is a generic alias that resolves to some real family, so the result's name is
    // not checked here as it is in matchFamilyStyle.
    Pattern pattern = makePattern("sans-serif", style);
    if (!pattern) return nullptr;
    substitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, pattern.get(), &result));
    std::string path;
    int index = 0;
    if (!font || !fileOf(font.get(), path, index)) return nullptr;
    return faceFor(path, index);
}

std::shared_ptr<Typeface> FontManager::matchFamilyStyleCharacter(const char* family, FontStyle style,
                                                                 const char* languages[], int languageCount,
                                                                 char32_t character) {
    Pattern pattern = makePattern(family, style);
    if (!pattern) return nullptr;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    // The pattern keeps its own hold on the set, so this reference can go at once.
    FcCharSetDestroy(wanted);
    for (int i = 0; i < languageCount; ++i)
        if (languages != nullptr && languages[i] != nullptr)
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(languages[i]));
    substitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Sorted from closest to farthest, untrimmed, so fonts adding no new coverage stay candidates.
    // The loop takes the first one that really has the character.
    FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    if (sorted == nullptr) return nullptr;
    std::shared_ptr<Typeface> found;
    for (int i = 0; i < sorted->nfont && !found; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* coverage = nullptr;
        // The wanted character set only influences the order, so coverage still has to be tested
        // font by font.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &coverage) != FcResultMatch ||
            !FcCharSetHasChar(coverage, character))
            continue;
        std::string path;
        int index = 0;
        if (!fileOf(font, path, index)) continue;
        // The coverage table can promise more than the face's character map holds.
        if (auto face = faceFor(path, index); face && face->unicharToGlyph(character) != 0) found = std::move(face);
    }
    // The face was made from a copied path and does not depend on the set, which owns the patterns
    // and coverage used in the loop.
    FcFontSetDestroy(sorted);
    return found;
}

// Bypasses faceFor, so the face is neither looked up in nor added to the shared map.
std::shared_ptr<Typeface> FontManager::makeFromFile(const std::string& path, int index) {
    return Typeface::makeFromFile(path, index);
}

}  // namespace vistral::gfx
