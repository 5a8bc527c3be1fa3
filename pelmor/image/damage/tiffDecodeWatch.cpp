#include "pelmor/image/damage/tiffDecodeWatch.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <libdeflate.h>
#include <tiffio.h>
#include <zlib.h>

#include "pelmor/image/damage/jbigHeader.hpp"
#include "pelmor/image/damage/sharedStreamReach.hpp"
#include "pelmor/image/damage/tiffJpegChunk.hpp"
#include "pelmor/image/jpeg/chunkDecoders.hpp"
#include "pelmor/image/libvips/byAddress.hpp"
#include "pelmor/image/libvips/formattedText.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

using ReadEncoded = tmsize_t (*)(TIFF*, uint32_t, void*, tmsize_t);
using ReadTile = tmsize_t (*)(TIFF*, void*, uint32_t, uint32_t, uint32_t, uint16_t);
using ReadScanline = int (*)(TIFF*, void*, uint32_t, uint16_t);
using SetHandler = TIFFErrorHandler (*)(TIFFErrorHandler);
using Inflate = int (*)(z_streamp, int);
using Decompress = libdeflate_result (*)(libdeflate_decompressor*, const void*, size_t, void*, size_t, size_t*);
using ClientOpen = TIFF* (*)(const char*, const char*, thandle_t, TIFFReadWriteProc, TIFFReadWriteProc, TIFFSeekProc,
                             TIFFCloseProc, TIFFSizeProc, TIFFMapFileProc, TIFFUnmapFileProc);
using ClientOpenExt = TIFF* (*)(const char*, const char*, thandle_t, TIFFReadWriteProc, TIFFReadWriteProc,
                                TIFFSeekProc, TIFFCloseProc, TIFFSizeProc, TIFFMapFileProc, TIFFUnmapFileProc,
                                TIFFOpenOptions*);
using Close = void (*)(TIFF*);

template <typename Function> Function libtiffOwn(const char* name) { return versionedOwn<Function>(name, "LIBTIFF_4.0"); }

// The handlers the process set (libvips' own, as it opens each file), which every message still
// reaches; libtiff's are the watch's.
std::atomic<TIFFErrorHandler> libvipsWarning = nullptr;
std::atomic<TIFFErrorHandler> libvipsError = nullptr;

// The TIFFs that the engine's reads opened, each with the text of the read: only their decodes are
// judged, on whatever thread libvips decodes them, and their damage is told to that read's text
// whether or not libvips reports through the program. Every other reader of the process meets
// libtiff, zlib and libdeflate as they are. Never destroyed: a libvips thread may decode while
// the process exits.
ByAddress<std::shared_ptr<VipsErrorText::Lines>>& engineTiffs() {
    static auto* all = new ByAddress<std::shared_ptr<VipsErrorText::Lines>>;
    return *all;
}

// A TIFF opened on a thread that reports into a text is one of the engine's reads; nothing made
// before at its address is taken for it.
TIFF* opened(TIFF* tiff) {
    if (tiff != nullptr) {
        engineTiffs().remove(tiff);
        if (std::shared_ptr<VipsErrorText::Lines> lines = threadLines()) {
            engineTiffs().add(tiff, std::move(lines));
        }
    }
    return tiff;
}

void closed(TIFF* tiff, Close close) {
    engineTiffs().remove(tiff);
    if (close != nullptr) {
        close(tiff);
    }
}

// The decode the calling thread is inside, entries within entries counted once, and the first
// damage libtiff told of meanwhile.
struct Decode {
    int depth = 0;
    std::string damage;
    // The deflate stream libtiff last inflated meanwhile, and whether it reached its end.
    z_streamp stream = nullptr;
    bool streamEnded = false;
    // libjpeg's warning of stray bytes before a JPEG chunk's end marker, which the chunk's
    // stream read again judges (see tiffJpegChunk.hpp).
    std::string strays;
    // Where the strip's or tile's stream lies in its file, and the most a strip or tile of the
    // picture holds: past that, no picture's data lies in the stream.
    std::uintptr_t file = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t reach = 0;
};

Decode& threadDecode() {
    thread_local Decode decode;
    return decode;
}

