#include "pelmor/image/job/decoderWords.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kEndsEarly = "The file ends before the picture does";
constexpr std::string_view kHeader = "The file is damaged: its header is broken";
constexpr std::string_view kPalette = "The file is damaged: its colour palette is broken";
constexpr std::string_view kData = "The picture data is damaged: part of it cannot be read";
constexpr std::string_view kChecksum = "The file is damaged: part of it does not match its checksum";
constexpr std::string_view kNoPicture = "The file holds no picture";
constexpr std::string_view kTooLarge = "The file is damaged, or its picture is too large to read";
constexpr std::string_view kDamaged = "The file is damaged or ends early";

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
        message.starts_with("source input: ") || holds(message, "TIFF")) {
        return Format::Tiff;
    }
    if (holds(low, "png")) return Format::Png;
    if (holds(low, "gif")) return Format::Gif;
    if (holds(low, "webp")) return Format::Webp;
    if (holds(low, "heif")) return Format::Heif;
    return Format::None;
}

struct Phrase {
    std::string_view said;
    std::string_view words;
};

// What libpng says, as an error's line or, through libvips, as a warning.
constexpr std::array kPngPhrases{
    Phrase{"not enough data", kEndsEarly},
    Phrase{"Read Error", kEndsEarly},
    Phrase{"IHDR", kHeader},
    Phrase{"PLTE", kPalette},
    Phrase{"tRNS", kPalette},
    Phrase{"CRC error", kChecksum},
    Phrase{"IDAT", kData},
    Phrase{"invalid distance", kData},
    Phrase{"incorrect data check", kData},
    Phrase{"invalid stored block", kData},
    Phrase{"invalid block type", kData},
    Phrase{"invalid code", kData},
    Phrase{"invalid literal", kData},
    Phrase{"adaptive filter", kData},
    Phrase{"image data", kData},
    Phrase{"compressed data", kData},
    Phrase{"Decompression error", kData},
    Phrase{"zlib", kData},
    Phrase{"Missing", kHeader},
    Phrase{"chunk", kHeader},
    Phrase{"signature", kHeader},
    Phrase{"out of range", kHeader},
    Phrase{"Image width", kHeader},
    Phrase{"Image height", kHeader},
    Phrase{"Invalid", kHeader},
};

constexpr std::array kTiffPhrases{
    Phrase{"Seek error", kEndsEarly},
    Phrase{"Read error at", kEndsEarly},
    Phrase{"Read error on", kEndsEarly},
    Phrase{"bad seek", kEndsEarly},
    Phrase{"premature end", kEndsEarly},
    Phrase{"Premature end", kEndsEarly},
    Phrase{"Not a TIFF", kHeader},
    Phrase{"directory", kHeader},
    Phrase{"Directory", kHeader},
    Phrase{"IFD", kHeader},
    Phrase{"required field", kHeader},
    Phrase{"byte count", kHeader},
    Phrase{"tag", kHeader},
    Phrase{"Tag", kHeader},
    Phrase{"samples out of range", kHeader},
    Phrase{"Predictor", kHeader},
    Phrase{"scanline size", kHeader},
    Phrase{"strip chopping", kHeader},
    Phrase{"image size", kHeader},
    Phrase{"dimensions", kHeader},
    Phrase{"bits per", kHeader},
    Phrase{"JPEGTables", kHeader},
    Phrase{"Cannot handle", kHeader},
    Phrase{"Sorry", kHeader},
};

constexpr std::array kGifPhrases{
    Phrase{"Unexpected end", kEndsEarly},
    Phrase{"no frames", kNoPicture},
    Phrase{"Invalid frame data", kData},
    Phrase{"frame", kData},
    Phrase{"Insufficient", kEndsEarly},
};

constexpr std::array kHeifPhrases{
    Phrase{"Unexpected end", kEndsEarly},
    Phrase{"outside of file bounds", kEndsEarly},
    Phrase{"bad seek", kEndsEarly},
    Phrase{"supported brands", kHeader},
    Phrase{"Security limit exceeded: Image size", kTooLarge},
    Phrase{"Decoder plugin", kData},
    Phrase{"stream was rejected", kData},
    Phrase{"bit depth", kData},
    Phrase{"Decoding", kData},
    Phrase{"Invalid input", kHeader},
    Phrase{"Memory allocation error", kHeader},
    Phrase{"bad dimensions", kHeader},
    Phrase{"bits per pixel", kHeader},
};

// Lines of libtiff's that tell of something it skipped, beside the failure that says why.
constexpr std::array kAside{"tag is not read"sv, "Unknown field with tag"sv, "unknown field with tag"sv,
                            "ASCII value for tag"sv, "tags are not sorted"sv, "Incorrect count for field"sv,
                            "Incorrect value for"sv, "wrong data type"sv};

template <std::size_t N>
std::optional<std::string_view> phraseOf(const std::array<Phrase, N>& phrases, std::string_view message) {
    for (const Phrase& phrase : phrases) {
        if (holds(message, phrase.said)) {
            return phrase.words;
        }
    }
    return std::nullopt;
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

}  // namespace

std::optional<DecoderWords> decoderWords(std::string_view part, std::string_view message, bool insideTiff) {
    // libtiff's JPEG codec, and libvips' own decoder of a TIFF's JPEG tiles, fail on the data of
    // one strip or tile: the file's picture data.
    if (part == "JPEGLib" || (insideTiff && part == "VipsJpeg")) {
        return DecoderWords{std::string(kData)};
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
    case Format::Png: words = phraseOf(kPngPhrases, message); break;
    case Format::Tiff: {
        if (std::any_of(kAside.begin(), kAside.end(), [&](std::string_view aside) { return holds(message, aside); })) {
            return DecoderWords{std::string(kHeader), false, true};
        }
        if (auto unsupported = unsupportedCompression(message)) {
            return DecoderWords{std::move(*unsupported)};
        }
        if (holds(lowered(message), "unsupported") || holds(message, "not implemented")) {
            return DecoderWords{"This kind of TIFF is not supported"};
        }
        words = phraseOf(kTiffPhrases, message);
        // Whatever else a codec or libvips' TIFF reader says fails on the picture's data.
        if (!words) {
            words = kData;
        }
        break;
    }
    case Format::Gif: words = phraseOf(kGifPhrases, message); break;
    case Format::Webp: break;
    case Format::Heif: {
        if (!holds(message, "supported brands") &&
            (holds(message, "Unsupported feature") || holds(message, "Unsupported codec") ||
             holds(message, "Unsupported color") || holds(message, "not implemented"))) {
            return DecoderWords{"This kind of HEIF picture is not supported"};
        }
        words = phraseOf(kHeifPhrases, message);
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
    if (auto words = phraseOf(kPngPhrases, warning)) {
        return std::string(*words);
    }
    return std::nullopt;
}

}  // namespace pelmor::image
