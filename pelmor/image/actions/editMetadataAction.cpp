/*
 * Writes three texts into an image's metadata, or clears them. The action holds the texts and
 * perform passes them to editMetadata, which does the work and can be called without an action.
 * Changes are made on a copy that replaces the image at the end, so a libvips exception partway
 * leaves the caller's image untouched.
 */
#include "pelmor/image/actions/editMetadataAction.hpp"

#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/files/exifBlock.hpp"
#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// Sets the label directly because it is optional: std::nullopt leaves the parameter without one,
// while "artist" is shown as "Author". The default is an empty text, which means clearing the
// field.
ParamMeta textParam(std::string name, std::optional<std::string> label) {
    ParamMeta meta = param(std::move(name), std::string());
    meta.label = std::move(label);
    return meta;
}

const std::vector<ParamMeta>& editParams() {
    static const std::vector<ParamMeta> list{
        textParam("copyright", std::nullopt),
        textParam("artist", "Author"),
        textParam("description", std::nullopt),
    };
    return list;
}

}  // namespace

EditMetadataAction::EditMetadataAction(std::string copyright, std::string artist, std::string description)
    : copyright_(std::move(copyright)), artist_(std::move(artist)), description_(std::move(description)) {}

EditMetadataAction::~EditMetadataAction() = default;

// The texts are copied out of the map and then moved into the action, so the caller's map keeps
// its values.
std::expected<std::unique_ptr<Action>, std::error_code> EditMetadataAction::create(const ParamMap& params) {
    std::string description = std::get<std::string>(params.at("description"));
    std::string artist = std::get<std::string>(params.at("artist"));
    std::string copyright = std::get<std::string>(params.at("copyright"));
    return std::make_unique<EditMetadataAction>(std::move(copyright), std::move(artist),
                                                std::move(description));
}

ActionMeta EditMetadataAction::actionMeta() {
    return ActionMeta{"Edit Metadata", editParams(), "editMetadata", "set copyright, author and description",
                      "Metadata"};
}

ParamMap EditMetadataAction::params() {
    return ParamMap{{"copyright", copyright_}, {"artist", artist_}, {"description", description_}};
}

// The log line leaves out the texts themselves.
std::error_code EditMetadataAction::perform(vips::VImage& image) {
    const std::error_code error = editMetadata(image, copyright_, artist_, description_);
    if (error) {
        TRELLIN_LOG_ERROR << "EditMetadataAction::perform: " << error.message();
    }
    return error;
}

// Removing a field that the image does not have is not an error in libvips, so callers need not
// look for it first.
void setOrRemoveString(vips::VImage& image, const char* field, const std::string& text) {
    if (text.empty()) {
        image.remove(field);
    } else {
        image.set(field, text.c_str());
    }
}

std::error_code editMetadata(vips::VImage& image, const std::string& copyright, const std::string& artist,
                             const std::string& description) {
    try {
        // VImage handles share the underlying image, so setting fields on it directly would show
        // up in other handles too. The copy has metadata of its own and does not duplicate the
        // pixels.
        vips::VImage copy = image.copy();
        // With all three empty, the EXIF block is neither read nor stored again. One filled text
        // is enough to take the other branch, where the empty ones go through setText as well.
        if (copyright.empty() && artist.empty() && description.empty()) {
            // Without a field a saver drops the entry; an image without EXIF gets none.
            setOrRemoveString(copy, "exif-ifd0-Copyright", copyright);
            setOrRemoveString(copy, "exif-ifd0-Artist", artist);
            setOrRemoveString(copy, "exif-ifd0-ImageDescription", description);
        } else {
            // Starts from the copy's own EXIF data and changes three tags in it; nothing reaches
            // the image until storeIn.
            ExifBlock exif = ExifBlock::of(copy);
            exif.setText(EXIF_TAG_COPYRIGHT, copyright);
            exif.setText(EXIF_TAG_ARTIST, artist);
            exif.setText(EXIF_TAG_IMAGE_DESCRIPTION, description);
            exif.storeIn(copy);
        }
        // A TIFF has a description tag of its own, which libvips writes from this field.
        setOrRemoveString(copy, VIPS_META_IMAGEDESCRIPTION, description);
        // Last step that matters: up to here the caller's image has not been changed.
        image = copy;
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
