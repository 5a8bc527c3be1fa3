// libjpeg's entries that the program takes over, reached through the dynamic linker: the
// definitions here, in the program, take the place of libjpeg's own for every caller of the
// process, and pass each call on to libjpeg's own. Only a decoder that one of the engine's JPEG
// reads makes (see engineDecoders.hpp), where the libjpeg loaded is one the program was built for
// (see jpegJudgement.hpp), is judged: its error manager is tied to the file's text (jpeg_std_error,
// jpeg_CreateDecompress), its blocks are watched (jpeg_CreateDecompress), it reads on to the end of
// the image after its last line (jpeg_read_scanlines), and it is forgotten when it goes
// (jpeg_destroy_decompress, and jpeg_destroy, with which libtiff destroys its decoders). So is
// libvips' decoder of a JPEG stream inside an engine's TIFF (see chunkDecoders.hpp). Every other
// caller meets libjpeg as it is.

#include "pelmor/image/jpeg/libjpegEntries.hpp"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "pelmor/image/jpeg/chunkDecoders.hpp"
#include "pelmor/image/jpeg/engineDecoders.hpp"
#include "pelmor/image/jpeg/jpegBlocks.hpp"
#include "pelmor/image/jpeg/jpegJudgement.hpp"
#include "pelmor/image/jpeg/jpegMessages.hpp"
#include "pelmor/image/jpeg/jpegReadToEnd.hpp"
#include "pelmor/image/jpeg/warningCount.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

// Whether callers are given the program's definition, and libjpeg's own is there.
template <auto Entry> bool binds(const char* name) {
    return ::dlsym(RTLD_DEFAULT, name) == reinterpret_cast<void*>(Entry) && libjpegOwnOf<Entry>(name) != nullptr;
}

void forgetDecoder(j_decompress_ptr info) {
    untieJpegErrors(info->err);
    forgetEngineDecoder(info);
    forgetChunkDecoder(info);
}

}  // namespace

bool libjpegEntriesBind() {
    static const bool bind = binds<&jpeg_std_error>("jpeg_std_error") &&
                             binds<&jpeg_CreateDecompress>("jpeg_CreateDecompress") &&
                             binds<&jpeg_CreateCompress>("jpeg_CreateCompress") &&
                             binds<&jpeg_read_scanlines>("jpeg_read_scanlines") &&
                             binds<&jpeg_destroy_decompress>("jpeg_destroy_decompress") &&
                             binds<&jpeg_destroy>("jpeg_destroy");
    return bind;
}

}  // namespace pelmor::image

extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors) {
    jpeg_error_mgr* made = pelmor::image::untiedJpegErrors(errors);
    if (made != nullptr && pelmor::image::EngineJpegRead::active() && pelmor::image::judgesJpegDecoders()) {
        pelmor::image::tieJpegErrors(made);
    }
    return made;
}

// Only a decoder's messages: an encoder's are its saver's, which libvips reports as it does any.
extern "C" void jpeg_CreateDecompress(j_decompress_ptr info, int version, std::size_t size) {
    const auto own = pelmor::image::libjpegOwnOf<&jpeg_CreateDecompress>("jpeg_CreateDecompress");
    if (own == nullptr) {
        return;
    }
    // The caller's structure is reached into only when it is laid out as the program's, which
    // libjpeg checks only once it is called.
    if (!pelmor::image::EngineJpegRead::active() || !pelmor::image::reachesDecoder(version, size)) {
        // Nothing made before at the address is taken for it.
        pelmor::image::forgetEngineDecoder(info);
        own(info, version, size);
        if (pelmor::image::reachesDecoder(version, size)) {
            pelmor::image::takeChunkDecoder(info);
        }
        return;
    }
    if (pelmor::image::wordIntoText(info)) {
        pelmor::image::countWarningsAsOne(info);
    }
    own(info, version, size);
    pelmor::image::watchJpegBlocks(info);
}

extern "C" void jpeg_CreateCompress(j_compress_ptr info, int version, std::size_t size) {
    pelmor::image::untieJpegErrors(info->err);
    if (const auto own = pelmor::image::libjpegOwnOf<&jpeg_CreateCompress>("jpeg_CreateCompress")) {
        own(info, version, size);
    }
}

extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count) {
    const auto own = pelmor::image::libjpegOwnOf<&jpeg_read_scanlines>("jpeg_read_scanlines");
    if (own == nullptr) {
        ERREXIT(info, JERR_NOTIMPL);
    }
    const JDIMENSION read = own(info, rows, count);
    if (read > 0 && pelmor::image::judgesJpegDecoders() && info->output_scanline >= info->output_height &&
        pelmor::image::isEngineDecoder(info)) {
        if (pelmor::image::isChunkDecoder(info)) {
            pelmor::image::endChunkDecode(info);
        } else {
            pelmor::image::readOnToEnd(info);
        }
    }
    return read;
}

extern "C" void jpeg_destroy_decompress(j_decompress_ptr info) {
    pelmor::image::forgetDecoder(info);
    if (const auto own = pelmor::image::libjpegOwnOf<&jpeg_destroy_decompress>("jpeg_destroy_decompress")) {
        own(info);
    }
}

extern "C" void jpeg_destroy(j_common_ptr info) {
    if (info->is_decompressor != FALSE) {
        pelmor::image::forgetDecoder(reinterpret_cast<j_decompress_ptr>(info));
    } else {
        pelmor::image::untieJpegErrors(info->err);
    }
    if (const auto own = pelmor::image::libjpegOwnOf<&jpeg_destroy>("jpeg_destroy")) {
        own(info);
    }
}
