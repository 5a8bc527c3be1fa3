/*
 * Turns a decoder's message into one of the engine's own sentences by looking for known fragments
 * in it. Each source has a table of fragment and sentence pairs; phrasesOf picks the table and
 * phraseWords walks it from the top, stopping at the first fragment the message holds. The order
 * of the rows is therefore part of the meaning: a narrow fragment must stand above a broader one
 * that would also match. The tables are constant, so calls share no changing state.
 */
#include "pelmor/image/damage/libraryPhrases.hpp"

#include <span>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/libheifEntries.hpp"

namespace pelmor::image {
namespace {

using namespace sentences;

// `said` is looked for as it is written, letter case included, and `words` is the answer. An empty
// `said` would be found in every message and hide all the rows below it.
struct Phrase {
    std::string_view said;
    std::string_view words;
};

// libpng's and libtiff's messages in the engine's checks of their reads.
constexpr Phrase kCheckPhrases[]{
    {"incorrect data check", kDataCheck},
    {"Too much image data", kMoreThanHeader},
    {"ignored in grayscale PNG", kHeader},
    {"tRNS: CRC error", kTransparencyCheck},
    {"iCCP: CRC error", kProfileCheck},
    {"eXIf: CRC error", kExifCheck},
    {"the stream ends before its end", kMissing},
    {"the stream holds more than its strip", kTooMuch},
    {"Premature end of JPEG file", kEndsEarly},
    {"Premature EOF", kEndsEarly},
    {"Not enough data", kEndsEarly},
    {"Premature EOL", kUnreadable},
    {"Line length mismatch", kUnreadable},
    {"Bad code word", kUnreadable},
    {"Uncompressed data", kUnreadable},
    {"Corrupt JPEG data", kUnreadable},
    {"JBIG: the header of its data gives", kOtherSize},
    {"which is no picture of the file", kPartsNotHeld},
    {"a picture of a kind that libheif does not decode", kUnsupportedHeif},
    {kLibheifStopped, kDecoderStopped},
    {"EXIF data is shorter than the header of EXIF data", kExifBroken},
};

// What libpng says, as an error's line or, through libvips, as a warning.
constexpr Phrase kPngPhrases[]{
    {"not enough data", kEndsEarly},
    {"Read Error", kEndsEarly},
    {"IHDR", kHeader},
    {"PLTE", kPalette},
    {"tRNS", kPalette},
    {"CRC error", kChecksum},
    {"IDAT", kUnreadable},
    {"invalid distance", kUnreadable},
    {"incorrect data check", kUnreadable},
    {"invalid stored block", kUnreadable},
    {"invalid block type", kUnreadable},
    {"invalid code", kUnreadable},
    {"invalid literal", kUnreadable},
    {"adaptive filter", kUnreadable},
    {"image data", kUnreadable},
    {"compressed data", kUnreadable},
    {"Decompression error", kUnreadable},
    {"zlib", kUnreadable},
    {"Missing", kHeader},
    {"chunk", kHeader},
    {"signature", kHeader},
    {"out of range", kHeader},
    {"Image width", kHeader},
    {"Image height", kHeader},
    {"Invalid", kHeader},
};

// The rows for a file that ends early stand above the broad header ones: a line with both "Read
// error at" and "directory" gives kEndsEarly. Short fragments such as "tag" match inside longer
// words too, so a new narrow row belongs above them.
constexpr Phrase kTiffPhrases[]{
    {"Seek error", kEndsEarly},
    {"Read error at", kEndsEarly},
    {"Read error on", kEndsEarly},
    {"bad seek", kEndsEarly},
    {"premature end", kEndsEarly},
    {"Premature end", kEndsEarly},
    {"Not a TIFF", kHeader},
    {"directory", kHeader},
    {"Directory", kHeader},
    {"IFD", kHeader},
    {"required field", kHeader},
    {"byte count", kHeader},
    {"tag", kHeader},
    {"Tag", kHeader},
    {"samples out of range", kHeader},
    {"Predictor", kHeader},
    {"scanline size", kHeader},
    {"strip chopping", kHeader},
    {"image size", kHeader},
    {"dimensions", kHeader},
    {"bits per", kHeader},
    {"JPEGTables", kHeader},
    {"Cannot handle", kHeader},
    {"Sorry", kHeader},
};

// Lines of libtiff's that tell of something it skipped, beside the failure that says why.
constexpr Phrase kTiffAsides[]{
    {"tag is not read", kHeader},
    {"Unknown field with tag", kHeader},
    {"unknown field with tag", kHeader},
    {"ASCII value for tag", kHeader},
    {"tags are not sorted", kHeader},
    {"Incorrect count for field", kHeader},
    {"Incorrect value for", kHeader},
    {"wrong data type", kHeader},
};

// "no frames" has to stay above "frame", which it contains; below it, a file without a picture
// would be told as kUnreadable.
constexpr Phrase kGifPhrases[]{
    {"Unexpected end", kEndsEarly},
    {"no frames", kNoPicture},
    {"Invalid frame data", kUnreadable},
    {"frame", kUnreadable},
    {"Insufficient", kEndsEarly},
};

// General fragments come last: a line with both "Invalid input" and "Unexpected end" gives
// kEndsEarly, not kHeader.
constexpr Phrase kHeifPhrases[]{
    {"Unexpected end", kEndsEarly},
    {"outside of file bounds", kEndsEarly},
    {"bad seek", kEndsEarly},
    {"supported brands", kHeader},
    {"Security limit exceeded: Image size", kTooLarge},
    // Its limit on the decodes of the pictures that one is made of, each shared tile counted again.
    {"Too many derived-image decode operations", kTooManyParts},
    {"Decoder plugin", kUnreadable},
    {"stream was rejected", kUnreadable},
    {"bit depth", kUnreadable},
    {"Decoding", kUnreadable},
    {"Invalid input", kHeader},
    {"Memory allocation error", kHeader},
    {"bad dimensions", kHeader},
    {"bits per pixel", kHeader},
};

// The same message can mean different things by source: "tRNS: CRC error" gives kTransparencyCheck
// from Check but kPalette from Png. The span refers to a table that lives as long as the program.
std::span<const Phrase> phrasesOf(PhraseSource source) {
    switch (source) {
    case PhraseSource::Check: return kCheckPhrases;
    case PhraseSource::Png: return kPngPhrases;
    case PhraseSource::Tiff: return kTiffPhrases;
    case PhraseSource::TiffAside: return kTiffAsides;
    case PhraseSource::Gif: return kGifPhrases;
    case PhraseSource::Heif: return kHeifPhrases;
    }
    // Reached only by a value outside the enumerators; the empty span then leaves phraseWords
    // without a match.
    return {};
}

}  // namespace

// The result views a table's sentence, never `message`, so it stays valid once the message is
// gone.
std::optional<std::string_view> phraseWords(PhraseSource source, std::string_view message) {
    for (const Phrase& phrase : phrasesOf(source)) {
        if (message.find(phrase.said) != std::string_view::npos) {
            return phrase.words;
        }
    }
    return std::nullopt;
}

}  // namespace pelmor::image
