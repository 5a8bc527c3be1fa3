/*
 * Walks a JPEG's markers from just past its first two bytes, stepping over segments by their
 * lengths and searching byte by byte through the data after a scan header. The offsets it gathers
 * index the string it was given.
 */
#include "pelmor/image/tests/corpus/jpegLayout.hpp"

namespace pelmor::image::corpus {
namespace {

unsigned byteAt(const std::string& jpeg, std::size_t at) { return static_cast<unsigned char>(jpeg[at]); }

}  // namespace

JpegLayout layoutOf(const std::string& jpeg) {
    JpegLayout layout;
    std::size_t at = 2;
    while (at + 1 < jpeg.size()) {
        if (byteAt(jpeg, at) != 0xFF) {
            ++at;
            continue;
        }
        const unsigned marker = byteAt(jpeg, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9) {
            layout.end = at;
            break;
        }
        // These markers stand alone, with no length after them. One too near the file's end to
        // hold a length is stepped over too.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || at + 3 >= jpeg.size()) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes: FF E0 00 10 moves on by 2 + 16 = 18.
        const std::size_t length = byteAt(jpeg, at + 2) << 8 | byteAt(jpeg, at + 3);
        at += 2 + length;
        if (marker != 0xDA) {
            continue;
        }
        // The scan's data runs to the first marker that is neither a stuffed byte nor a restart.
        std::size_t begin = at;
        while (at + 1 < jpeg.size()) {
            if (byteAt(jpeg, at) != 0xFF) {
                ++at;
                continue;
            }
            const unsigned next = byteAt(jpeg, at + 1);
            if (next == 0x00) {
                at += 2;
            } else if (next >= 0xD0 && next <= 0xD7) {
                layout.stretches.push_back({begin, at});
                layout.restarts.push_back(at);
                at += 2;
                begin = at;
            } else {
                // Stays on the marker, so that the outer loop reads it as the end or another
                // segment.
                break;
            }
        }
        layout.stretches.push_back({begin, at});
    }
    return layout;
}

}  // namespace pelmor::image::corpus
