#include "pelmor/image/jpeg/cutInsideScan.hpp"

#include <cstdint>

namespace pelmor::image {
namespace {

// Far beyond the 32 blocks that 64 bits could hold at two bits each.
constexpr std::uint64_t kBlocksBeyondReadAhead = 256;

}  // namespace

bool cutInsideScan(const jpeg_decompress_struct& info) {
    if (info.progressive_mode != FALSE || info.arith_code != FALSE || info.input_scan_number != 1 ||
        info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != DCTSIZE2 - 1) {
        return false;
    }
    // Some of the scan's iMCU rows done, and whole rows of blocks after the one it is in.
    const std::uint64_t done = info.input_iMCU_row;
    const std::uint64_t rows = info.total_iMCU_rows;
    if (done == 0 || done + 1 >= rows) {
        return false;
    }
    const std::uint64_t blocksPerRow =
        static_cast<std::uint64_t>(info.MCUs_per_row) * static_cast<std::uint64_t>(info.blocks_in_MCU);
    return (rows - done - 1) * blocksPerRow >= kBlocksBeyondReadAhead;
}

}  // namespace pelmor::image
