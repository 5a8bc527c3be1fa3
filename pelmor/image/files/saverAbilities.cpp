/*
 * Looks up the saver class that libvips picks for a file name and derives from its format table
 * and saveable kind what survives a save. The class is referenced while it is read and released
 * before the return; the result holds plain flags only.
 */
#include "pelmor/image/files/saverAbilities.hpp"

namespace pelmor::image {

std::optional<SaverAbilities> saverAbilitiesFor(const char* fileName, VipsBandFormat format) {
    const char* saver = vips_foreign_find_save(fileName);
    if (saver == nullptr) {
        return std::nullopt;
    }
    const auto* saverClass = static_cast<const VipsForeignSaveClass*>(g_type_class_ref(g_type_from_name(saver)));
    const VipsBandFormat* table = saverClass->format_table;
    SaverAbilities abilities;
    // The table gives the band format each input format is saved as. This flag follows the
    // caller's format, while the next two ask about fixed ones: a saver that turns USHORT into
    // UCHAR has holdsSixteenBits false.
    abilities.holdsFloats = table != nullptr && vips_band_format_isfloat(table[format]);
    abilities.holdsSixteenBits = table != nullptr && table[VIPS_FORMAT_USHORT] == VIPS_FORMAT_USHORT;
    abilities.holdsWideIntegers = table != nullptr && table[VIPS_FORMAT_UINT] == VIPS_FORMAT_UINT;
    // The others take no band beyond the colour, or count a fourth as ink (JPEG).
    const VipsSaveable saveable = saverClass->saveable;
    abilities.holdsAlpha = saveable == VIPS_SAVEABLE_RGBA || saveable == VIPS_SAVEABLE_RGBA_ONLY ||
                           saveable == VIPS_SAVEABLE_ANY;
    abilities.holdsInk = saveable == VIPS_SAVEABLE_RGB_CMYK || saveable == VIPS_SAVEABLE_ANY;
    g_type_class_unref(const_cast<VipsForeignSaveClass*>(saverClass));
    return abilities;
}

}  // namespace pelmor::image
