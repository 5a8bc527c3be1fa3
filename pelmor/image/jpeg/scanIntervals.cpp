#include "pelmor/image/jpeg/scanIntervals.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace pelmor::image {
namespace {

// A file's bytes by offset, read a block at a time from the end backwards.
class FileBytes {
public:
    explicit FileBytes(int descriptor) : descriptor_(descriptor) {}

    // The byte at the offset; -1 where the file has none.
    int at(off_t offset) {
        if (offset < 0) {
            return -1;
        }
        if (offset < start_ || offset >= start_ + length_) {
            start_ = std::max<off_t>(0, offset - static_cast<off_t>(block_.size()) + 1);
            const ssize_t got = ::pread(descriptor_, block_.data(), block_.size(), start_);
            length_ = std::max<ssize_t>(got, 0);
            if (offset >= start_ + length_) {
                return -1;
            }
        }
        return block_[static_cast<std::size_t>(offset - start_)];
    }

private:
    int descriptor_;
    off_t start_ = 0;
    off_t length_ = 0;
    std::array<unsigned char, 4096> block_{};
};

// Where the marker that libjpeg just found starts in the file, its FF bytes included: libjpeg has
// taken them, and perhaps its code, from the source.
off_t markerFound(off_t after, FileBytes& bytes) {
    off_t at = after;
    while (bytes.at(at - 1) == 0xFF) {
        --at;
    }
    return at;
}

// The file's bytes from an offset on, read a block at a time.
class ForwardBytes {
public:
    ForwardBytes(int descriptor, off_t offset) : descriptor_(descriptor), offset_(offset) {}

    // The next byte; -1 at the file's end or a failed read.
    int next() {
        if (at_ == length_) {
            const ssize_t got = ::pread(descriptor_, block_.data(), block_.size(), offset_);
            if (got <= 0) {
                return -1;
            }
            offset_ += got;
            at_ = 0;
            length_ = static_cast<std::size_t>(got);
        }
        return block_[at_++];
    }

    // The offset of the next byte.
    off_t position() const { return offset_ - static_cast<off_t>(length_ - at_); }

private:
    int descriptor_;
    off_t offset_;
    std::size_t at_ = 0;
    std::size_t length_ = 0;
    std::array<unsigned char, 64 * 1024> block_{};
};

// The data an interval holds after its MCUs, up to its marker: the bits left of the byte the
// MCUs ended in, and the bytes after it, stuffed FF 00 pairs read as FF.
struct IntervalRest {
    int byte = 0;
    int left = 0;
    std::vector<unsigned char> bytes;
};

// An interval's entropy-coded bits, stuffed FF 00 pairs read as FF, up to the marker that ends it;
// or the bits of an interval's rest.
class IntervalBits {
public:
    explicit IntervalBits(ForwardBytes& bytes) : bytes_(&bytes) {}
    explicit IntervalBits(const IntervalRest& rest) : rest_(&rest), byte_(rest.byte), left_(rest.left) {}

    // The next bit; -1 where the marker (or the file's end) comes first.
    int next() {
        if (left_ == 0 && !load()) {
            return -1;
        }
        --left_;
        return (byte_ >> left_) & 1;
    }

    // Whether the bits left of the byte the MCUs ended in are an encoder's padding: all ones.
    bool atPadding() const { return left_ == 0 || (byte_ & ((1 << left_) - 1)) == (1 << left_) - 1; }

    // Whether a rest's bits end here as an encoder ends its data: in padding before the marker.
    bool endsHere() const { return rest_ != nullptr && at_ == rest_->bytes.size() && atPadding(); }

    // Passes over whatever stands before the marker, kept in `rest` up to a limit; the marker's
    // code, or -1 at the file's end. `fill` tells whether all of it was zero bytes or stuffed
    // FF 00 pairs.
    int marker(bool& fill, IntervalRest& rest) {
        fill = true;
        rest = IntervalRest{byte_, left_, {}};
        while (marker_ == 0 && load()) {
            fill = fill && (byte_ == 0x00 || byte_ == 0xFF);
            if (rest.bytes.size() < kMostRest) {
                rest.bytes.push_back(static_cast<unsigned char>(byte_));
            }
        }
        left_ = 0;
        return marker_;
    }

