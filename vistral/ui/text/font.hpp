#pragma once

#include <string>

#include "vistral/gfx/font.hpp"
#include "vistral/gfx/fontStyle.hpp"

namespace vistral::ui {

// Which face to set text in and how big: family, weight, width class, slant and size. Stored as
// given; out-of-range values are pinned only on the way to a gfx style.
class Font {
public:
    Font() = default;
    // Note the order: weight, slant, width.
    Font(std::string family, int weight, int slant, int width, float size)
        : family_(std::move(family)), weight_(weight), width_(width), slant_(slant), size_(size) {}
    Font(std::string family, gfx::FontStyle style, float size);

    const std::string& family() const { return family_; }
    int weight() const { return weight_; }
    int width() const { return width_; }
    int slant() const { return slant_; }
    float size() const { return size_; }

    // Families byte for byte, sizes as floats (a NaN size equals nothing).
    friend bool operator==(const Font&, const Font&) = default;

    gfx::FontStyle toSkFontStyle() const { return gfx::FontStyle(weight_, width_, slant_); }
    // The font for drawing and measuring, in the face the application's registry gives the
    // family (the UI family for an empty one); the default face without an application.
    gfx::Font toSkFont() const;

private:
    std::string family_;
    int weight_ = 400;
    int width_ = 5;
    int slant_ = gfx::FontStyle::Upright;
    float size_ = 13.0f;
};

}  // namespace vistral::ui
