#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vistral/gfx/fontStyle.hpp"

struct FT_FaceRec_;
struct _cairo_font_face;

namespace vistral::gfx {

using GlyphID = std::uint16_t;

// One face of a font file, shared by reference. A weight instance of a variable font is a face of
// its own, so that no two instances share FreeType's or Cairo's per-face state.
class Typeface {
public:
    // Null when the file cannot be read or holds no face at that index. For a variable font the
    // index may name an instance in its upper 16 bits, as fontconfig reports it.
    static std::shared_ptr<Typeface> makeFromFile(const std::string& path, int index = 0);
    // The process's default face (the system's sans-serif), or null when the system has no font.
    static std::shared_ptr<Typeface> makeDefault();

    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    // The same file at another position of its "wght" axis (pinned to the axis' range); null when
    // the face has no such axis.
    std::shared_ptr<Typeface> makeWeightClone(float weight) const;

    // 0 when the face has no glyph for the character.
    GlyphID unicharToGlyph(char32_t character) const;
    void unicharsToGlyphs(const char32_t* characters, int count, GlyphID* glyphs) const;

    const std::string& familyName() const { return familyName_; }
    FontStyle fontStyle() const { return style_; }
    // Distinct for every face made in this process.
    std::uint32_t uniqueID() const { return uniqueID_; }
    bool hasWeightAxis() const { return hasWeightAxis_; }
    int unitsPerEm() const;
    const std::string& path() const { return path_; }

    // For the gfx layer's own drawing and measuring.
    FT_FaceRec_* ftFace() const { return face_; }
    _cairo_font_face* cairoFace() const { return cairoFace_; }

private:
    Typeface(FT_FaceRec_* face, std::string path, int index);
    static std::shared_ptr<Typeface> open(const std::string& path, int index, const float* weight);

    FT_FaceRec_* face_;
    _cairo_font_face* cairoFace_ = nullptr;
    std::string path_;
    int index_;
    std::string familyName_;
    FontStyle style_;
    std::uint32_t uniqueID_;
    bool hasWeightAxis_ = false;
};

}  // namespace vistral::gfx
