#include "pelmor/image/damage/damageWords.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace pelmor::image {
namespace {

constexpr std::string_view kCut = "The file ends before the picture does";
constexpr std::string_view kUnreadable = "The picture data is damaged: part of it cannot be read";

// libpng's and libtiff's messages, by a part of their text, and what each says.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSaid{{
    {"incorrect data check", "The file is damaged: its picture data fails its check"},
    {"tRNS: CRC error", "The file is damaged: its transparency fails its check"},
    {"iCCP: CRC error", "The file is damaged: its colour profile fails its check"},
    {"eXIf: CRC error", "The file is damaged: its EXIF data fails its check"},
    {"the stream ends before its end", "The picture data is damaged: part of it is missing"},
    {"Premature end of JPEG file", kCut},
    {"Premature EOF", kCut},
    {"Not enough data", kCut},
    {"Premature EOL", kUnreadable},
    {"Line length mismatch", kUnreadable},
    {"Bad code word", kUnreadable},
    {"Uncompressed data", kUnreadable},
    {"Corrupt JPEG data", kUnreadable},
}};

constexpr std::string_view kJpegLine = "VipsJpeg: ";

}  // namespace

std::string damageWords(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.starts_with(kJpegLine)) {
            continue;
        }
        for (const auto& [part, words] : kSaid) {
            if (line.find(part) != std::string::npos) {
                return std::string(words);
            }
        }
    }
    return {};
}

std::string unsupportedTiffWords(std::string_view layout) {
    return "This kind of TIFF (" + std::string(layout) + ") is not supported";
}

}  // namespace pelmor::image
