#include "pelmor/image/damage/damageWords.hpp"

#include <string_view>

#include "pelmor/image/damage/libraryPhrases.hpp"

namespace pelmor::image {
namespace {

constexpr std::string_view kJpegLine = "VipsJpeg: ";

}  // namespace

std::string damageWords(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.starts_with(kJpegLine)) {
            continue;
        }
        if (std::optional<std::string_view> words = phraseWords(PhraseSource::Check, line)) {
            return std::string(*words);
        }
    }
    return {};
}

}  // namespace pelmor::image