    // The next interval's bits start after a restart marker.
    void restart() { marker_ = 0; }

private:
    // More than any damage leaves over: a longer rest is a writer's.
    static constexpr std::size_t kMostRest = 64 * 1024;

    bool load() {
        if (marker_ != 0) {
            return false;
        }
        if (rest_ != nullptr) {
            if (at_ == rest_->bytes.size()) {
                marker_ = -1;
                return false;
            }
            byte_ = rest_->bytes[at_++];
            left_ = 8;
            return true;
        }
        int byte = bytes_->next();
        if (byte == 0xFF) {
            int code = bytes_->next();
            while (code == 0xFF) {
                code = bytes_->next();
            }
            if (code != 0x00) {
                marker_ = code;
                return false;
            }
        }
        if (byte < 0) {
            marker_ = -1;
            return false;
        }
        byte_ = byte;
        left_ = 8;
        return true;
    }

    ForwardBytes* bytes_ = nullptr;
    const IntervalRest* rest_ = nullptr;
    std::size_t at_ = 0;
    int byte_ = 0;
    int left_ = 0;
    // 0 while the interval's data goes on.
    int marker_ = 0;
};

// A Huffman table in the canonical form of its code lengths.
struct Codes {
    std::array<int, 18> first{};
    std::array<int, 18> last{};
    std::array<int, 18> at{};
    const UINT8* values = nullptr;
};

Codes codesOf(const JHUFF_TBL& table) {
    Codes codes;
    int code = 0;
    int index = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
        codes.at[length] = index;
        codes.first[length] = code;
        code += table.bits[length];
        index += table.bits[length];
        codes.last[length] = table.bits[length] != 0 ? code - 1 : -1;
        code <<= 1;
    }
    codes.values = table.huffval;
    return codes;
}

// The symbol the next bits code; -1 for a code the table lacks or bits that run out.
int symbol(IntervalBits& bits, const Codes& codes) {
    int code = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
        const int bit = bits.next();
        if (bit < 0) {
            return -1;
        }
        code = (code << 1) | bit;
        if (code <= codes.last[length]) {
            return codes.values[codes.at[length] + code - codes.first[length]];
        }
    }
    return -1;
}

bool skip(IntervalBits& bits, int count) {
    for (int i = 0; i < count; ++i) {
        if (bits.next() < 0) {
            return false;
        }
    }
    return true;
}

// What libjpeg's decoder takes and no encoder writes: a coefficient larger than the samples'
// precision gives, a run of zeros past the band's last coefficient. Unchecked, the bits are
// read as libjpeg reads them.
struct EncoderBounds {
    bool checked = false;
    int dcSize = 15;
    int acSize = 15;
};

// The AC coefficients first..last, taking the bits libjpeg takes for them: a run that passes
// the last ends the band, as it does there. An end-of-band symbol hands its run to `atEnd`.
template <typename AtEnd>
bool acBand(IntervalBits& bits, const Codes& ac, int first, int last, const EncoderBounds& bounds, AtEnd atEnd) {
    for (int k = first; k <= last; ++k) {
        const int runSize = symbol(bits, ac);
        if (runSize < 0) {
            return false;
        }
        const int run = runSize >> 4;
        const int length = runSize & 15;
        if (length != 0) {
            k += run;
            if (bounds.checked && (k > last || length > bounds.acSize)) {
                return false;
            }
            if (!skip(bits, length)) {
                return false;
            }
        } else if (run == 15) {
            k += 15;
            // Sixteen zeros are coded only before a coefficient that follows them.
            if (bounds.checked && k >= last) {
                return false;
            }
        } else {
            return atEnd(run);
        }
    }
    return true;
}

