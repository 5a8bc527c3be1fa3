#include "pelmor/image/job/decoderWords.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/damage/libraryPhrases.hpp"

namespace pelmor::image {
namespace {

using namespace std::string_view_literals;
using namespace sentences;

enum class Format { None, Png, Tiff, Gif, Webp, Heif };

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string lowered(std::string_view text) {
    std::string low(text);
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return low;
}

// The decoder that wrote a line, by the name of the part that wrote it: libvips' loaders, and
// libtiff's routines and codecs, which libvips passes on under their own names. A saver's lines
// are none of them.
Format formatOf(std::string_view part, std::string_view message) {
    const std::string low = lowered(part);
    if (low.starts_with("vips2") || holds(low, "save") || low == "cgif") {
        return Format::None;
    }
    // libtiff names each message by its routine (TIFFReadDirectory, LZWDecode, JPEGLib, …) or by
    // the file, which libvips calls "source input".
    if (holds(low, "tiff") || part.ends_with("Decode") || part == "JPEGLib" || part == "MissingRequired" ||
        part == "PredictorSetup" ||
        message.starts_with("source input: ") || holds(message, "TIFF")) {
        return Format::Tiff;
    }
    if (holds(low, "png")) return Format::Png;
    if (holds(low, "gif")) return Format::Gif;
    if (holds(low, "webp")) return Format::Webp;
    if (holds(low, "heif")) return Format::Heif;
    return Format::None;
}

// libtiff's codes of the compressions it may be built without, by the names a user knows them by.
std::string compressionName(unsigned code) {
    static constexpr std::array<std::pair<unsigned, std::string_view>, 14> kNames{{
        {2, "CCITT modified Huffman"},
        {3, "CCITT Group 3 fax"},
        {4, "CCITT Group 4 fax"},
        {5, "LZW"},
        {6, "old-style JPEG"},
        {7, "JPEG"},
        {8, "Deflate"},
        {32773, "PackBits"},
        {32946, "Deflate"},
        {34712, "JPEG 2000"},
        {34887, "LERC"},
        {34925, "LZMA"},
        {50000, "Zstandard"},
        {50001, "WebP"},
    }};
    for (const auto& [known, name] : kNames) {
        if (known == code) {
            return std::string(name);
        }
    }
    return fmt::format("compression {}", code);
}

// "Compression scheme 34712 strip decoding is not implemented", "JPEG compression support is
// not configured": a compression this libtiff does not decode.
std::optional<std::string> unsupportedCompression(std::string_view message) {
    if (const std::size_t at = message.find("Compression scheme "); at != std::string_view::npos) {
        const std::string_view rest = message.substr(at + "Compression scheme "sv.size());
        unsigned code = 0;
        if (std::from_chars(rest.data(), rest.data() + rest.size(), code).ec == std::errc{}) {
            return fmt::format("This kind of TIFF ({} compression) is not supported", compressionName(code));
        }
        return "This kind of TIFF is not supported";
    }
    if (const std::size_t at = message.find(" compression support is not configured"); at != std::string_view::npos) {
        std::string_view name = message.substr(0, at);
        name = name.substr(name.rfind(' ') == std::string_view::npos ? 0 : name.rfind(' ') + 1);
        return fmt::format("This kind of TIFF ({} compression) is not supported", name);
    }
    return std::nullopt;
}

// "\"Predictor\" value 4 not supported", "Horizontal differencing \"Predictor\" not supported
// with 4-bit samples": a predictor this libtiff does not undo.
std::optional<std::string> unsupportedPredictor(std::string_view message) {
    constexpr std::string_view kPredictor = "\"Predictor\"";
    constexpr std::string_view kValue = "\"Predictor\" value ";
    constexpr std::string_view kNot = " not supported";
    const std::size_t named = message.find(kPredictor);
    const std::size_t refused = message.find(kNot);
    if (named == std::string_view::npos || refused == std::string_view::npos || refused < named) {
        return std::nullopt;
    }
    if (message.substr(named).starts_with(kValue)) {
        const std::string_view value = message.substr(named + kValue.size(), refused - named - kValue.size());
        return unsupportedTiffWords(fmt::format("predictor {}", value));
    }
    const std::string_view kind = message.substr(0, named);
    const std::string_view with = message.substr(refused + kNot.size());
    return unsupportedTiffWords(lowered(kind) + "predictor" + std::string(with));
}

}  // namespace

std::optional<DecoderWords> decoderWords(std::string_view part, std::string_view message, bool insideTiff) {
    // libtiff's JPEG codec, and libvips' own decoder of a TIFF's JPEG tiles, fail on the data of
    // one strip or tile: the file's picture data.
    if (part == "JPEGLib" || (insideTiff && part == "VipsJpeg")) {
        return DecoderWords{std::string(kUnreadable)};
    }
    Format format = formatOf(part, message);
    // Inside a TIFF the lines of libtiff's other routines (PredictorSetup, EstimateStripByteCounts,
    // …) are its too.
    if (format == Format::None && insideTiff && !part.empty() && !lowered(part).starts_with("vips")) {
        format = Format::Tiff;
    }
    if (format == Format::None) {
        return std::nullopt;
    }
    std::optional<std::string_view> words;
    switch (format) {
    case Format::Png: words = phraseWords(PhraseSource::Png, message); break;
    case Format::Tiff: {
        if (phraseWords(PhraseSource::TiffAside, message)) {
            return DecoderWords{std::string(kHeader), false, true};
        }
        if (auto unsupported = unsupportedCompression(message)) {
            return DecoderWords{std::move(*unsupported)};
        }
        if (auto unsupported = unsupportedPredictor(message)) {
            return DecoderWords{std::move(*unsupported)};
        }
        if (holds(lowered(message), "unsupported") || holds(message, "not implemented")) {
            return DecoderWords{"This kind of TIFF is not supported"};
        }
        words = phraseWords(PhraseSource::Tiff, message);
        // Whatever else a codec or libvips' TIFF reader says fails on the picture's data.
        if (!words) {
            words = kUnreadable;
        }
        break;
    }
    case Format::Gif: words = phraseWords(PhraseSource::Gif, message); break;
    case Format::Webp: break;
    case Format::Heif: {
        if (!holds(message, "supported brands") &&
            (holds(message, "Unsupported feature") || holds(message, "Unsupported codec") ||
             holds(message, "Unsupported color") || holds(message, "not implemented"))) {
            return DecoderWords{std::string(sentences::kUnsupportedHeif)};
        }
        words = phraseWords(PhraseSource::Heif, message);
        break;
    }
    case Format::None: break;
    }
    if (words) {
        return DecoderWords{std::string(*words)};
    }
    return DecoderWords{std::string(kDamaged), true};
}

bool isTiffLine(std::string_view part, std::string_view message) { return formatOf(part, message) == Format::Tiff; }

std::optional<std::string> warningWords(std::string_view warning) {
    // libvips' own warnings of its threads ("error in tile 0 x 0") tell nothing of the file.
    if (holds(warning, "error in tile") || holds(warning, "VipsJpeg")) {
        return std::nullopt;
    }
    if (auto words = phraseWords(PhraseSource::Png, warning)) {
        return std::string(*words);
    }
    return std::nullopt;
}

}  // namespace pelmor::image
