/*
 * Picks the user's sentence for a failed read out of the lines it left. One function looks the
 * lines up in the shared phrase table, another knows a single libvips line, and a third builds its
 * sentence from a layout's name. An empty string means no line was recognised.
 */
#include "pelmor/image/damage/damageWords.hpp"

#include <string_view>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/libraryPhrases.hpp"

namespace pelmor::image {
namespace {

constexpr std::string_view kJpegLine = "VipsJpeg: ";
constexpr std::string_view kTiffUnopened = "vips__tiff_openin_source: unable to open source";

}  // namespace

std::string damageWords(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Passed over before the lookup, so a JPEG line cannot supply the answer even when a
        // phrase would match it.
        if (line.starts_with(kJpegLine)) {
            continue;
        }
        if (std::optional<std::string_view> words = phraseWords(PhraseSource::Check, line)) {
            return std::string(*words);
        }
    }
    return {};
}

std::string silentFailureWords(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.starts_with(kTiffUnopened)) {
            return std::string(sentences::kHeader);
        }
    }
    return {};
}

std::string unsupportedTiffWords(std::string_view layout) {
    return "This kind of TIFF (" + std::string(layout) + ") is not supported";
}

}  // namespace pelmor::image