// One block, as libjpeg's sequential decoder reads it.
bool block(IntervalBits& bits, const Codes& dc, const Codes& ac, const EncoderBounds& bounds) {
    const int size = symbol(bits, dc);
    if (size < 0 || (bounds.checked && size > bounds.dcSize) || !skip(bits, size & 15)) {
        return false;
    }
    return acBand(bits, ac, 1, DCTSIZE2 - 1, bounds, [](int) { return true; });
}

// Bits of a block's coefficient kept from earlier scans, as a progressive refinement reads them.
constexpr std::array<int, DCTSIZE2 + 16> kNatural{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    // Past the end, for runs that overshoot it.
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Whether bytes could be entropy-coded data by what they are made of: enough of them for their
// make to tell, not all 7-bit (text, a device's words), and not a few values over and over (a
// pattern a writer pads with). Entropy-coded data is as near to random bytes as its encoder
// could make it.
bool madeAsScanData(const std::vector<unsigned char>& bytes) {
    constexpr std::size_t kLeast = 24;
    if (bytes.size() < kLeast) {
        return false;
    }
    std::array<bool, 256> seen{};
    std::size_t distinct = 0;
    bool highBit = false;
    for (const unsigned char byte : bytes) {
        highBit = highBit || byte >= 0x80;
        if (!seen[byte]) {
            seen[byte] = true;
            ++distinct;
        }
    }
    return highBit && distinct * 2 >= std::min<std::size_t>(bytes.size(), seen.size());
}

// Takes one MCU of the scan at a time, the bits its decoder takes for it.
class ScanDecoder {
public:
    ScanDecoder(const jpeg_decompress_struct& info, std::span<const JCOEF* const> blocks)
        : info_(info), blocks_(blocks) {}

    // Whether the scan is one this reads: sequential or progressive Huffman-coded.
    bool prepare() {
        if (info_.arith_code != FALSE || info_.MCUs_per_row == 0) {
            return false;
        }
        const bool progressive = info_.progressive_mode != FALSE;
        const bool dc = !progressive || info_.Ss == 0;
        const bool ac = !progressive || info_.Ss != 0;
        refinement_ = progressive && info_.Ah != 0;
        for (int c = 0; c < info_.comps_in_scan; ++c) {
            const jpeg_component_info& component = *info_.cur_comp_info[c];
            const JHUFF_TBL* dcTable = info_.dc_huff_tbl_ptrs[component.dc_tbl_no];
            const JHUFF_TBL* acTable = info_.ac_huff_tbl_ptrs[component.ac_tbl_no];
            if ((dc && !refinement_ && dcTable == nullptr) || (ac && acTable == nullptr)) {
                return false;
            }
            if (dcTable != nullptr) {
                dc_[static_cast<std::size_t>(c)] = codesOf(*dcTable);
            }
            if (acTable != nullptr) {
                ac_[static_cast<std::size_t>(c)] = codesOf(*acTable);
            }
        }
        return true;
    }

    // The MCUs this can read: all of the scan's, or for a refinement of ACs those of the blocks.
    JDIMENSION readable() const {
        const JDIMENSION total = info_.MCUs_per_row * info_.MCU_rows_in_scan;
        return refinement_ && info_.Ss != 0 ? std::min<JDIMENSION>(total, static_cast<JDIMENSION>(blocks_.size()))
                                            : total;
    }

    // An interval starts afresh.
    void restart() { endOfBands_ = 0; }

    // Writers pad a refinement of ACs before a marker with zeros alone, but after the file's last
    // scan, where they add bytes of every kind: elsewhere other bytes there fail it, as garbage
    // that the decoder took in step and left unused would leave them.
    bool strayMustBeFill(int marker) const {
        return refinement_ && info_.Ss != 0 && marker != JPEG_EOI;
    }

    // Whether what an interval of `mcus` MCUs holds after them is more of the scan's own data,
    // which is what the decoder leaves there once it lost its step inside the interval and took
    // garbage for some of its MCUs: read on from the bit the MCUs ended at, it is whole MCUs as
    // an encoder writes them, ending in an encoder's padding just before the marker, and no more
    // of them than the interval holds less the one the garbage began in. (A decoder back in step
    // at another of an MCU's blocks leaves a rest that is not told so: read from each block,
    // random bytes end in padding too often.) A writer's stray
    // bytes of a few kinds are told by what they are made of (see madeAsScanData); random ones
    // read so no more often than chance has a decode end just there. A refinement's bits are
    // too few to tell.
    bool restHoldsMcus(const IntervalRest& rest, JDIMENSION mcus) const {
        if (refinement_ || mcus < 2 || !madeAsScanData(rest.bytes)) {
            return false;
        }
        ScanDecoder decoder(*this);
        decoder.bounds_ = EncoderBounds{true, info_.data_precision + 3, info_.data_precision + 2};
        decoder.restart();
        IntervalBits bits(rest);
        for (JDIMENSION whole = 1; whole < mcus; ++whole) {
            if (!decoder.mcu(bits, 0)) {
                return false;
            }
            if (bits.endsHere()) {
                return true;
            }
        }
        return false;
    }

    bool mcu(IntervalBits& bits, JDIMENSION index) {
        if (info_.progressive_mode == FALSE) {
            for (int b = 0; b < info_.blocks_in_MCU; ++b) {
                const auto component = static_cast<std::size_t>(info_.MCU_membership[b]);
                if (!block(bits, dc_[component], ac_[component], bounds_)) {
                    return false;
                }
            }
            return true;
        }
        if (info_.Ss == 0) {
            for (int b = 0; b < info_.blocks_in_MCU; ++b) {
                const auto component = static_cast<std::size_t>(info_.MCU_membership[b]);
                if (refinement_ ? bits.next() < 0 : !dcDifference(bits, dc_[component], bounds_)) {
                    return false;
                }
            }
            return true;
        }
        return refinement_ ? acRefinement(bits, blocks_[index]) : acFirst(bits);
    }

private:
    static bool dcDifference(IntervalBits& bits, const Codes& codes, const EncoderBounds& bounds) {
        const int size = symbol(bits, codes);
        return size >= 0 && (!bounds.checked || size <= bounds.dcSize) && skip(bits, size & 15);
    }

    // A run of blocks whose band is all zeros: its length after the symbol that starts it.
    bool endOfBandRun(IntervalBits& bits, int run) {
        int length = 1 << run;
        for (int i = 0; i < run; ++i) {
            const int bit = bits.next();
            if (bit < 0) {
                return false;
            }
            length += bit << (run - 1 - i);
        }
        endOfBands_ = length - 1;
        return true;
    }

    bool acFirst(IntervalBits& bits) {
        if (endOfBands_ > 0) {
            --endOfBands_;
            return true;
        }
        return acBand(bits, ac_[0], info_.Ss, info_.Se, bounds_,
                      [&](int run) { return endOfBandRun(bits, run); });
    }

    // A coefficient that an earlier scan made non-zero holds at least the bit above this scan's,
    // before the scan refines it and after; one this scan makes non-zero holds this scan's bit
    // alone.
    bool coded(const JCOEF* block, int k) const {
        return std::abs(block[kNatural[static_cast<std::size_t>(k)]]) >= 2 << info_.Al;
    }

    bool acRefinement(IntervalBits& bits, const JCOEF* block) {
        int k = info_.Ss;
        if (endOfBands_ == 0) {
            for (; k <= info_.Se; ++k) {
                const int runSize = symbol(bits, ac_[0]);
                if (runSize < 0) {
                    return false;
                }
                int run = runSize >> 4;
                const int length = runSize & 15;
                if (length != 0) {
                    // The new coefficient's sign.
                    if (bits.next() < 0) {
                        return false;
                    }
                } else if (run != 15) {
                    if (!endOfBandRun(bits, run)) {
                        return false;
                    }
                    // The block's own run counts in it.
                    ++endOfBands_;
                    break;
                }
                // Zeros to pass, each coded coefficient on the way given its correction bit.
                for (; k <= info_.Se; ++k) {
                    if (coded(block, k)) {
                        if (bits.next() < 0) {
                            return false;
                        }
                    } else if (--run < 0) {
                        break;
                    }
                }
            }
        }
        if (endOfBands_ > 0) {
            for (; k <= info_.Se; ++k) {
                if (coded(block, k) && bits.next() < 0) {
                    return false;
                }
            }
            --endOfBands_;
        }
        return true;
    }

    const jpeg_decompress_struct& info_;
    std::span<const JCOEF* const> blocks_;
    bool refinement_ = false;
    int endOfBands_ = 0;
    EncoderBounds bounds_;
    std::array<Codes, MAX_COMPS_IN_SCAN> dc_{};
    std::array<Codes, MAX_COMPS_IN_SCAN> ac_{};
};

bool isRestart(int marker) { return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7; }

// The picture rows of MCUs first to last of the scan.
DamagedRows rowsOf(const jpeg_decompress_struct& info, JDIMENSION first, JDIMENSION last) {
    // An MCU row of an interleaved scan is as high as the largest sampling's blocks; a single
    // component's block row as high as its share of that.
    const jpeg_component_info& component = *info.cur_comp_info[0];
    const auto height =
        static_cast<std::uint32_t>(DCTSIZE * (info.comps_in_scan == 1 ? info.max_v_samp_factor / component.v_samp_factor
                                                                       : info.max_v_samp_factor));
    const std::uint32_t rows = std::max<std::uint32_t>(info.image_height, 1);
    return {std::min(first / info.MCUs_per_row * height, rows - 1),
            std::min((last / info.MCUs_per_row + 1) * height, rows) - 1};
}

}  // namespace

