/*
 * Matches the first 64 bytes of a file against format signatures and names the libvips source
 * loader to use. Fixed magic bytes are tried first, then the looser HEIF test, which looks for a
 * brand anywhere in those bytes or goes by the extension. isEngineLoader() and isTiffLoader()
 * compare loader names by their text, not by pointer.
 */
#include "pelmor/image/files/formatSignature.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "pelmor/image/files/fileStart.hpp"

namespace pelmor::image {
namespace {

using namespace std::string_view_literals;

constexpr const char* kTiffLoader = "VipsForeignLoadTiffSource";

// The brands of HEIF and AVIF pictures; other files of the same box format (MP4 films, …) are
// none of the engine's.
bool isPictureBrand(std::string_view brand) {
    static constexpr std::array kBrands{"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv,
                                        "mif1"sv, "msf1"sv, "avif"sv, "avis"sv};
    return std::find(kBrands.begin(), kBrands.end(), brand) != kBrands.end();
}

bool isHeifExtension(std::string_view extension) {
    static constexpr std::array kExtensions{".heic"sv, ".heif"sv, ".hif"sv, ".avif"sv};
    // The known extensions are lower case, so only the given one is lowered; the size test keeps
    // std::equal within the known one.
    return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view known) {
        return extension.size() == known.size() &&
               std::equal(extension.begin(), extension.end(), known.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    });
}

// A first box "ftyp" with a picture's brand, major or compatible, among the bytes read (found
// anywhere in them: damage may have moved it), or in a file named as a HEIF picture.
bool beginsHeif(std::string_view head, std::string_view extension) {
    // A box opens with four bytes of size, then four of type.
    if (head.size() < 8 || head.substr(4, 4) != "ftyp") {
        return false;
    }
    if (isHeifExtension(extension)) {
        return true;
    }
    // The step is one byte, not four, so a brand that damage moved from 16 to 17 is still found.
    // With 64 bytes read the last start tried is 60.
    for (std::size_t at = 8; at + 4 <= head.size(); ++at) {
        if (isPictureBrand(head.substr(at, 4))) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* loaderOfSignature(int descriptor, std::string_view extension) {
    const std::string bytes = fileStart(descriptor, 64);
    const std::string_view head(bytes);
    if (head.starts_with("\x89PNG\r\n\x1a\n")) {
        return "VipsForeignLoadPngSource";
    }
    // The sv suffix keeps the zero byte in the comparison; as a plain C string "MM\0*" would end
    // after "MM" and match any text that begins so.
    if (head.starts_with("II*\0"sv) || head.starts_with("MM\0*"sv) || head.starts_with("II+\0"sv) ||
        head.starts_with("MM\0+"sv)) {
        return kTiffLoader;
    }
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) {
        return "VipsForeignLoadNsgifSource";
    }
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") {
        return "VipsForeignLoadWebpSource";
    }
    if (beginsHeif(head, extension)) {
        return "VipsForeignLoadHeifSource";
    }
    return nullptr;
}

bool isEngineLoader(const char* loader) {
    // JPEG is listed here though loaderOfSignature() gives no loader for it.
    static constexpr std::array kLoaders{"VipsForeignLoadJpegSource"sv, "VipsForeignLoadPngSource"sv,
                                         "VipsForeignLoadNsgifSource"sv, std::string_view(kTiffLoader),
                                         "VipsForeignLoadWebpSource"sv, "VipsForeignLoadHeifSource"sv};
    return loader != nullptr && std::find(kLoaders.begin(), kLoaders.end(), std::string_view(loader)) != kLoaders.end();
}

bool isTiffLoader(const char* loader) { return loader != nullptr && std::string_view(loader) == kTiffLoader; }

}  // namespace pelmor::image
