/*
 * Maps an output format to its file extension; JPEG shares the default case, so the switch always
 * returns one.
 */
#include "pelmor/image/files/outputFormat.hpp"

namespace pelmor::image {

std::string_view extensionFor(ImageFormat format) {
    switch (format) {
    case ImageFormat::PNG: return ".png";
    case ImageFormat::WEBP: return ".webp";
    case ImageFormat::TIFF: return ".tiff";
    case ImageFormat::JPEG:
    default: return ".jpg";
    }
}

}  // namespace pelmor::image
