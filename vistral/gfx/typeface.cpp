/*
 * Opens font files with FreeType, wraps each face for Cairo and reads its name, style and weight
 * axis. Both makeFromFile and makeWeightClone go through open, which sets any wanted weight before
 * the constructor runs, so that the recorded style describes the face as it stands. Once
 * construction succeeds, Cairo's reference count owns the FreeType face and releaseFace ends it;
 * earlier failures must release it by hand. Opening and closing a face change the shared FreeType
 * library, so both take its mutex.
 */
#include "vistral/gfx/typeface.hpp"

#include <cairo-ft.h>
#include <cairo.h>

#include <atomic>
#include <cmath>
#include <vector>

#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include "vistral/gfx/fontManager.hpp"
#include "vistral/gfx/freetype.hpp"

namespace vistral::gfx {
namespace {

constexpr FT_ULong kWeightTag = FT_MAKE_TAG('w', 'g', 'h', 't');
// Cairo tells user data apart by the key's address, so the contents do not matter.
const cairo_user_data_key_t kFaceKey{};

std::uint32_t nextUniqueID() {
    // Atomic, so faces made on different threads get different IDs. The first one is 1.
    static std::atomic<std::uint32_t> counter{0};
    return ++counter;
}

// Cairo may call this after the Typeface is gone, when a cache drops the last reference. It locks
// the mutex itself, which is why open leaves its own locked scope before calling it.
void releaseFace(void* face) {
    std::lock_guard lock(detail::freetypeMutex());
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Index of the "wght" axis, or -1.
int weightAxis(const FT_MM_Var* mm) {
    for (FT_UInt i = 0; i < mm->num_axis; ++i)
        if (mm->axis[i].tag == kWeightTag) return static_cast<int>(i);
    return -1;
}

// Moves the face to the weight on its "wght" axis, the other axes staying where they are.
// False when the face has no such axis.
bool setWeight(FT_Face face, float weight) {
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return false;
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0) return false;
    const int axis = weightAxis(mm);
    bool done = false;
    if (axis >= 0) {
        std::vector<FT_Fixed> coords(mm->num_axis);
        // Setting coordinates takes all axes at once, so the other ones need real values; when the
        // present position cannot be read, the defaults stand in.
        if (FT_Get_Var_Design_Coordinates(face, mm->num_axis, coords.data()) != 0)
            for (FT_UInt i = 0; i < mm->num_axis; ++i) coords[i] = mm->axis[i].def;
        // FreeType's coordinates are 16.16 fixed point: 700 becomes 700 × 65536 = 45875200.
        const FT_Fixed wanted = std::lround(static_cast<double>(weight) * 65536.0);
        const auto at = static_cast<std::size_t>(axis);
        // On an axis from 100 to 900, a request for 1000 ends at 900 rather than failing.
        coords[at] = std::clamp(wanted, mm->axis[axis].minimum, mm->axis[axis].maximum);
        done = FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data()) == 0;
    }
    // FT_Get_MM_Var allocates the description, so every path after it has to come through here.
    FT_Done_MM_Var(detail::freetypeLibrary(), mm);
    return done;
}

// The weight on the "wght" axis where the face stands now, or -1 without the axis.
int currentWeight(FT_Face face) {
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return -1;
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0) return -1;
    int weight = -1;
    if (const int axis = weightAxis(mm); axis >= 0) {
        std::vector<FT_Fixed> coords(mm->num_axis);
        if (FT_Get_Var_Design_Coordinates(face, mm->num_axis, coords.data()) == 0)
            weight = static_cast<int>(std::lround(static_cast<double>(coords[static_cast<std::size_t>(axis)]) / 65536.0));
        else
            weight = static_cast<int>(std::lround(static_cast<double>(mm->axis[axis].def) / 65536.0));
    }
    FT_Done_MM_Var(detail::freetypeLibrary(), mm);
    return weight;
}

