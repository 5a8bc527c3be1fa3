#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/files/outputFormat.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Chooses the file format and save settings of a batch's output; for JPEG it also flattens
// transparency onto white where the step stands in the pipeline.
class ConvertAction : public BuiltinAction<ConvertAction> {
public:
    ConvertAction(ImageFormat format, std::int32_t quality, bool lossless, std::int32_t pngCompression);
    ~ConvertAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }
    std::optional<OutputFormat> outputFormat() const override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    ImageFormat format_;
    std::int32_t quality_;
    bool lossless_;
    std::int32_t pngCompression_;
};

// Composites an image with alpha onto white, expressed in the image's own sample scale, and
// drops the alpha band; an image without alpha is left as it is.
std::error_code flattenForJpeg(vips::VImage& image);

}  // namespace pelmor::image
