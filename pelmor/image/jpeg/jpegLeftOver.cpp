#include "pelmor/image/jpeg/jpegLeftOver.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>
#include <algorithm>

namespace pelmor::image {
namespace {

// The bytes searched for the start of the last MCUs: more than most MCUs take.
constexpr std::size_t kMostMcuBytes = 512;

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
    for (int length = 1; length <= 16; ++length) {
        codes.at[static_cast<std::size_t>(length)] = index;
        codes.first[static_cast<std::size_t>(length)] = code;
        code += table.bits[length];
        index += table.bits[length];
        codes.last[static_cast<std::size_t>(length)] = table.bits[length] != 0 ? code - 1 : -1;
        code <<= 1;
    }
    codes.values = table.huffval;
    return codes;
}

// The scan's bits, from a bit on, in data whose stuffed FF 00 pairs are read as FF.
class Bits {
public:
    Bits(std::span<const unsigned char> data, std::size_t bit) : data_(data), bit_(bit) {}

    std::optional<int> next() {
        if (bit_ >= data_.size() * 8) {
            return std::nullopt;
        }
        const int value = (data_[bit_ / 8] >> (7 - static_cast<int>(bit_ % 8))) & 1;
        ++bit_;
        return value;
    }
    bool skip(int count) {
        bit_ += static_cast<std::size_t>(count);
        return bit_ <= data_.size() * 8;
    }
    std::size_t at() const { return bit_; }

private:
    std::span<const unsigned char> data_;
    std::size_t bit_;
};

// Fewer than eight bits are left from the bit on, each a one: an encoder's padding.
bool atPadding(std::span<const unsigned char> data, std::size_t bit) {
    const std::size_t end = data.size() * 8;
    if (bit >= end) {
        return bit == end;
    }
    if (end - bit >= 8) {
        return false;
    }
    const int mask = (1 << (end - bit)) - 1;
    return (data.back() & mask) == mask;
}

std::optional<int> symbol(Bits& bits, const Codes& codes) {
    int code = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
        const std::optional<int> bit = bits.next();
        if (!bit) {
            return std::nullopt;
        }
        code = (code << 1) | *bit;
        if (code <= codes.last[length]) {
            return codes.values[codes.at[length] + code - codes.first[length]];
        }
    }
    return std::nullopt;
}

// One block as an encoder writes it: a DC of at most 11 bits, then AC runs that stay inside the
// block and an end of block unless the last coefficient is coded.
bool block(Bits& bits, const Codes& dc, const Codes& ac) {
    const std::optional<int> size = symbol(bits, dc);
    if (!size || *size > 11 || !bits.skip(*size)) {
        return false;
    }
    for (int k = 1; k < DCTSIZE2;) {
        const std::optional<int> runSize = symbol(bits, ac);
        if (!runSize) {
            return false;
        }
        const int run = *runSize >> 4;
        const int bitsOf = *runSize & 15;
        if (bitsOf != 0) {
            k += run;
            if (k >= DCTSIZE2 || bitsOf > 10 || !bits.skip(bitsOf)) {
                return false;
            }
            ++k;
        } else if (run == 15) {
            // An encoder writes sixteen zeros only before a coefficient.
            k += 16;
            if (k >= DCTSIZE2) {
                return false;
            }
        } else {
            return run == 0;
        }
    }
    return true;
}

struct Scan {
    j_decompress_ptr info;
    std::array<Codes, MAX_COMPS_IN_SCAN> dc{};
    std::array<Codes, MAX_COMPS_IN_SCAN> ac{};
};

// Where the MCU that starts at the bit ends, if it is one an encoder writes.
std::optional<std::size_t> mcuFrom(const Scan& scan, std::span<const unsigned char> data, std::size_t bit) {
    Bits bits(data, bit);
    for (int b = 0; b < scan.info->blocks_in_MCU; ++b) {
        const auto component = static_cast<std::size_t>(scan.info->MCU_membership[b]);
        if (!block(bits, scan.dc[component], scan.ac[component])) {
            return std::nullopt;
        }
    }
    return bits.at();
}

// Whether whole MCUs from some bit at or after `from` fill the data to its padding. The ends of
// MCUs are remembered: a start whose MCUs meet another's ends as that one does.
bool wholeMcusFill(const Scan& scan, std::span<const unsigned char> data, std::size_t from) {
    enum : std::uint8_t { Unknown, Fills, Fails };
    std::vector<std::uint8_t> fills(data.size() * 8 + 1, Unknown);
    std::vector<std::size_t> path;
    for (std::size_t start = from; start < data.size() * 8; ++start) {
        // At least one MCU, then the padding or more MCUs.
        std::optional<std::size_t> end = mcuFrom(scan, data, start);
        path.clear();
        while (end && fills[*end] == Unknown && !atPadding(data, *end)) {
            path.push_back(*end);
            end = mcuFrom(scan, data, *end);
        }
        const bool filled = end && (atPadding(data, *end) || fills[*end] == Fills);
        for (const std::size_t at : path) {
            fills[at] = filled ? Fills : Fails;
        }
        if (filled) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isLeftOverScanData(j_decompress_ptr info, std::span<const unsigned char> bytes) {
    // Only a sequential Huffman scan's data is told apart; any other's may be.
    if (info->progressive_mode != FALSE || info->arith_code != FALSE) {
        return true;
    }
    if (bytes.size() < 2) {
        return false;
    }
    Scan scan{info};
    for (int c = 0; c < info->comps_in_scan; ++c) {
        const jpeg_component_info& component = *info->cur_comp_info[c];
        const JHUFF_TBL* dcTable = info->dc_huff_tbl_ptrs[component.dc_tbl_no];
        const JHUFF_TBL* acTable = info->ac_huff_tbl_ptrs[component.ac_tbl_no];
        if (dcTable == nullptr || acTable == nullptr) {
            return true;
        }
        scan.dc[static_cast<std::size_t>(c)] = codesOf(*dcTable);
        scan.ac[static_cast<std::size_t>(c)] = codesOf(*acTable);
    }
    // The data as the decoder reads it, without the zero after each FF.
    std::vector<unsigned char> data;
    data.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        data.push_back(bytes[i]);
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) {
            ++i;
        }
    }
    // The decoder may have stopped out of step with the data, inside an MCU: the last MCUs of
    // the interval start somewhere in the bytes, within the most an MCU takes of its end.
    const std::size_t window = std::min(data.size(), kMostMcuBytes) * 8;
    return wholeMcusFill(scan, data, data.size() * 8 - window);
}

}  // namespace pelmor::image
