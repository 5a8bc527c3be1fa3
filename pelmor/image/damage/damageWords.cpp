#include "pelmor/image/damage/damageWords.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace pelmor::image {
namespace {

constexpr std::string_view kCut = "The file ends before the picture does";
constexpr std::string_view kUnreadable = "The picture data is damaged: part of it cannot be read";
constexpr std::string_view kBrokenHeader = "The file is damaged: its header is broken";

// libpng's and libtiff's messages, by a part of their text, and what each says.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kSaid{{
    {"incorrect data check", "The file is damaged: its picture data fails its check"},
    {"Too much image data", "The file is damaged: its picture data holds more than its header says"},
    {"ignored in grayscale PNG", kBrokenHeader},
    {"tRNS: CRC error", "The file is damaged: its transparency fails its check"},
    {"iCCP: CRC error", "The file is damaged: its colour profile fails its check"},
    {"eXIf: CRC error", "The file is damaged: its EXIF data fails its check"},
    {"the stream ends before its end", "The picture data is damaged: part of it is missing"},
    {"the stream holds more than its strip", kUnreadable},
    {"Premature end of JPEG file", kCut},
    {"Premature EOF", kCut},
    {"Not enough data", kCut},
    {"Premature EOL", kUnreadable},
    {"Line length mismatch", kUnreadable},
    {"Bad code word", kUnreadable},
    {"Uncompressed data", kUnreadable},
    {"Corrupt JPEG data", kUnreadable},
    {"JBIG: the header of its data gives", "The picture data is damaged: it gives a size other than the picture's"},
    {"which is no picture of the file", "The file is damaged: its picture is made of parts the file does not hold"},
}};

constexpr std::string_view kJpegLine = "VipsJpeg: ";
constexpr std::string_view kTiffUnopened = "vips__tiff_openin_source: unable to open source";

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

std::string silentFailureWords(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.starts_with(kTiffUnopened)) {
            return std::string(kBrokenHeader);
        }
    }
    return {};
}

}  // namespace pelmor::image
