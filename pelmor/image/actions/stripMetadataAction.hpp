/*
 * Declares the action that strips metadata from an image, along with two free functions that take
 * the same six switches. The action object keeps its switches as plain flags, while the free
 * functions get them as arguments and need no action. One of the functions takes a whole image,
 * the other decides from a field name alone.
 */
#pragma once

#include <expected>
#include <memory>
#include <string_view>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Removes embedded EXIF, IPTC and XMP data, with switches for GPS, the colour profile and the
// orientation.
class StripMetadataAction : public BuiltinAction<StripMetadataAction> {
public:
    // Four remove switches come first, then two keep switches with the opposite sense. As all six
    // are bools, swapped arguments still compile.
    StripMetadataAction(bool removeExif, bool removeIptc, bool removeXmp, bool removeGps,
                        bool keepColorProfile, bool keepOrientation);
    ~StripMetadataAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    bool removeExif_;
    bool removeIptc_;
    bool removeXmp_;
    bool removeGps_;
    bool keepColorProfile_;
    bool keepOrientation_;
};

std::error_code stripMetadata(vips::VImage& image, bool removeExif, bool removeIptc, bool removeXmp,
                              bool removeGps, bool keepColorProfile, bool keepOrientation);

bool shouldRemoveField(std::string_view name, bool removeExif, bool removeIptc, bool removeXmp,
                       bool removeGps, bool keepColorProfile, bool keepOrientation);

}  // namespace pelmor::image