// Each opened file told apart by a mark of its own, which dies with it: strips of one file that
// share one stream have it checked once, and another file at the same address is another file.
std::uintptr_t fileMark(TIFF* tiff) {
    static constexpr const char* kName = "pelmor-stream-checks";
    static std::atomic<std::uintptr_t> next{1};
    void* mark = TIFFGetClientInfo(tiff, kName);
    if (mark == nullptr) {
        mark = reinterpret_cast<void*>(next.fetch_add(1, std::memory_order_relaxed));
        TIFFSetClientInfo(tiff, mark, kName);
    }
    return reinterpret_cast<std::uintptr_t>(mark);
}

// The stream of the strip or tile about to be decoded, read from the file's tables before
// libtiff decodes it.
void noteStream(Decode& decode, TIFF* tiff, std::uint32_t strile, bool tile) {
    decode.file = fileMark(tiff);
    decode.offset = TIFFGetStrileOffset(tiff, strile);
    decode.length = TIFFGetStrileByteCount(tiff, strile);
    decode.reach = tile ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
}

// The verdicts of the whole-stream checks so far, by file and stream: damage's words, or empty.
class CheckedStreams {
public:
    using Key = std::tuple<std::uintptr_t, std::uint64_t, std::uint64_t>;

    std::optional<std::string> verdict(const Key& key) {
        const std::lock_guard lock(mutex_);
        const auto found = verdicts_.find(key);
        return found == verdicts_.end() ? std::nullopt : std::optional(found->second);
    }
    void keep(const Key& key, std::string damage) {
        const std::lock_guard lock(mutex_);
        // Forgotten verdicts only cost a check again.
        if (verdicts_.size() >= kMostKept) {
            verdicts_.clear();
        }
        verdicts_.emplace(key, std::move(damage));
    }

private:
    static constexpr std::size_t kMostKept = 4096;
    std::mutex mutex_;
    std::map<Key, std::string> verdicts_;
};

CheckedStreams& checkedStreams() {
    static CheckedStreams checked;
    return checked;
}

// The stream's verdict: kept from its first check, or checked now and kept.
template <typename Check> void checkOnce(Decode& decode, Check check) {
    const CheckedStreams::Key key{decode.file, decode.offset, decode.length};
    if (decode.file == 0) {
        check();
        return;
    }
    if (std::optional<std::string> kept = checkedStreams().verdict(key)) {
        if (decode.damage.empty()) {
            decode.damage = std::move(*kept);
        }
        return;
    }
    // Only the check's own words are kept: a strip's decode tells of its own damage each time.
    std::string before = std::exchange(decode.damage, {});
    check();
    checkedStreams().keep(key, decode.damage);
    if (!before.empty()) {
        decode.damage = std::move(before);
    }
}

// The JPEG tile this thread read last, until its decoder is done with it.
struct RawTile {
    TIFF* tiff = nullptr;
    uint32_t tile = 0;
    // A copy: libvips' buffer is its own once the decode is done.
    std::string bytes;
    std::shared_ptr<VipsErrorText::Lines> lines;

    // The copy's memory is kept for the thread's next tile.
    void release() {
        tiff = nullptr;
        lines = nullptr;
    }
};

RawTile& threadRawTile() {
    thread_local RawTile raw;
    return raw;
}

void passOn(TIFFErrorHandler handler, const char* module, const char* format, va_list arguments) {
    if (handler != nullptr) {
        handler(module, format, arguments);
    }
}

void told(const char* module, const char* format, va_list arguments, bool error) {
    Decode& decode = threadDecode();
    if (decode.depth > 0 && decode.damage.empty() && format != nullptr) {
        va_list copy;
        va_copy(copy, arguments);
        std::string message = formattedText(format, copy);
        va_end(copy);
        if (!error && strayBytesBeforeEnd(message)) {
            decode.strays = std::move(message);
        } else if (error || !harmlessTiffWarning(message)) {
            decode.damage = std::move(message);
        }
    }
    passOn(error ? libvipsError.load() : libvipsWarning.load(), module, format, arguments);
}

void watchedWarning(const char* module, const char* format, va_list arguments) {
    told(module, format, arguments, false);
}

void watchedError(const char* module, const char* format, va_list arguments) {
    told(module, format, arguments, true);
}

void reportError(const char* module, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    passOn(libvipsError.load(), module, format, arguments);
    va_end(arguments);
}

