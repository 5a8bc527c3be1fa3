#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmor::image {

enum class ImageFormat : std::int32_t { JPEG = 0, PNG = 1, WEBP = 2, TIFF = 3 };

// Names in value order: the Convert action's option texts.
inline constexpr std::array<std::string_view, 4> kImageFormatNames{"JPEG", "PNG", "WEBP", "TIFF"};

struct SaveOptions {
    std::optional<std::int32_t> quality;
    bool lossless = false;
    std::optional<std::int32_t> pngCompression;
};

struct OutputFormat {
    ImageFormat format = ImageFormat::JPEG;
    SaveOptions options;
};

// ".jpg", ".png", ".webp" or ".tiff"; any unknown value gives ".jpg".
std::string_view extensionFor(ImageFormat format);

}  // namespace pelmor::image
