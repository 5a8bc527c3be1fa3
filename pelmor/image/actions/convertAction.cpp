/*
 * Selects the output format and its save settings, and prepares the pixels where the format calls
 * for it. The choice leaves by two routes: outputFormat() reports format and options, while
 * perform touches the image for JPEG alone. Both read the same members, which create fills from a
 * parameter map and params() writes back.
 */
#include "pelmor/image/actions/convertAction.hpp"

#include <string>
#include <vector>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/enumNames.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

// The enabledWhen conditions mirror the tests in outputFormat(): a setting is offered for the
// formats in which it is used. Change both together.
const std::vector<ParamMeta>& convertParams() {
    static const std::vector<ParamMeta> list{
        param("format", std::string("JPEG"), enumNames(kImageFormatNames)),
        param("quality", 85, IntRange{1, 100, std::nullopt}).enabledWhen("format", {"JPEG", "WEBP"}),
        param("lossless", false).enabledWhen("format", {"WEBP"}),
        param("pngCompression", 6, IntRange{0, 9, std::nullopt})
            .label("PNG compression")
            .enabledWhen("format", {"PNG"}),
    };
    return list;
}

// The enum value serves as an index into the name table, so kImageFormatNames must keep the order
// of ImageFormat.
std::string formatName(ImageFormat format) {
    return std::string(enumName(kImageFormatNames, static_cast<int>(format)));
}

}  // namespace

ConvertAction::ConvertAction(ImageFormat format, std::int32_t quality, bool lossless,
                             std::int32_t pngCompression)
    : format_(format), quality_(quality), lossless_(lossless), pngCompression_(pngCompression) {}

ConvertAction::~ConvertAction() = default;

// All four settings are read whatever the format, so the map must hold even those that do not
// apply to it. An unknown format name becomes index 0, the first entry of the name table.
std::expected<std::unique_ptr<Action>, std::error_code> ConvertAction::create(const ParamMap& params) {
    const auto format = enumFromName(kImageFormatNames, std::get<std::string>(params.at("format")));
    const std::int32_t quality = std::get<std::int32_t>(params.at("quality"));
    const bool lossless = std::get<bool>(params.at("lossless"));
    const std::int32_t pngCompression = std::get<std::int32_t>(params.at("pngCompression"));
    return std::make_unique<ConvertAction>(static_cast<ImageFormat>(format.value_or(0)), quality,
                                           lossless, pngCompression);
}

ActionMeta ConvertAction::actionMeta() {
    return ActionMeta{"Convert", convertParams(), "convert", "change the output file format",
                      "Convert & clean"};
}

ParamMap ConvertAction::params() {
    return ParamMap{{"format", formatName(format_)},
                    {"quality", quality_},
                    {"lossless", lossless_},
                    {"pngCompression", pngCompression_}};
}

// Always returns a value. Settings that do not belong to the format keep the defaults of
// OutputFormat: with PNG, a stored quality of 85 is not passed on, but the compression level is.
std::optional<OutputFormat> ConvertAction::outputFormat() const {
    OutputFormat result;
    result.format = format_;
    if (format_ == ImageFormat::JPEG || format_ == ImageFormat::WEBP) {
        result.options.quality = quality_;
    }
    // Assigned for every format, so a lossless flag left over from WEBP turns into false once
    // another format is chosen.
    result.options.lossless = format_ == ImageFormat::WEBP && lossless_;
    if (format_ == ImageFormat::PNG) {
        result.options.pngCompression = pngCompression_;
    }
    return result;
}

// Other formats succeed here without touching the image, as their settings take effect through
// outputFormat().
std::error_code ConvertAction::perform(vips::VImage& image) {
    if (format_ != ImageFormat::JPEG) {
        return {};
    }
    const std::error_code error = flattenForJpeg(image);
    if (error) {
        TRELLIN_LOG_ERROR << "ConvertAction::perform: format=" << formatName(format_) << ": "
                          << error.message();
    }
    return error;
}

// The image is assigned after flattenedOnWhite has returned, so a libvips exception leaves the
// caller's image as it was.
std::error_code flattenForJpeg(vips::VImage& image) {
    try {
        image = flattenedOnWhite(image);
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

}  // namespace pelmor::image