bool strayBytesAreFill(int descriptor, off_t after, long count) {
    FileBytes bytes(descriptor);
    off_t at = markerFound(after, bytes);
    // Back over the stray bytes as libjpeg counted them: one a byte, two a stuffed FF 00.
    while (count > 0) {
        if (bytes.at(at - 1) != 0x00) {
            return false;
        }
        --at;
        if (bytes.at(at - 1) == 0xFF) {
            while (bytes.at(at - 1) == 0xFF) {
                --at;
            }
            count -= 2;
        } else {
            count -= 1;
        }
    }
    return true;
}

bool scanReadable(const jpeg_decompress_struct& info) { return ScanDecoder(info, {}).prepare(); }

std::optional<DamagedRows> intervalLostStep(int descriptor, ScanRead& read, const jpeg_decompress_struct& info,
                                            std::span<const JCOEF* const> blocks) {
    ScanDecoder decoder(info, blocks);
    if (!decoder.prepare()) {
        return std::nullopt;
    }
    const JDIMENSION total = info.MCUs_per_row * info.MCU_rows_in_scan;
    const JDIMENSION interval = info.restart_interval != 0 ? info.restart_interval : total;
    const JDIMENSION readable = decoder.readable();
    ForwardBytes bytes(descriptor, read.offset);
    IntervalBits bits(bytes);
    for (JDIMENSION start = read.mcu; start < total; start += interval) {
        const JDIMENSION end = std::min(start + interval, total);
        if (end > readable) {
            break;
        }
        bool whole = true;
        decoder.restart();
        for (JDIMENSION at = start; at < end && whole; ++at) {
            whole = decoder.mcu(bits, at);
        }
        if (!whole || !bits.atPadding()) {
            return rowsOf(info, start, end - 1);
        }
        bool fill = true;
        IntervalRest rest;
        const int marker = bits.marker(fill, rest);
        if (end < total && !isRestart(marker)) {
            // The scan's data ends before its last interval: libjpeg says so itself.
            return rowsOf(info, end, total - 1);
        }
        if (!fill && (decoder.strayMustBeFill(marker) ||
                      (!read.strayBefore && decoder.restHoldsMcus(rest, end - start)))) {
            return rowsOf(info, start, end - 1);
        }
        bits.restart();
        read = {bytes.position(), end, read.strayBefore || !fill};
    }
    return std::nullopt;
}

}  // namespace pelmor::image
