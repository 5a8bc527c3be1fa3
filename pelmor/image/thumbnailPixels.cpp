#include "pelmor/image/thumbnailPixels.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageOps.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"

namespace pelmor::image {

namespace {

// The rows of a picture that a streamed preview holds at once, as measured on scans 9000 to 12000
// pixels wide: the loader's strips or row of tiles, libvips' cache of lines ahead of the shrink,
// and the lines the shrink gathers for each of its own.
constexpr std::uint64_t kStreamedRows = 2048;

// The file's picture as the engine reads it, streamed, with what its header tells.
struct Loaded {
    vips::VImage image;
    int shrink = 1;
    std::uint64_t bytes = 0;
};

// How many times smaller a JPEG is decoded: the largest of 8, 4 and 2 that still leaves the
// preview size. Other formats are read whole and shrunk as they stream.
int jpegShrink(const vips::VImage& header, int maxSide) {
    if (!shrinksOnLoad(header)) {
        return 1;
    }
    const int longest = std::max(header.width(), header.height());
    for (const int shrink : {8, 4, 2}) {
        if (longest / shrink >= maxSide) {
            return shrink;
        }
    }
    return 1;
}

std::string_view loaderOf(const vips::VImage& image) {
    const char* loader = nullptr;
    if (vips_image_get_typeof(image.get_image(), VIPS_META_LOADER) == 0 ||
        vips_image_get_string(image.get_image(), VIPS_META_LOADER, &loader) != 0 || loader == nullptr) {
        return {};
    }
    return loader;
}

// Whether the loader hands a streamed read its picture a few rows at a time: libtiff's strips and
// tiles (the engine's reader of separate planes too) and a PNG's rows unless interlaced, whose
// passes need the whole picture. The others (GIF, WebP, HEIF, …) keep it whole while it is read.
bool streamsInRows(const vips::VImage& image) {
    const std::string_view loader = loaderOf(image);
    if (loader.starts_with("tiffload")) {
        return true;
    }
    if (!loader.starts_with("pngload")) {
        return false;
    }
    int interlaced = 0;
    return vips_image_get_typeof(image.get_image(), "interlaced") == 0 ||
           (vips_image_get_int(image.get_image(), "interlaced", &interlaced) == 0 && interlaced == 0);
}

// The picture streamed, header and pixels from one read; a JPEG read again to be decoded smaller.
std::expected<Loaded, std::error_code> loadStreamed(const InputFile& file, int maxSide) {
    IoFailure failure;
    // No warning fails a preview: its blocks go unjudged.
    LoadOptions options{LoadAccess::Sequential, 1, false};
    options.judgeBlocks = false;
    auto image = loadImage(file, options, failure);
    if (!image) {
        return std::unexpected(image.error());
    }
    Loaded loaded;
    loaded.shrink = jpegShrink(*image, maxSide);
    // A GIF's or WebP's whole frame, beside the rows the shrink is made from.
    loaded.bytes = previewReadBytes(*image, loaded.shrink) + loaderHeldBytes(*image);
    if (loaded.shrink > 1) {
        // Its source shares the descriptor's offset with the next read's: it goes first.
        *image = vips::VImage();
        options.shrink = loaded.shrink;
        image = loadImage(file, options, failure);
        if (!image) {
            return std::unexpected(image.error());
        }
    }
    loaded.image = std::move(*image);
    return loaded;
}

// Turned upright by the orientation tag, as a viewer shows the photo; never enlarged.
vips::VOption* thumbnailOptions(int maxSide) {
    return vips::VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN);
}

// The loaded picture in the screen's colours, shrunk: libvips' thumbnail of 8-bit sRGB has no
// colours of its own to manage, so the preview shows what the engine made of the samples.
std::expected<RgbaPixels, std::error_code> shrunk(const vips::VImage& loaded, int maxSide) {
    vips::VImage image;
    try {
        image = inDisplayColours(loaded);
        // A picture many times the preview's size is boxed down to twice it first, as it streams:
        // the lines libvips' resampling gathers for each of its own come to half the memory, and
        // the thumbnail's kernel still has twice the preview's detail to work from.
        const int box = std::max(image.width(), image.height()) / (2 * maxSide);
        if (box >= 2) {
            image = applyPremultiplied(image, [box](const vips::VImage& colour) {
                return colour.shrinkv(box).shrinkh(box);
            });
        }
        image = image.thumbnail_image(maxSide, thumbnailOptions(maxSide));
        // Previews decode side by side on the worker pool; one libvips thread each keeps them from
        // crowding each other (and the run's files) off the cores.
        image = image.copy();
        image.set(VIPS_META_CONCURRENCY, 1);
    } catch (const vips::VError&) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    auto pixels = toRgbaPixels(image);
    // A loader that fails while the pixels stream fails the file, as the run's read would.
    if (!pixels) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return pixels;
}

// The file opened once: the header and the pixels are read from the one file it was.
std::expected<InputFile, std::error_code> opened(const std::filesystem::path& path) {
    std::string reason;
    return InputFile::open(path, reason);
}

}  // namespace

std::uint64_t previewReadBytes(const vips::VImage& header, int shrink) {
    const std::uint64_t whole = decodedBytes(header, shrink);
    if (shrinksOnLoad(header) || !streamsInRows(header)) {
        return whole;
    }
    const auto row = static_cast<std::uint64_t>(header.width()) * static_cast<std::uint64_t>(header.bands()) *
                     static_cast<std::uint64_t>(vips_format_sizeof(header.format()));
    return std::min(whole, row * kStreamedRows);
}

std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide) {
    auto file = opened(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    // Held for its turn at libvips' shared text: one for the whole read.
    const VipsErrorText text;
    auto loaded = loadStreamed(*file, maxSide);
    if (!loaded) {
        return std::unexpected(loaded.error());
    }
    return shrunk(loaded->image, maxSide);
}

std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide,
                                                           DecodeBudget& memory) {
    auto file = opened(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    std::expected<Loaded, std::error_code> loaded;
    {
        // The header's read, in a turn of its own: the wait for memory holds none, since whoever
        // holds the memory it waits for may be waiting for a turn.
        const VipsErrorText text;
        loaded = loadStreamed(*file, maxSide);
    }
    if (!loaded) {
        return std::unexpected(loaded.error());
    }
    const DecodeBudget::Reservation share = memory.reserveWaiting(loaded->bytes);
    if (!share.held()) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
    // What a preview holds, in the order it takes them: its share of the previews' memory, then
    // its turn at libvips' shared text. It waits for the turn holding the memory, which is safe
    // because nobody waits for memory while holding a turn: a preview waits holding none (above),
    // and a run's file sets its turn aside while it waits (see JobFile::run).
    const VipsErrorText text;
    return shrunk(loaded->image, maxSide);
}

}  // namespace pelmor::image
