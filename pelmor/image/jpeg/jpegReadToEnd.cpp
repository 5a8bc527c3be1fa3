#include "pelmor/image/jpeg/jpegReadToEnd.hpp"

#include <dlfcn.h>

#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "pelmor/image/jpeg/jpegDetail.hpp"
#include "pelmor/image/jpeg/jpegMessages.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

using ReadScanlines = JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);

ReadScanlines libjpegReadScanlines() {
    static const auto own = libjpegOwn<ReadScanlines>("jpeg_read_scanlines");
    return own;
}

}  // namespace

bool jpegReadsToEnd() {
    static const bool reads = ::dlsym(RTLD_DEFAULT, "jpeg_read_scanlines") ==
                                  reinterpret_cast<void*>(&jpeg_read_scanlines) &&
                              libjpegReadScanlines() != nullptr;
    return reads;
}

}  // namespace pelmor::image

extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count) {
    const auto own = pelmor::image::libjpegReadScanlines();
    if (own == nullptr) {
        ERREXIT(info, JERR_NOTIMPL);
    }
    const JDIMENSION read = own(info, rows, count);
    // A decoder that buffers the image reads its scans on its own; one whose output came all at
    // once read everything while it started. Only an error stops the reading, and it leaves
    // through the caller's handler as any error of the decode does.
    if (read > 0 && info->buffered_image == FALSE && info->output_scanline >= info->output_height) {
        for (;;) {
            const int got = jpeg_consume_input(info);
            if (got == JPEG_REACHED_EOI || got == JPEG_SUSPENDED) {
                break;
            }
        }
        // libjpeg has no word for it: the decoder's text hears it in the program's.
        if (!pelmor::image::detailComplete(*info)) {
            pelmor::image::reportForDecoder(reinterpret_cast<j_common_ptr>(info), pelmor::image::kIncompleteDetail);
        }
    }
    return read;
}
