#include "pelmor/image/damage/tiffDecodeWatch.hpp"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <tiffio.h>

namespace pelmor::image {
namespace {

using ReadEncoded = tmsize_t (*)(TIFF*, uint32_t, void*, tmsize_t);
using ReadTile = tmsize_t (*)(TIFF*, void*, uint32_t, uint32_t, uint32_t, uint16_t);
using ReadScanline = int (*)(TIFF*, void*, uint32_t, uint16_t);
using SetHandler = TIFFErrorHandler (*)(TIFFErrorHandler);

// libtiff's Debian build versions its interface; a build without versions has the plain name.
template <typename Function> Function libtiffOwn(const char* name) {
    void* found = ::dlvsym(RTLD_NEXT, name, "LIBTIFF_4.0");
    return reinterpret_cast<Function>(found != nullptr ? found : ::dlsym(RTLD_NEXT, name));
}

template <typename Function> Function own(const char* name) {
    static const auto found = libtiffOwn<Function>(name);
    return found;
}

// The handlers the process set (libvips' own, as it opens each file), which every message still
// reaches; libtiff's are the watch's.
std::atomic<TIFFErrorHandler> libvipsWarning = nullptr;
std::atomic<TIFFErrorHandler> libvipsError = nullptr;

// The decode the calling thread is inside, entries within entries counted once, and the first
// damage libtiff told of meanwhile.
struct Decode {
    int depth = 0;
    std::string damage;
};

Decode& threadDecode() {
    thread_local Decode decode;
    return decode;
}

std::string formatted(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(size));
    return text;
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
        std::string message = formatted(format, copy);
        va_end(copy);
        if (error || !harmlessTiffWarning(message)) {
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

// One decode entry, judged: it fails where libtiff told of damage while it decoded.
template <typename Result, typename Call> Result watched(Call call) {
    Decode& decode = threadDecode();
    if (decode.depth++ == 0) {
        decode.damage.clear();
    }
    Result result = call();
    if (--decode.depth > 0 || decode.damage.empty()) {
        return result;
    }
    // Led by the name of libvips' reader, which has a failure in the pixels fail the input.
    reportError("tiff2vips", "%s", decode.damage.c_str());
    decode.damage.clear();
    return -1;
}

// libtiff's handler set to the watch's; the one the caller sets is kept for the watch to pass on
// to, and the one it replaces returned. libtiff's own first handler is kept the same way.
TIFFErrorHandler setWatched(const char* name, std::atomic<TIFFErrorHandler>& kept, TIFFErrorHandler watch,
                            TIFFErrorHandler handler) {
    const auto set = libtiffOwn<SetHandler>(name);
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
    // libjpeg's warnings that lose nothing of the picture: bytes a writer left between a strip's
    // last data and its end marker among them.
    static constexpr std::array<std::string_view, 6> kHarmless{
        "Improper JPEG sampling factors", "Invalid SOS parameters for sequential JPEG", "Unknown Adobe color transform code",
        "Warning: unknown JFIF revision number", "Warning: thumbnail image size does not match data length",
        "extraneous bytes before marker 0xd9"};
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
                             binds(&TIFFSetWarningHandler, "TIFFSetWarningHandler") &&
                             binds(&TIFFSetErrorHandler, "TIFFSetErrorHandler");
    return bind;
}

}  // namespace pelmor::image

extern "C" tmsize_t TIFFReadEncodedStrip(TIFF* tiff, uint32_t strip, void* buffer, tmsize_t size) {
    using namespace pelmor::image;
    const auto read = own<ReadEncoded>("TIFFReadEncodedStrip");
    if (read == nullptr) {
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, strip, buffer, size); });
}

extern "C" tmsize_t TIFFReadEncodedTile(TIFF* tiff, uint32_t tile, void* buffer, tmsize_t size) {
    using namespace pelmor::image;
    const auto read = own<ReadEncoded>("TIFFReadEncodedTile");
    if (read == nullptr) {
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, tile, buffer, size); });
}

extern "C" tmsize_t TIFFReadTile(TIFF* tiff, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample) {
    using namespace pelmor::image;
    const auto read = own<ReadTile>("TIFFReadTile");
    if (read == nullptr) {
        return -1;
    }
    return watched<tmsize_t>([&] { return read(tiff, buffer, x, y, z, sample); });
}

extern "C" int TIFFReadScanline(TIFF* tiff, void* buffer, uint32_t row, uint16_t sample) {
    using namespace pelmor::image;
    const auto read = own<ReadScanline>("TIFFReadScanline");
    if (read == nullptr) {
        return -1;
    }
    return watched<int>([&] { return read(tiff, buffer, row, sample); });
}

extern "C" TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler handler) {
    using namespace pelmor::image;
    return setWatched("TIFFSetWarningHandler", libvipsWarning, watchedWarning, handler);
}

extern "C" TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler) {
    using namespace pelmor::image;
    return setWatched("TIFFSetErrorHandler", libvipsError, watchedError, handler);
}
