#include "pelmor/image/jpeg/jpegReadToEnd.hpp"

#include "pelmor/image/jpeg/jpegDetail.hpp"
#include "pelmor/image/jpeg/jpegMessages.hpp"

namespace pelmor::image {

void readOnToEnd(j_decompress_ptr info) {
    // A decoder that buffers the image reads its scans on its own; one whose output came all at
    // once read everything while it started. Only an error stops the reading, and it leaves
    // through the caller's handler as any error of the decode does.
    if (info->buffered_image != FALSE) {
        return;
    }
    for (;;) {
        const int got = jpeg_consume_input(info);
        if (got == JPEG_REACHED_EOI || got == JPEG_SUSPENDED) {
            break;
        }
    }
    // libjpeg has no word for it: the decoder's text hears it in the program's.
    if (!detailComplete(*info)) {
        reportForDecoder(reinterpret_cast<j_common_ptr>(info), kIncompleteDetail);
    }
}

}  // namespace pelmor::image
