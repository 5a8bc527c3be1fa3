#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmor::image {

// What libjpeg says while it reads all of a JPEG's data.
struct JpegDamage {
    // The first message that lost picture data (the data or the file ends early, a bad Huffman
    // or arithmetic code, a lost restart marker, any error), in libjpeg's words; empty when
    // every line was decoded.
    std::string lost;
    // The warnings that lose nothing: stray bytes before a marker, an unknown JFIF revision,
    // scan parameters that are not those of a sequential JPEG, a bogus ICC or Adobe marker.
    std::vector<std::string> harmless;
};

// Decodes the JPEG in the descriptor's file from its start (at an eighth of its size, which
// reads every bit of its data) to judge each warning. Nothing when the file is no JPEG. The
// descriptor's offset is left as it was.
std::optional<JpegDamage> readJpegDamage(int descriptor);

}  // namespace pelmor::image
