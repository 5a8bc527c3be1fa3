#include "pelmor/image/thumbnailPixels.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "pelmor/image/damage/heifItems.hpp"
#include "pelmor/image/damage/libheifEntries.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"

namespace pelmor::image {

namespace {

// What the header tells before any pixel is decoded.
struct Header {
    int shrink = 1;
    std::uint64_t bytes = 0;
    std::uint64_t pixels = 0;
    bool heif = false;
};

// How many times smaller a JPEG is decoded: the largest of 8, 4 and 2 that still leaves the
// preview size. Other formats are left to libvips' thumbnail, which shrinks each its own way.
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

std::expected<Header, std::error_code> headerOf(const InputFile& file, int maxSide) {
    IoFailure failure;
    auto header = loadImage(file, LoadOptions{}, failure);
    if (!header) {
        return std::unexpected(header.error());
    }
    Header read;
    read.shrink = jpegShrink(*header, maxSide);
    read.bytes = decodedBytes(*header, read.shrink);
    read.pixels = read.bytes / static_cast<std::uint64_t>(header->bands()) /
                  static_cast<std::uint64_t>(vips_format_sizeof(header->format()));
    const char* loader = nullptr;
    read.heif = vips_image_get_typeof(header->get_image(), VIPS_META_LOADER) != 0 &&
                vips_image_get_string(header->get_image(), VIPS_META_LOADER, &loader) == 0 && loader != nullptr &&
                std::string_view(loader) == "heifload_source";
    return read;
}

// Turned upright by the orientation tag, as a viewer shows the photo; never enlarged.
vips::VOption* thumbnailOptions(int maxSide) {
    return vips::VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN);
}

// libvips' thumbnail of the file, a JPEG decoded `shrink` times smaller first.
std::expected<RgbaPixels, std::error_code> thumbnailOf(const InputFile& file, const Header& header, int maxSide) {
    const int shrink = header.shrink;
    // libvips' own read of a HEIF is guarded as the engine's are (see loadImage), its pixels too.
    std::optional<EngineHeifRead> heifRead;
    if (header.heif) {
        heifRead.emplace(heifDerivationOf(file.descriptor()).derivedTiles);
    }
    vips::VImage image;
    try {
        if (shrink > 1) {
            // Its thumbnail would leave twice the preview size for the resample, at twice the cost.
            IoFailure failure;
            // No warning fails a preview: its blocks go unjudged.
            LoadOptions options{LoadAccess::Sequential, shrink, false};
            options.judgeBlocks = false;
            auto loaded = loadImage(file, options, failure);
            if (!loaded) {
                return std::unexpected(loaded.error());
            }
            image = loaded->thumbnail_image(maxSide, thumbnailOptions(maxSide));
        } else {
            // Read through the descriptor of a regular file only, as the run reads it.
            std::string reason;
            auto source = openSource(file, reason);
            if (!source) {
                return std::unexpected(source.error());
            }
            // From a source, libvips hands its loader the option text only, not the thumbnail's
            // own "fail_on".
            image = vips::VImage::thumbnail_source(*source, maxSide,
                                                   thumbnailOptions(maxSide)->set("option_string", "fail_on=error"));
        }
        // Previews decode side by side on the worker pool; one libvips thread each keeps them from
        // crowding each other (and the run's files) off the cores.
        image = image.copy();
        image.set(VIPS_META_CONCURRENCY, 1);
    } catch (const vips::VError&) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return toRgbaPixels(image);
}

// The file opened once: the header and the pixels are read from the one file it was.
std::expected<InputFile, std::error_code> opened(const std::filesystem::path& path) {
    std::string reason;
    return InputFile::open(path, reason);
}

}  // namespace

std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide) {
    auto file = opened(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    // Held for its turn at libvips' shared text: one for the whole read.
    const VipsErrorText text;
    auto header = headerOf(*file, maxSide);
    if (!header) {
        return std::unexpected(header.error());
    }
    return thumbnailOf(*file, *header, maxSide);
}

std::expected<RgbaPixels, std::error_code> thumbnailPixels(const std::filesystem::path& path, int maxSide,
                                                           std::uint64_t maxPixels, DecodeBudget& memory) {
    auto file = opened(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    std::expected<Header, std::error_code> header;
    {
        // The header's read, in a turn of its own: the wait for memory holds none, since whoever
        // holds the memory it waits for may be waiting for a turn.
        const VipsErrorText text;
        header = headerOf(*file, maxSide);
    }
    if (!header) {
        return std::unexpected(header.error());
    }
    if (header->pixels > maxPixels) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    const DecodeBudget::Reservation share = memory.reserveWaiting(header->bytes);
    if (!share.held()) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    // What a preview holds, in the order it takes them: its share of the previews' memory, then
    // its turn at libvips' shared text. It waits for the turn holding the memory, which is safe
    // because nobody waits for memory while holding a turn: a preview waits holding none (above),
    // and a run's file sets its turn aside while it waits (see JobFile::run).
    const VipsErrorText text;
    return thumbnailOf(*file, *header, maxSide);
}

}  // namespace pelmor::image