// The tile's data read again as a JPEG file is: what it lost is told to its read's text and to
// libvips. True where it lost data.
bool tileLost(const RawTile& raw) {
    const std::string lost = tiffJpegChunkLost(raw.tiff, raw.bytes);
    if (lost.empty()) {
        return false;
    }
    const std::string damage = "JPEG tile " + std::to_string(raw.tile) + ": " + lost;
    VipsErrorText::report(*raw.lines, "tiff2vips: " + damage);
    reportError("tiff2vips", "%s", damage.c_str());
    return true;
}

// libtiff refuses the raw read of a tile of no bytes (a table cut short, which libtiff ignores,
// leaves every tile so) without a word, where its decode of the same tile says why.
void tellEmptyTile(VipsErrorText::Lines& lines, TIFF* tiff, uint32_t tile) {
    if (tile >= TIFFNumberOfTiles(tiff) || TIFFGetStrileByteCount(tiff, tile) != 0) {
        return;
    }
    const std::string fault =
        std::string(TIFFFileName(tiff)) + ": Invalid tile byte count, tile " + std::to_string(tile);
    VipsErrorText::report(lines, "TIFFReadRawTile: " + fault);
    reportError("TIFFReadRawTile", "%s", fault.c_str());
}

// Once libvips' decoder of the thread's tile is done with it.
void judgeThreadsTile(bool warned) {
    RawTile& raw = threadRawTile();
    // Only while its file is still open as the read that read it.
    if (warned && raw.tiff != nullptr && raw.lines != nullptr && engineTiffs().of(raw.tiff) == raw.lines) {
        tileLost(raw);
    }
    raw.release();
}

Inflate libzInflate() {
    static const auto own = reinterpret_cast<Inflate>(::dlsym(RTLD_NEXT, "inflate"));
    return own;
}

// The most a stream's check inflates: a strip or tile of the picture at its full size, within a
// ceiling of its own.
constexpr std::uint64_t kMostChecked = std::uint64_t{256} << 20;

std::size_t mostChecked(const Decode& decode) {
    return static_cast<std::size_t>(std::min(decode.reach > 0 ? decode.reach : kMostChecked, kMostChecked));
}

// A stream that inflates to more than a strip or tile of the picture at its full size, which no
// writer leaves; past the ceiling the stream is left unjudged.
void holdsMoreThanItsStrip(Decode& decode, std::string_view decoder = "ZIPDecode") {
    if (decode.damage.empty() && decode.reach > 0 && decode.reach <= kMostChecked) {
        decode.damage = std::string(decoder) + ": the stream holds more than its strip";
    }
}

// libtiff inflates a deflate strip only until it holds the strip's bytes, before the stream's
// end, where zlib checks the Adler-32 of the data: the rest is read here, which for a whole strip
// is its last few bytes. A stream that holds more than its strip is read to its end as well, as
// far as a strip could reach; one that goes on past that is damaged.
void readToStreamEnd(Decode& decode) {
    const auto inflate = libzInflate();
    if (decode.stream == nullptr || decode.streamEnded || inflate == nullptr) {
        return;
    }
    const std::size_t most = mostChecked(decode);
    std::array<Bytef, 4096> spare{};
    for (std::size_t read = 0; read <= most; read += spare.size()) {
        decode.stream->next_out = spare.data();
        decode.stream->avail_out = static_cast<uInt>(spare.size());
        const int result = inflate(decode.stream, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR && decode.damage.empty()) {
            decode.damage = std::string("ZIPDecode: ") + (decode.stream->msg != nullptr ? decode.stream->msg : "data error");
        }
        // A stream that ends with the strip's bytes before its own end, which no writer leaves.
        if ((result == Z_OK || result == Z_BUF_ERROR) && decode.stream->avail_in == 0 && decode.damage.empty()) {
            decode.damage = "ZIPDecode: the stream ends before its end";
        }
        if (result != Z_OK || decode.stream->avail_in == 0) {
            return;
        }
    }
    holdsMoreThanItsStrip(decode);
}

Decompress libdeflateDecompress() {
    static const auto own = reinterpret_cast<Decompress>(::dlsym(RTLD_NEXT, "libdeflate_zlib_decompress"));
    return own;
}

