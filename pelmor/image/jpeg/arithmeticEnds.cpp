#include "pelmor/image/jpeg/arithmeticEnds.hpp"

#include <algorithm>

#include <jerror.h>

// libjpeg's texts of its messages by code, which its headers do not declare.
extern "C" const char* const jpeg_std_message_table[];

namespace pelmor::image {
namespace {

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;

bool isRestart(int marker) { return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7; }

// What may follow a scan's data in a well-formed file: the end, or the tables, notes and
// header of the next scan (and the line count of a first scan).
bool mayFollowScanData(int marker) {
    switch (marker) {
    case kEoi:
    case 0xC4:  // DHT
    case 0xCC:  // DAC
    case 0xDA:  // SOS
    case 0xDB:  // DQT
    case 0xDC:  // DNL
    case 0xDD:  // DRI
    case 0xFE: return true;  // COM
    default: return marker >= 0xE0 && marker <= 0xEF;  // APPn
    }
}

std::string_view hitMarker() { return jpeg_std_message_table[JWRN_HIT_MARKER]; }

}  // namespace

bool ArithmeticEnds::metMarkerEarly(const jpeg_decompress_struct& info) {
    return info.arith_code != FALSE && info.unread_marker != 0 && !isRestart(info.unread_marker) &&
           info.input_iMCU_row < info.total_iMCU_rows;
}

std::string_view ArithmeticEnds::afterRow(const jpeg_decompress_struct& info) {
    if (marker_ != 0 || !metMarkerEarly(info)) {
        return {};
    }
    const int marker = info.unread_marker;
    marker_ = marker;
    return marker == kSoi || !mayFollowScanData(marker) ? hitMarker() : std::string_view();
}

bool ArithmeticEnds::flat(const jpeg_decompress_struct& info, const JCOEF* block, std::size_t component) const {
    const auto zero = [](JCOEF value) { return value == 0; };
    // A scan of ACs: its band holds nothing, from it or from the scans before (a refinement's
    // zeros may stand for bits that refine them).
    if (info.Ss > 0) {
        return std::all_of(block + info.Ss, block + info.Se + 1, zero);
    }
    // The DC as the block before it (the scan's first has none), and no AC where the scan holds
    // them too.
    return (!seen_[component] || block[0] == lastDc_[component]) &&
           (info.Se == 0 || std::all_of(block + 1, block + DCTSIZE2, zero));
}

void ArithmeticEnds::mcuDecoded(const jpeg_decompress_struct& info, const JBLOCKROW* blocks) {
    if (mcusSinceMarker_ >= 0) {
        ++mcusSinceMarker_;
    } else if (metMarkerEarly(info)) {
        mcusSinceMarker_ = 0;
        // An encoder leaves out the zeros of a flat stretch only once its DCs are inside it: DCs
        // that stop at busy blocks were cut there, and the zeros would carry the last one on.
        // A scan of ACs adds nothing to a flat stretch, which may start at once.
        zerosMadeDetail_ = info.Ss == 0 && !lastFlat_;
    }
    bool flatMcu = true;
    for (int b = 0; b < info.blocks_in_MCU; ++b) {
        const auto component = static_cast<std::size_t>(info.MCU_membership[b]);
        const JCOEF* block = blocks[b][0];
        flatMcu = flatMcu && flat(info, block, component);
        lastDc_[component] = block[0];
        seen_[component] = true;
    }
    // The decoder holds a few bytes of data ahead of the block it decodes: the MCU that met the
    // marker and the next may still be the data's.
    if (mcusSinceMarker_ >= 2 && !flatMcu) {
        zerosMadeDetail_ = true;
    }
    if (mcusSinceMarker_ < 0) {
        lastFlat_ = flatMcu;
    }
}

void ArithmeticEnds::scanHeaderRead() {
    marker_ = 0;
    mcusSinceMarker_ = -1;
    seen_ = {};
    lastFlat_ = true;
    zerosMadeDetail_ = false;
}

std::string_view ArithmeticEnds::atEnd(bool fileEnded) const {
    // Before the end marker the scan ended as the encoder ends one: its zeros are the picture's.
    return marker_ != 0 && fileEnded && zerosMadeDetail_ ? hitMarker() : std::string_view();
}

}  // namespace pelmor::image