// Later sources override earlier ones: first FreeType's style flags, then the font's OS/2 table
// where it has non-zero values, and last the position on the weight axis.
FontStyle styleOf(FT_Face face) {
    int weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    int width = 5;
    int slant = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? FontStyle::Italic : FontStyle::Upright;
    // FreeType marks a missing OS/2 table with version 0xffff.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 != nullptr && os2->version != 0xffff) {
        if (os2->usWeightClass != 0) weight = os2->usWeightClass;
        if (os2->usWidthClass != 0) width = os2->usWidthClass;
        // Bit 9 is the OBLIQUE flag, and it wins over italic.
        if (os2->fsSelection & (1u << 9)) slant = FontStyle::Oblique;
    }
    // The table describes the file, not the instance: a clone set to 700 reports 700 even if the
    // table says 400.
    if (const int axisWeight = currentWeight(face); axisWeight >= 0) weight = axisWeight;
    return FontStyle(weight, width, slant);
}

}  // namespace

std::shared_ptr<Typeface> Typeface::open(const std::string& path, int index, const float* weight) {
    FT_Library library = detail::freetypeLibrary();
    if (library == nullptr) return nullptr;
    FT_Face face = nullptr;
    {
        std::lock_guard lock(detail::freetypeMutex());
        if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    }
    if (weight != nullptr && !setWeight(face, *weight)) {
        // Cairo does not own the face yet, so it is released here.
        releaseFace(face);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    auto typeface = std::shared_ptr<Typeface>(new Typeface(face, path, index));
    // The constructor reports failure by a null cairoFace_, having already released the FreeType
    // face.
    if (typeface->cairoFace_ == nullptr) return nullptr;
    return typeface;
}

std::shared_ptr<Typeface> Typeface::makeFromFile(const std::string& path, int index) {
    return open(path, index, nullptr);
}

std::shared_ptr<Typeface> Typeface::makeDefault() {
    // Looked up once, on the first call, and kept; a null result is kept as well.
    static const std::shared_ptr<Typeface> face = FontManager::refDefault()->legacyMakeTypeface(nullptr, FontStyle());
    return face;
}

Typeface::Typeface(FT_Face face, std::string path, int index)
    : face_(face), path_(std::move(path)), index_(index), uniqueID_(nextUniqueID()) {
    familyName_ = face->family_name != nullptr ? face->family_name : "";
    style_ = styleOf(face);
    hasWeightAxis_ = currentWeight(face) >= 0;
    // Cairo keeps the face alive as long as any of its caches holds the font face; the FreeType
    // face goes with the last reference.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    // If attaching the user data fails, destroying the Cairo face will not run releaseFace, so the
    // FreeType face is released separately.
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        releaseFace(face);
        face_ = nullptr;
        return;
    }
    cairoFace_ = cairoFace;
}

Typeface::~Typeface() {
    // Gives up this object's reference alone; releaseFace runs when Cairo's last one goes.
    if (cairoFace_ != nullptr) cairo_font_face_destroy(cairoFace_);
}

std::shared_ptr<Typeface> Typeface::makeWeightClone(float weight) const {
    if (!hasWeightAxis_) return nullptr;
    // The instance bits select a named instance; the clone starts from the plain face.
    return open(path_, index_ & 0xffff, &weight);
}

GlyphID Typeface::unicharToGlyph(char32_t character) const {
    const FT_UInt glyph = FT_Get_Char_Index(face_, character);
    // Glyph IDs have 16 bits. A larger index becomes 0, the missing glyph, since cutting 0x10005
    // down would give the unrelated glyph 5.
    return glyph > 0xffff ? 0 : static_cast<GlyphID>(glyph);
}

void Typeface::unicharsToGlyphs(const char32_t* characters, int count, GlyphID* glyphs) const {
    for (int i = 0; i < count; ++i) glyphs[i] = unicharToGlyph(characters[i]);
}

int Typeface::unitsPerEm() const { return face_->units_per_EM; }

}  // namespace vistral::gfx