// libtiff takes a strip whose stream holds more than the strip (a last strip written at its full
// height, or damage) as read, unchecked: the whole stream is checked then, in room enough for it,
// up to what a strip of full height holds; a stream that holds more is damaged.
void checkWholeStream(Decode& decode, libdeflate_decompressor* decompressor, const void* in, size_t size,
                      size_t strip) {
    const size_t most = std::max<size_t>(mostChecked(decode), 4096);
    std::vector<unsigned char> spare;
    for (size_t room = std::max<size_t>(strip, 4096) * 2;; room *= 4) {
        room = std::min(room, most);
        spare.resize(room);
        // Told how much it wrote, libdeflate takes a stream shorter than the room.
        size_t written = 0;
        const libdeflate_result result = libdeflateDecompress()(decompressor, in, size, spare.data(), room, &written);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            if (room == most) {
                holdsMoreThanItsStrip(decode);
                return;
            }
            continue;
        }
        if (result != LIBDEFLATE_SUCCESS && decode.damage.empty()) {
            decode.damage = "ZIPDecode: incorrect data check";
        }
        return;
    }
}

// Whether the row is the last of its strip, where a strip read row by row ends its stream.
bool endsItsStrip(TIFF* tiff, uint32_t row) {
    uint32_t rows = 0;
    uint32_t height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    return rows > 0 && (row % rows == rows - 1 || row + 1 == height);
}

// One decode entry of the engine's TIFF, judged: it fails where libtiff told of damage while it
// decoded. Read scanline by scanline, a strip's stream ends only with its last line.
template <typename Result, typename Call> Result watched(Call call, const TiffChunk& chunk, bool wholeStrip = true) {
    Decode& decode = threadDecode();
    std::shared_ptr<VipsErrorText::Lines> lines;
    if (decode.depth == 0 && (lines = engineTiffs().of(chunk.tiff)) == nullptr) {
        return call();
    }
    if (decode.depth++ == 0) {
        decode.damage.clear();
        decode.strays.clear();
        decode.stream = nullptr;
        noteStream(decode, chunk.tiff, chunk.index, chunk.tile);
    }
    Result result = call();
    if (decode.depth == 1 && result >= 0 && wholeStrip && decode.stream != nullptr && !decode.streamEnded) {
        checkOnce(decode, [&] { readToStreamEnd(decode); });
    }
    if (decode.depth == 1 && result >= 0 && wholeStrip && sharesItsStream(chunk.tiff, chunk.index)) {
        checkOnce(decode, [&] {
            if (const char* decoder = streamPastReach(chunk.tiff, chunk.index, chunk.tile, decode.reach)) {
                holdsMoreThanItsStrip(decode, decoder);
            }
        });
    }
    if (decode.depth == 1 && result >= 0 && decode.damage.empty() && !decode.strays.empty() &&
        !tiffJpegChunkLost(chunk).empty()) {
        decode.damage = std::move(decode.strays);
    }
    decode.stream = decode.depth == 1 ? nullptr : decode.stream;
    // A decode that libtiff failed itself is the caller's to judge, as it always was.
    if (--decode.depth > 0) {
        return result;
    }
    if (decode.damage.empty() || result < 0) {
        decode.damage.clear();
        return result;
    }
    // Led by the name of libvips' reader, which has a failure in the pixels fail the input.
    VipsErrorText::report(*lines, "tiff2vips: " + decode.damage);
    reportError("tiff2vips", "%s", decode.damage.c_str());
    decode.damage.clear();
    return -1;
}

// libtiff's handler set to the watch's; the one the caller sets is kept for the watch to pass on
// to, and the one it replaces returned. libtiff's own first handler is kept the same way.
TIFFErrorHandler setWatched(SetHandler set, std::atomic<TIFFErrorHandler>& kept, TIFFErrorHandler watch,
                            TIFFErrorHandler handler) {
    if (set == nullptr) {
        return nullptr;
    }
    const TIFFErrorHandler before = set(watch);
    const TIFFErrorHandler replaced = kept.exchange(handler, std::memory_order_acq_rel);
    return replaced != nullptr || before == watch ? replaced : before;
}

template <typename Function> bool binds(Function entry, const char* name) {
    return ::dlsym(RTLD_DEFAULT, name) == reinterpret_cast<void*>(entry) && libtiffOwn<Function>(name) != nullptr;
}

}  // namespace

