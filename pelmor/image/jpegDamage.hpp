#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// What one of the JPEG decoder's messages, as libvips passes it on, says of the picture data,
// told by libjpeg's own message texts: a warning that loses nothing, one that lost data (libvips'
// own end of the input among them), or none of the decoder's warnings (an error, a saver's).
enum class JpegMessage { Other, Harmless, Lost };
JpegMessage judgeJpegMessage(std::string_view message);

// Decodes the JPEG in the descriptor's file from its start (at an eighth of its size, which
// reads every bit of its data) to judge each warning. Nothing when the file is no JPEG. The
// descriptor's offset is left as it was.
std::optional<JpegDamage> readJpegDamage(int descriptor);

}  // namespace pelmor::image
