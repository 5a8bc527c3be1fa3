#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmor::image {

// What libjpeg says while it reads all of a JPEG's data.
struct JpegDamage {
    // The first message that lost picture data (the data ends early, a bad Huffman
    // or arithmetic code, a lost restart marker, bytes the scan's blocks left unused, any error),
    // in libjpeg's words; or why the picture cannot be read whole: it is too large to decode, its
    // colours would be guessed, its progressive scans leave its detail incomplete, its arithmetic
    // data ends where a cut cannot be told from the encoder's end. Empty when every block was
    // decoded from the scan's own data.
    std::string lost;
    // The warnings that lose nothing: stray bytes between markers, fill or stray bytes that are
    // no left-over picture data after the scan data,
    // an unknown JFIF revision, scan parameters that are not those of a sequential JPEG, a bogus
    // ICC marker, an Adobe marker's unknown transform where libjpeg reads the colours as it would
    // without the marker.
    std::vector<std::string> harmless;
};

// What one of the JPEG decoder's messages, as libvips passes it on, says of the picture data,
// told by libjpeg's own message texts: a warning that loses nothing, one that lost data, or none
// of the decoder's warnings (an error, a saver's). Stray bytes, the file's end (libvips' own
// among them) and an unknown Adobe transform count as harmless here; only where the bytes stand
// and what they are, whether the data lacked any of the picture, and what the decoder makes of
// the colours (readJpegDamage, readJpegHeader) tell.
enum class JpegMessage { Other, Harmless, Lost };
JpegMessage judgeJpegMessage(std::string_view message);
// Whether the message is a decoder's whose source ended before its data did: libjpeg's warning,
// or the error libvips' strict read ends with.
bool endsTheFile(std::string_view message);
// readJpegDamage's verdict on data that ends there: libjpeg's warning.
std::string_view fileEndMessage();

// A message of the JPEG decoder (a warning that lost picture data, an error) or a verdict of
// readJpegDamage, in the user's words: what is wrong with the file; a message of no known kind as
// it stands. The file's end is told as missing rows where its picture began (its header read),
// or as no picture.
std::string jpegLossWords(std::string_view message, bool pictureBegan = true);

// The reason of a JPEG that ends before any of its picture data.
inline constexpr std::string_view kNoPicture = "The file holds no picture: it ends before its picture data";

// What a JPEG's frame header says before any of its data is decoded.
struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Arithmetic-coded: libjpeg supplies zeros for a scan that stops early and says nothing.
    bool arithmetic = false;
    // The memory libjpeg holds while it decodes the file: a JPEG of several scans keeps every
    // coefficient of the picture; one of a single scan streams in a few rows.
    std::uint64_t decoderBytes = 0;
    // Why the picture cannot be read right whatever its data: its Adobe marker names a colour
    // transform that libjpeg does not know, and libjpeg's guess changes the colours. Empty when it
    // can.
    std::string unreadable;
};

// The header of the JPEG in the descriptor's file; nothing when the file is no JPEG or its
// header is broken. The descriptor's offset is left as it was.
std::optional<JpegHeader> readJpegHeader(int descriptor);

// The reason of a picture whose decoder would take more than the memory there is for it.
std::string tooLargeToDecode(const JpegHeader& header);

// Decodes the JPEG in the descriptor's file from its start to the end of its data (a single
// scan at a quarter of its size, the scans of several into their coefficients, which reads
// every bit of them and judges every block) to judge each warning, libjpeg holding
// no more than `memoryLimit` for the decoder: a file that needs more is refused from its header.
// Nothing when the file is no JPEG. The descriptor's offset is left as it was.
std::optional<JpegDamage> readJpegDamage(int descriptor, std::uint64_t memoryLimit);

}  // namespace pelmor::image
