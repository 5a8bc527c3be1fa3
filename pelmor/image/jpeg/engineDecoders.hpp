#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <vips/vips8>

namespace pelmor::image {

// libjpeg serves every decoder of the process: the engine's reads of a JPEG (a JPEG input's loads,
// the damage reader) and the toolkit's, libtiff's and GdkPixbuf's. The program's definitions of
// libjpeg's entries judge the engine's decoders alone (their messages into the file's text, the
// read to the end, the block watch, the detail check); every other decoder meets libjpeg as it is.

// While it lives, the decoders that the calling thread makes are the engine's, their blocks judged
// as they are decoded unless it says otherwise (a preview's, which no warning fails), each a
// decoder of the opened input that `reading` names (InputFile::serial; 0 for none). Scopes nest,
// the innermost deciding; each ends on the thread that began it.
class EngineJpegRead {
public:
    EngineJpegRead() : EngineJpegRead(true) {}
    explicit EngineJpegRead(bool judgesBlocks, std::uint64_t reading = 0);
    ~EngineJpegRead();
    EngineJpegRead(const EngineJpegRead&) = delete;
    EngineJpegRead& operator=(const EngineJpegRead&) = delete;

    // Whether the decoders that the calling thread makes now are the engine's.
    static bool active();
    // Whether the engine's decoders that it makes now have their blocks judged.
    static bool judgesBlocks();
    // The input that the engine's decoders it makes now read.
    static std::uint64_t reading();

private:
    bool judgedBefore_;
    std::uint64_t readingBefore_;
};

// The image that a JPEG loader gave, whose pixels make the loader's later decoders the engine's:
// libvips makes the decoder of a load when its first pixel is asked for, on the thread that asks
// (one of its workers, for the whole image or a strip).
vips::VImage engineJpegPixels(const vips::VImage& image, bool judgesBlocks = true, std::uint64_t reading = 0);

// The decoders that libjpeg's entries made as the engine's, each with its block watch (see
// jpegBlocks.hpp), until it is destroyed.
struct JpegBlockWatch;
void addEngineDecoder(j_decompress_ptr info, JpegBlockWatch* watch);
// The decoder's watch; nothing for a decoder that is not the engine's. Asked for every MCU an
// engine decoder decodes: the thread's last answer, which holds while no decoder came or went,
// is given without a call.
namespace engineDecoders {
struct LastWatch {
    j_decompress_ptr info = nullptr;
    JpegBlockWatch* watch = nullptr;
    std::uint64_t epoch = 0;
};
inline thread_local LastWatch last;
// Moves whenever a decoder comes or goes.
extern std::atomic<std::uint64_t> epoch;
JpegBlockWatch* watchLookedUp(j_decompress_ptr info);
}  // namespace engineDecoders
inline JpegBlockWatch* engineDecoderWatch(j_decompress_ptr info) {
    const engineDecoders::LastWatch& last = engineDecoders::last;
    if (last.info == info && last.watch != nullptr &&
        last.epoch == engineDecoders::epoch.load(std::memory_order_acquire)) {
        return last.watch;
    }
    return engineDecoders::watchLookedUp(info);
}
inline bool isEngineDecoder(j_decompress_ptr info) { return engineDecoderWatch(info) != nullptr; }
void forgetEngineDecoder(j_decompress_ptr info);
// How many were ever made: a proof that libvips' decoders reach the program's entries.
std::uint64_t engineDecodersMade();

}  // namespace pelmor::image
