#pragma once

#include <expected>
#include <memory>
#include <string>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Writes copyright, author and description into the EXIF data, byte for byte as typed (UTF-8),
// and the description into a TIFF's own tag; an empty text clears the field.
class EditMetadataAction : public BuiltinAction<EditMetadataAction> {
public:
    EditMetadataAction(std::string copyright, std::string artist, std::string description);
    ~EditMetadataAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    std::string copyright_;
    std::string artist_;
    std::string description_;
};

std::error_code editMetadata(vips::VImage& image, const std::string& copyright, const std::string& artist,
                             const std::string& description);

void setOrRemoveString(vips::VImage& image, const char* field, const std::string& text);

}  // namespace pelmor::image
