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
// is before its marker, lost its step; so did one whose MCUs happened to end in ones where what
// follows them is more of the scan's data: the MCUs of the interval's end, which a decoder that
// took garbage in step for some MCUs had no count left for.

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
// progressive.
bool scanReadable(const jpeg_decompress_struct& info);

// How far a scan has been read again: where its next interval starts, by its first MCU and the
// offset of its data in the file.
struct ScanRead {
    off_t offset = 0;
    JDIMENSION mcu = 0;
    // Whether an interval read so far ended in stray bytes that were not fill: a writer that
    // leaves them leaves them before each marker, where damage leaves them in one place.
    bool strayBefore = false;
};

// Reads on in the decoder's current scan, one that scanReadable takes, from where `read` stands to
// its last interval, or for a refinement of a progressive scan's ACs through the intervals whose
// every MCU is in `blocks` (each block of the scan in the order the decoder took them, as the
// decoder holds them: which of its coefficients earlier scans made non-zero tells which bits the
// scan holds for it). The rows of the first interval that lost its step, or nothing when every
// one read ended whole; `read` stands after the last one read.
std::optional<DamagedRows> intervalLostStep(int descriptor, ScanRead& read, const jpeg_decompress_struct& info,
                                            std::span<const JCOEF* const> blocks = {});

}  // namespace pelmor::image
