#pragma once

#include <optional>

#include <vips/vips8>

namespace pelmor::image {

// What the saver that libvips picks for a file name keeps of an image of one band format.
struct SaverAbilities {
    bool holdsFloats = false;
    bool holdsSixteenBits = false;
    bool holdsWideIntegers = false;
    bool holdsAlpha = false;
    bool holdsInk = false;  // CMYK
};

// Nothing for a name that no saver takes.
std::optional<SaverAbilities> saverAbilitiesFor(const char* fileName, VipsBandFormat format);

}  // namespace pelmor::image
