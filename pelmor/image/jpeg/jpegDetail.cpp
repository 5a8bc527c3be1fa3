#include "pelmor/image/jpeg/jpegDetail.hpp"

namespace pelmor::image {

bool detailComplete(const jpeg_decompress_struct& info) {
    if (info.progressive_mode == FALSE || info.coef_bits == nullptr) {
        return true;
    }
    // Per component and coefficient: -1 never coded, else the lowest bit not yet refined.
    for (int component = 0; component < info.num_components; ++component) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[component][k] != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace pelmor::image
