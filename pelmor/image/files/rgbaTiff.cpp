/*
 * Opens a TIFF with libtiff and builds a libvips image whose pixels are decoded only when a region
 * asks for them. read() checks the header, hands the TIFF to a Strips object and ties that object
 * to the image. Later generate() calls Strips::fill() for a region, which decodes the strip
 * holding each row and copies its RGB samples out. The image then owns the Strips, and through it
 * the TIFF and its descriptor.
 */
#include "pelmor/image/files/rgbaTiff.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/separatePlanesTiff.hpp"
#include "pelmor/image/files/tiffErrorLines.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {
namespace {

// The open TIFF with the one decoded strip that its regions share. It is neither copied nor moved,
// as libtiff's error handler is given a pointer to errors_.
class Strips {
public:
    Strips() = default;
    ~Strips() {
        // TIFFClose also closes the descriptor, and runs before errors_ is destroyed, so an error
        // line can still be kept.
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }
    Strips(const Strips&) = delete;
    Strips& operator=(const Strips&) = delete;

    // libtiff's error lines are joined here while the TIFF lives.
    std::string& errors() { return errors_; }
    void hold(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip) {
        tiff_ = tiff;
        width_ = width;
        height_ = height;
        rowsPerStrip_ = rowsPerStrip;
    }

    // False, with libvips' error set, when the strip's data does not decode.
    bool fill(VipsRegion* out) {
        // libvips may fill regions from several threads, while the TIFF handle, raster_ and
        // loaded_ serve one at a time.
        std::lock_guard lock(mutex_);
        return filledRegion(failed_, errors_, [&] { return copy(out); });
    }

private:
    bool copy(VipsRegion* out) {
        const VipsRect& area = out->valid;
        // Allocated at the first fill, so an image whose pixels are not asked for costs no raster.
        if (raster_.empty()) {
            raster_.resize(std::size_t{width_} * rowsPerStrip_);
        }
        for (int y = area.top; y < area.top + area.height; ++y) {
            const auto row = static_cast<std::uint32_t>(y);
            // TIFFReadRGBAStrip takes only the first row of a strip: with 16 rows to a strip, row
            // 35 gives 35 - 3 = 32.
            const std::uint32_t top = row - row % rowsPerStrip_;
            if (top != loaded_) {
                // A failed read may leave the raster half overwritten, so no strip counts as
                // loaded until the read succeeds.
                loaded_ = UINT32_MAX;
                if (TIFFReadRGBAStrip(tiff_, top, raster_.data()) == 0) {
                    return false;
                }
                loaded_ = top;
            }
            // The reader lays a strip's rows bottom up.
            const std::uint32_t rows = std::min(rowsPerStrip_, height_ - top);
            // In a picture of 40 rows the strip at 32 has min(16, 8) = 8 rows, so row 35 is raster
            // row 8 - 1 - 3 = 4.
            const std::uint32_t* from = raster_.data() + std::size_t{rows - 1 - (row - top)} * width_;
            VipsPel* line = out->data + static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(out->bpl);
            for (int x = area.left; x < area.left + area.width; ++x) {
                const std::uint32_t pixel = from[static_cast<std::size_t>(x)];
                *line++ = static_cast<VipsPel>(TIFFGetR(pixel));
                *line++ = static_cast<VipsPel>(TIFFGetG(pixel));
                *line++ = static_cast<VipsPel>(TIFFGetB(pixel));
            }
        }
        return true;
    }

    TIFF* tiff_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t rowsPerStrip_ = 1;
    std::mutex mutex_;
    std::string errors_;
    bool failed_ = false;
    std::vector<std::uint32_t> raster_;
    // Stands for no strip: read() keeps the height within VIPS_MAX_COORD, so no strip begins at
    // this row.
    std::uint32_t loaded_ = UINT32_MAX;
};

int generate(VipsRegion* out, void*, void* strips, void*, gboolean*) {
    return static_cast<Strips*>(strips)->fill(out) ? 0 : -1;
}

void dropStrips(gpointer strips) { delete static_cast<Strips*>(strips); }

std::unexpected<std::error_code> failed(IoFailure& failure, std::string words) {
    failure.words = std::move(words);
    return std::unexpected(make_error_code(ErrorCode::LoadFailed));
}

}  // namespace

std::expected<vips::VImage, std::error_code> RgbaTiff::read(const InputFile& file, IoFailure& failure) {
    // A descriptor of its own offset: libvips' source shares the file's.
    const int own = ::open(fmt::format("/proc/self/fd/{}", file.descriptor()).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0) {
        return failed(failure, std::string(sentences::kHeader));
    }
    auto strips = std::make_unique<Strips>();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepTiffError, &strips->errors());
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropTiffWarning, nullptr);
    // The "m" turns memory mapping off. Once open, the TIFF owns `own`, which is closed by hand
    // only when opening fails.
    TIFF* tiff = TIFFFdOpenExt(own, "tiff", "rm", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        ::close(own);
        return failed(failure, std::string(sentences::kHeader));
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Without the tag libtiff gives 2^32 - 1, the whole picture in one strip; the height bounds
    // the raster.
    rowsPerStrip = std::min(rowsPerStrip, height);
    // Held before the checks, so that their refusals close the TIFF through `strips`.
    strips->hold(tiff, width, height, rowsPerStrip);
    if (width == 0 || height == 0 || rowsPerStrip == 0 || width > VIPS_MAX_COORD || height > VIPS_MAX_COORD) {
        return failed(failure, std::string(sentences::kHeader));
    }
    char refusal[1024] = {};
    if (TIFFIsTiled(tiff) != 0 || TIFFRGBAImageOK(tiff, refusal) == 0) {
        return failed(failure, unsupportedTiffWords(kLayout));
    }
    // Reading the directory is not the picture's read.
    strips->errors().clear();

    VipsImage* out = vips_image_new();
    vips_image_init_fields(out, static_cast<int>(width), static_cast<int>(height), 3, VIPS_FORMAT_UCHAR,
                           VIPS_CODING_NONE, VIPS_INTERPRETATION_sRGB, 1.0, 1.0);
    Strips* held = strips.release();
    // Its key made once: GLib fills its table of keys under a lock of its own.
    static const GQuark key = g_quark_from_static_string("pelmor-rgba-strips");
    // From here the image deletes the Strips when it is finalized, also when setting up the
    // pipeline below fails.
    g_object_set_qdata_full(G_OBJECT(out), key, held, dropStrips);
    vips::VImage image(out);
    SeparatePlanesTiff::describe(image, tiff);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(out, nullptr, generate, nullptr, held, nullptr) != 0) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return image;
}

}  // namespace pelmor::image