bool harmlessTiffWarning(std::string_view message) {
    // A writer's sampling tags that its JPEG data disagrees with, which libtiff follows, and
    // libjpeg's warnings that lose nothing of the picture.
    static constexpr std::array<std::string_view, 5> kHarmless{
        "Improper JPEG sampling factors", "Invalid SOS parameters for sequential JPEG", "Unknown Adobe color transform code",
        "Warning: unknown JFIF revision number", "Warning: thumbnail image size does not match data length"};
    for (const std::string_view harmless : kHarmless) {
        if (message.find(harmless) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool tiffEntriesBind() {
    static const bool bind = binds(&TIFFReadEncodedStrip, "TIFFReadEncodedStrip") &&
                             binds(&TIFFReadEncodedTile, "TIFFReadEncodedTile") &&
                             binds(&TIFFReadTile, "TIFFReadTile") && binds(&TIFFReadScanline, "TIFFReadScanline") &&
                             binds(&TIFFReadRawTile, "TIFFReadRawTile") &&
                             binds(&TIFFSetWarningHandler, "TIFFSetWarningHandler") &&
                             binds(&TIFFSetErrorHandler, "TIFFSetErrorHandler") && binds(&inflate, "inflate") &&
                             binds(&libdeflate_zlib_decompress, "libdeflate_zlib_decompress") &&
                             binds(&TIFFClientOpen, "TIFFClientOpen") && binds(&TIFFClose, "TIFFClose") &&
                             binds(&TIFFCleanup, "TIFFCleanup") && binds(&TIFFClientOpenExt, "TIFFClientOpenExt");
    return bind;
}

}  // namespace pelmor::image

extern "C" tmsize_t TIFFReadEncodedStrip(TIFF* tiff, uint32_t strip, void* buffer, tmsize_t size) {
    using namespace pelmor::image;
    static const auto read = libtiffOwn<ReadEncoded>("TIFFReadEncodedStrip");
    if (read == nullptr) {
        return -1;
    }
    if (const std::string fault = jbigHeaderFault(tiff, strip, false); !fault.empty()) {
        reportError("tiff2vips", "%s", fault.c_str());
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, strip, buffer, size); }, TiffChunk{tiff, strip, false});
}

extern "C" tmsize_t TIFFReadEncodedTile(TIFF* tiff, uint32_t tile, void* buffer, tmsize_t size) {
    using namespace pelmor::image;
    static const auto read = libtiffOwn<ReadEncoded>("TIFFReadEncodedTile");
    if (read == nullptr) {
        return -1;
    }
    if (const std::string fault = jbigHeaderFault(tiff, tile, true); !fault.empty()) {
        reportError("tiff2vips", "%s", fault.c_str());
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, tile, buffer, size); }, TiffChunk{tiff, tile, true});
}

extern "C" tmsize_t TIFFReadTile(TIFF* tiff, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample) {
    using namespace pelmor::image;
    static const auto read = libtiffOwn<ReadTile>("TIFFReadTile");
    if (read == nullptr) {
        return -1;
    }
    const uint32_t tile = TIFFComputeTile(tiff, x, y, z, sample);
    if (const std::string fault = jbigHeaderFault(tiff, tile, true); !fault.empty()) {
        reportError("tiff2vips", "%s", fault.c_str());
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, buffer, x, y, z, sample); }, TiffChunk{tiff, tile, true});
}

// libvips decodes a JPEG tile itself from the bytes read here (see tiffJpegChunk.hpp), right
// after, on this thread: its decoder is judged as it decodes, and a tile it warned of is read
// again to tell padding from lost data. Where the engine cannot reach into that decoder, every
// JPEG tile is read again before libvips decodes it.
extern "C" tmsize_t TIFFReadRawTile(TIFF* tiff, uint32_t tile, void* buffer, tmsize_t size) {
    using namespace pelmor::image;
    static const auto read = libtiffOwn<ReadEncoded>("TIFFReadRawTile");
    if (read == nullptr) {
        return -1;
    }
    const tmsize_t got = read(tiff, tile, buffer, size);
    std::shared_ptr<VipsErrorText::Lines> lines = engineTiffs().of(tiff);
    if (got < 0 && lines != nullptr) {
        tellEmptyTile(*lines, tiff, tile);
    }
    if (got <= 0 || buffer == nullptr || lines == nullptr || !jpegCompressed(tiff)) {
        return got;
    }
    RawTile& raw = threadRawTile();
    raw.tiff = tiff;
    raw.tile = tile;
    raw.bytes.assign(static_cast<const char*>(buffer), static_cast<std::size_t>(got));
    raw.lines = std::move(lines);
    if (expectChunkDecoder(buffer, static_cast<std::size_t>(got), judgeThreadsTile)) {
        return got;
    }
    const bool lost = tileLost(raw);
    raw.release();
    return lost ? -1 : got;
}

