#pragma once

#include <optional>
#include <string_view>

namespace pelmor::image {

// Whose words a message is: the engine's checks of a PNG's data and of libtiff's decodes (see
// pngEntries.hpp, tiffDecodeWatch.hpp), or a decoder's lines as libvips passes them on. A TIFF's
// asides are libtiff's lines of something it skipped beside the failure that says why.
enum class PhraseSource { Check, Png, Tiff, TiffAside, Gif, Heif };

// The sentence (see damageSentences.hpp) for a message that holds one of the phrases its source
// is known to say; nothing for one that holds none.
std::optional<std::string_view> phraseWords(PhraseSource source, std::string_view message);

}  // namespace pelmor::image
