#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include <jpeglib.h>

namespace pelmor::image {

// Bytes that libjpeg skips before a marker after a scan's blocks are either stray
// bytes written after whole data (scanners write hundreds before each restart marker, webcams one
// or two, some writers pad the end) or a sign that the scan's data lost its step: garbage inside
// an interval was decoded in place of picture data, and the interval's count of MCUs ran out
// before its data did. libjpeg's count of them says neither where they stand (it adds the bytes
// its decoder read ahead to the next count it reports, markers later) nor what they are, so the
// scan is read again here as its encoder wrote it: each interval's MCUs, decoded with the scan's
// own tables from the interval's first bit, end in an encoder's padding of one bits; what follows
// up to the marker is stray. An interval whose MCUs end elsewhere, or need more data than there
// is before its marker, lost its step.

// The picture rows of an interval whose data did not end as an encoder ends it.
struct DamagedRows {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// Whether the `count` stray bytes that libjpeg skipped before the marker it found, its source
// standing at `after` in the descriptor's file, are fill: zero bytes or stuffed FF 00 pairs,
// which encoders pad their data with.
bool strayBytesAreFill(int descriptor, off_t after, long count);

// Whether the decoder's current scan is one read again here: Huffman-coded, sequential or
// progressive; a refinement of a progressive scan's ACs needs `finals`, each block of the scan
// in the order the decoder took them, as the scan left them (the file's last scan's).
bool scanReadable(const jpeg_decompress_struct& info, std::span<const JCOEF* const> finals);

// Reads the decoder's current scan, one that scanReadable takes, whose entropy-coded data starts at
// `scanStart` in the descriptor's file, from its first interval to its last; the rows of the first
// interval that lost its step, or nothing when every one ended whole.
std::optional<DamagedRows> intervalLostStep(int descriptor, off_t scanStart, const jpeg_decompress_struct& info,
                                            std::span<const JCOEF* const> finals = {});

}  // namespace pelmor::image
