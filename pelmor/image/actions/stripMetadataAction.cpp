/*
 * Removes selected groups of metadata from an image and leaves the pixels alone. Six switches
 * travel from the option map through create and perform to stripMetadata, which lists the image's
 * field names and asks shouldRemoveField about each one. The rules work on names only, never on
 * field contents. The cleaned copy replaces the caller's image after the whole list has been
 * handled.
 */
#include "pelmor/image/actions/stripMetadataAction.hpp"

#include <string>
#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// All switches start as true, so by default the four removals are on while the colour profile and
// the orientation are kept.
ParamMeta switchParam(std::string name, std::string label) {
    return param(std::move(name), true).label(std::move(label));
}

const std::vector<ParamMeta>& stripParams() {
    static const std::vector<ParamMeta> list{
        switchParam("removeExif", "Remove EXIF"),
        switchParam("removeIptc", "Remove IPTC"),
        switchParam("removeXmp", "Remove XMP"),
        switchParam("removeGps", "Remove GPS location"),
        switchParam("keepColorProfile", "Keep color profile"),
        switchParam("keepOrientation", "Keep orientation"),
    };
    return list;
}

}  // namespace

// Six flags of the same type follow each other here and in the two free functions, so the compiler
// cannot notice a swapped pair; keep the order identical everywhere.
StripMetadataAction::StripMetadataAction(bool removeExif, bool removeIptc, bool removeXmp, bool removeGps,
                                         bool keepColorProfile, bool keepOrientation)
    : removeExif_(removeExif),
      removeIptc_(removeIptc),
      removeXmp_(removeXmp),
      removeGps_(removeGps),
      keepColorProfile_(keepColorProfile),
      keepOrientation_(keepOrientation) {}

StripMetadataAction::~StripMetadataAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> StripMetadataAction::create(const ParamMap& params) {
    const bool removeExif = std::get<bool>(params.at("removeExif"));
    const bool removeIptc = std::get<bool>(params.at("removeIptc"));
    const bool removeXmp = std::get<bool>(params.at("removeXmp"));
    const bool removeGps = std::get<bool>(params.at("removeGps"));
    const bool keepColorProfile = std::get<bool>(params.at("keepColorProfile"));
    const bool keepOrientation = std::get<bool>(params.at("keepOrientation"));
    return std::make_unique<StripMetadataAction>(removeExif, removeIptc, removeXmp, removeGps,
                                                 keepColorProfile, keepOrientation);
}

ActionMeta StripMetadataAction::actionMeta() {
    return ActionMeta{"Strip Metadata", stripParams(), "stripMetadata",
                      "remove embedded EXIF, IPTC and XMP metadata", "Metadata"};
}

ParamMap StripMetadataAction::params() {
    return ParamMap{{"removeExif", removeExif_},
                    {"removeIptc", removeIptc_},
                    {"removeXmp", removeXmp_},
                    {"removeGps", removeGps_},
                    {"keepColorProfile", keepColorProfile_},
                    {"keepOrientation", keepOrientation_}};
}

std::error_code StripMetadataAction::perform(vips::VImage& image) {
    const std::error_code error = stripMetadata(image, removeExif_, removeIptc_, removeXmp_, removeGps_,
                                                keepColorProfile_, keepOrientation_);
    if (error) {
        TRELLIN_LOG_ERROR << "StripMetadataAction::perform: " << error.message();
    }
    return error;
}

// Returns true as soon as one rule claims the name, so a keep switch does not override a removal
// rule above it. Names that match no rule, such as the width and height that libvips lists too,
// stay.
bool shouldRemoveField(std::string_view name, bool removeExif, bool removeIptc, bool removeXmp,
                       bool removeGps, bool keepColorProfile, bool keepOrientation) {
    // Matches anywhere in the name and does not depend on removeExif, so exif-ifd3-GPSLatitude
    // goes even when the rest of the EXIF data is kept.
    if (removeGps && name.find("GPS") != std::string_view::npos) {
        return true;
    }
    // A PNG's text chunks and a TIFF's description carry what EXIF carries in a JPEG or WebP:
    // author, comment, copyright, description, software and dates.
    if (removeExif && (name.starts_with("exif-") || name == "jpeg-thumbnail-data" ||
                       name.starts_with("png-comment-") || name == "image-description")) {
        return true;
    }
    // A TIFF's Photoshop resources hold its IPTC record.
    if (removeIptc && (name.starts_with("iptc") || name == "photoshop-data")) {
        return true;
    }
    if (removeXmp && name.starts_with("xmp")) {
        return true;
    }
    // Tested by exact name, unlike the prefix rules above, since the profile is a single field.
    if (!keepColorProfile && name == "icc-profile-data") {
        return true;
    }
    if (keepOrientation) {
        return false;
    }
    return name == "orientation";
}

std::error_code stripMetadata(vips::VImage& image, bool removeExif, bool removeIptc, bool removeXmp,
                              bool removeGps, bool keepColorProfile, bool keepOrientation) {
    try {
        // A copy of its own, so that removing fields leaves images sharing the source untouched.
        vips::VImage copy = image.copy();
        // The list is a separate array of copied names ending in a null pointer, so removing
        // fields during the walk does not disturb it. The caller owns it, and g_strfreev frees
        // both the names and the array.
        gchar** fields = vips_image_get_fields(copy.get_image());
        for (gchar** field = fields; *field != nullptr; ++field) {
            if (shouldRemoveField(*field, removeExif, removeIptc, removeXmp, removeGps, keepColorProfile,
                                  keepOrientation)) {
                copy.remove(*field);
            }
        }
        g_strfreev(fields);
        // Assigned last, so an exception from libvips leaves the caller with the original image
        // and all its fields.
        image = copy;
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