extern "C" int TIFFReadScanline(TIFF* tiff, void* buffer, uint32_t row, uint16_t sample) {
    using namespace pelmor::image;
    static const auto read = libtiffOwn<ReadScanline>("TIFFReadScanline");
    if (read == nullptr) {
        return -1;
    }
    return watched<int>([&] { return read(tiff, buffer, row, sample); },
                        TiffChunk{tiff, TIFFComputeStrip(tiff, row, sample), false}, endsItsStrip(tiff, row));
}

extern "C" TIFF* TIFFClientOpen(const char* name, const char* mode, thandle_t client, TIFFReadWriteProc read,
                                TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                                TIFFMapFileProc map, TIFFUnmapFileProc unmap) {
    using namespace pelmor::image;
    static const auto open = libtiffOwn<ClientOpen>("TIFFClientOpen");
    return open != nullptr ? opened(open(name, mode, client, read, write, seek, close, size, map, unmap)) : nullptr;
}

extern "C" TIFF* TIFFClientOpenExt(const char* name, const char* mode, thandle_t client, TIFFReadWriteProc read,
                                   TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close,
                                   TIFFSizeProc size, TIFFMapFileProc map, TIFFUnmapFileProc unmap,
                                   TIFFOpenOptions* options) {
    using namespace pelmor::image;
    static const auto open = versionedOwn<ClientOpenExt>("TIFFClientOpenExt", "LIBTIFF_4.5");
    return open != nullptr ? opened(open(name, mode, client, read, write, seek, close, size, map, unmap, options))
                           : nullptr;
}

// libtiff's TIFFClose ends in TIFFCleanup, which frees the TIFF: either forgets it first.
extern "C" void TIFFClose(TIFF* tiff) {
    static const auto close = pelmor::image::libtiffOwn<pelmor::image::Close>("TIFFClose");
    pelmor::image::closed(tiff, close);
}

extern "C" void TIFFCleanup(TIFF* tiff) {
    static const auto cleanup = pelmor::image::libtiffOwn<pelmor::image::Close>("TIFFCleanup");
    pelmor::image::closed(tiff, cleanup);
}

extern "C" TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler handler) {
    using namespace pelmor::image;
    static const auto set = libtiffOwn<SetHandler>("TIFFSetWarningHandler");
    return setWatched(set, libvipsWarning, watchedWarning, handler);
}

extern "C" TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler) {
    using namespace pelmor::image;
    static const auto set = libtiffOwn<SetHandler>("TIFFSetErrorHandler");
    return setWatched(set, libvipsError, watchedError, handler);
}

// Each stream's last inflate inside a decode is noted for the decode's end (readToStreamEnd).
extern "C" int inflate(z_streamp stream, int flush) {
    using namespace pelmor::image;
    const auto own = libzInflate();
    if (own == nullptr) {
        return Z_STREAM_ERROR;
    }
    const int result = own(stream, flush);
    if (Decode& decode = threadDecode(); decode.depth > 0) {
        decode.stream = stream;
        decode.streamEnded = result == Z_STREAM_END;
    }
    return result;
}

extern "C" libdeflate_result libdeflate_zlib_decompress(libdeflate_decompressor* decompressor, const void* in,
                                                        size_t size, void* out, size_t room, size_t* written) {
    using namespace pelmor::image;
    const auto own = libdeflateDecompress();
    if (own == nullptr) {
        return LIBDEFLATE_BAD_DATA;
    }
    const libdeflate_result result = own(decompressor, in, size, out, room, written);
    if (Decode& decode = threadDecode(); decode.depth > 0 && result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        checkOnce(decode, [&] { checkWholeStream(decode, decompressor, in, size, room); });
    }
    return result;
}
