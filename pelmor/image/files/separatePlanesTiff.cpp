#include "pelmor/image/files/separatePlanesTiff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <tiffio.h>

#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/tiffErrorLines.hpp"
#include "pelmor/image/files/tiffSampleForm.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {
namespace {

constexpr const char* kTiledWords = "This kind of TIFF (tiles in separate planes) is not supported";

// The file read through its own descriptor at offsets of libtiff's, never moving the offset
// that libvips' source of the same file shares.
struct Reader {
    int descriptor = -1;
    toff_t offset = 0;
    std::string errors;
};

tmsize_t readAt(thandle_t handle, void* buffer, tmsize_t size) {
    auto& reader = *static_cast<Reader*>(handle);
    const ssize_t count = ::pread(reader.descriptor, buffer, static_cast<std::size_t>(size),
                                  static_cast<off_t>(reader.offset));
    if (count > 0) {
        reader.offset += static_cast<toff_t>(count);
    }
    return count;
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto& reader = *static_cast<Reader*>(handle);
    struct stat status {};
    switch (whence) {
    case SEEK_SET: reader.offset = offset; break;
    case SEEK_CUR: reader.offset += offset; break;
    case SEEK_END:
        if (::fstat(reader.descriptor, &status) != 0) {
            return static_cast<toff_t>(-1);
        }
        reader.offset = static_cast<toff_t>(status.st_size) + offset;
        break;
    default: return static_cast<toff_t>(-1);
    }
    return reader.offset;
}

int keepOpen(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) {
    struct stat status {};
    return ::fstat(static_cast<Reader*>(handle)->descriptor, &status) == 0 ? static_cast<toff_t>(status.st_size) : 0;
}

int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

// The samples' band format; none for a depth libvips has no format of.
std::optional<VipsBandFormat> bandFormatOf(int bits, int sampleFormat) {
    const bool signedInt = sampleFormat == SAMPLEFORMAT_INT;
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) {
        return bits == 32 ? std::optional(VIPS_FORMAT_FLOAT) : bits == 64 ? std::optional(VIPS_FORMAT_DOUBLE) : std::nullopt;
    }
    if (sampleFormat != SAMPLEFORMAT_UINT && !signedInt) {
        return std::nullopt;
    }
    switch (bits) {
    case 8: return signedInt ? VIPS_FORMAT_CHAR : VIPS_FORMAT_UCHAR;
    case 16: return signedInt ? VIPS_FORMAT_SHORT : VIPS_FORMAT_USHORT;
    case 32: return signedInt ? VIPS_FORMAT_INT : VIPS_FORMAT_UINT;
    default: return std::nullopt;
    }
}

// As libvips' own loader names the colours of such samples.
VipsInterpretation interpretationOf(int photometric, VipsBandFormat format) {
    const bool sixteen = format == VIPS_FORMAT_USHORT || format == VIPS_FORMAT_SHORT;
    const bool floats = vips_band_format_isfloat(format);
    if (photometric == PHOTOMETRIC_RGB) {
        return sixteen ? VIPS_INTERPRETATION_RGB16 : floats ? VIPS_INTERPRETATION_scRGB : VIPS_INTERPRETATION_sRGB;
    }
    if (photometric == PHOTOMETRIC_SEPARATED) {
        return VIPS_INTERPRETATION_CMYK;
    }
    return sixteen ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
}

// Pixels per millimetre, as libvips keeps resolution.
double perMillimetre(float value, std::uint16_t unit) {
    if (value <= 0.0F) {
        return 1.0;
    }
    return unit == RESUNIT_CENTIMETER ? value / 10.0 : unit == RESUNIT_INCH ? value / 25.4 : value;
}

// One picture's planes, decoded whole into interleaved pixels the first time any are asked for.
class Planes {
public:
    explicit Planes(int descriptor) { reader_.descriptor = descriptor; }
    ~Planes() {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
        ::close(reader_.descriptor);
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;

    Reader& reader() { return reader_; }
    void hold(TIFF* tiff) { tiff_ = tiff; }
    void shape(std::size_t width, std::size_t height, std::size_t bands, std::size_t sampleBytes, bool inverted) {
        width_ = width;
        height_ = height;
        bands_ = bands;
        sampleBytes_ = sampleBytes;
        inverted_ = inverted;
    }

    // False, with libvips' error set, when the file's data does not decode.
    bool decoded() {
        std::lock_guard lock(mutex_);
        if (!done_) {
            done_ = true;
            try {
                failed_ = !decode();
            } catch (const std::bad_alloc&) {
                // Nothing may unwind into libvips.
                failed_ = true;
                reader_.errors = "Not enough memory to decode the picture";
            }
            if (failed_ && reader_.errors.empty()) {
                reader_.errors = "The file ends before the picture does";
            }
            // What the pixels need is held now; the file is no longer read.
            TIFFClose(tiff_);
            tiff_ = nullptr;
        }
        if (failed_) {
            vips_error("tiffload", "%s", reader_.errors.c_str());
        }
        return !failed_;
    }

    const std::uint8_t* at(int x, int y) const {
        return pixels_.data() +
               (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)) * pixelBytes();
    }
    std::size_t pixelBytes() const { return bands_ * sampleBytes_; }

private:
    // Lays one plane's block of `columns` × `rows` samples (a tile or a strip) into band `band`
    // from pixel (left, top), what lies beyond the picture left out.
    void place(const std::vector<std::uint8_t>& block, std::size_t band, std::size_t left, std::size_t top,
               std::size_t columns, std::size_t rows) {
        const std::size_t across = std::min(columns, width_ - left);
        const std::size_t down = std::min(rows, height_ - top);
        for (std::size_t y = 0; y < down; ++y) {
            const std::uint8_t* from = block.data() + y * columns * sampleBytes_;
            std::uint8_t* to = pixels_.data() + ((top + y) * width_ + left) * pixelBytes() + band * sampleBytes_;
            for (std::size_t x = 0; x < across; ++x) {
                std::memcpy(to, from, sampleBytes_);
                from += sampleBytes_;
                to += pixelBytes();
            }
        }
    }

    bool decode() {
        pixels_.assign(width_ * height_ * pixelBytes(), 0);
        if (TIFFIsTiled(tiff_) != 0) {
            std::uint32_t tileWidth = 0;
            std::uint32_t tileHeight = 0;
            if (TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
                TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileHeight) != 1 || tileWidth == 0 || tileHeight == 0) {
                return false;
            }
            std::vector<std::uint8_t> block(static_cast<std::size_t>(TIFFTileSize(tiff_)));
            if (block.size() < std::size_t{tileWidth} * tileHeight * sampleBytes_) {
                return false;
            }
            for (std::size_t band = 0; band < bands_; ++band) {
                for (std::uint32_t top = 0; top < height_; top += tileHeight) {
                    for (std::uint32_t left = 0; left < width_; left += tileWidth) {
                        const ttile_t tile = TIFFComputeTile(tiff_, left, top, 0, static_cast<tsample_t>(band));
                        if (TIFFReadEncodedTile(tiff_, tile, block.data(), static_cast<tmsize_t>(block.size())) < 0) {
                            return false;
                        }
                        place(block, band, left, top, tileWidth, tileHeight);
                    }
                }
            }
        } else {
            std::uint32_t rowsPerStrip = 0;
            if (TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip == 0) {
                return false;
            }
            rowsPerStrip = static_cast<std::uint32_t>(std::min<std::size_t>(rowsPerStrip, height_));
            std::vector<std::uint8_t> block(static_cast<std::size_t>(TIFFStripSize(tiff_)));
            if (block.size() < width_ * rowsPerStrip * sampleBytes_) {
                return false;
            }
            for (std::size_t band = 0; band < bands_; ++band) {
                for (std::uint32_t top = 0; top < height_; top += rowsPerStrip) {
                    const tstrip_t strip = TIFFComputeStrip(tiff_, top, static_cast<tsample_t>(band));
                    // The last strip may hold fewer rows; what it lacks stays zero.
                    if (TIFFReadEncodedStrip(tiff_, strip, block.data(), static_cast<tmsize_t>(block.size())) < 0) {
                        return false;
                    }
                    place(block, band, 0, top, width_, rowsPerStrip);
                }
            }
        }
        if (inverted_) {
            // White is zero in such a file; only whole-byte unsigned samples come here so.
            invert();
        }
        return true;
    }

    void invert() {
        if (sampleBytes_ == 1) {
            for (std::uint8_t& sample : pixels_) {
                sample = static_cast<std::uint8_t>(~sample);
            }
            return;
        }
        // Only the grey band, not the alpha after it.
        for (std::size_t at = 0; at < pixels_.size(); at += pixelBytes()) {
            for (std::size_t byte = 0; byte < sampleBytes_; ++byte) {
                pixels_[at + byte] = static_cast<std::uint8_t>(~pixels_[at + byte]);
            }
        }
    }

    Reader reader_;
    TIFF* tiff_ = nullptr;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t bands_ = 0;
    std::size_t sampleBytes_ = 0;
    bool inverted_ = false;
    std::mutex mutex_;
    bool done_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> pixels_;
};

int generate(VipsRegion* out, void*, void* planesData, void*, gboolean*) {
    auto& planes = *static_cast<Planes*>(planesData);
    if (!planes.decoded()) {
        return -1;
    }
    const VipsRect& area = out->valid;
    const std::size_t bytes = static_cast<std::size_t>(area.width) * planes.pixelBytes();
    for (int y = area.top; y < area.top + area.height; ++y) {
        VipsPel* to = out->data + static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(out->bpl);
        std::memcpy(to, planes.at(area.left, y), bytes);
    }
    return 0;
}

void dropPlanes(gpointer planes) { delete static_cast<Planes*>(planes); }

void setMetadata(vips::VImage& image, TIFF* tiff) {
    image.set(VIPS_META_LOADER, "tiffload");
    image.set(VIPS_META_N_PAGES, static_cast<int>(TIFFNumberOfDirectories(tiff)));
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) == 1) {
        image.set(VIPS_META_ORIENTATION, static_cast<int>(orientation));
    }
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    image.set(VIPS_META_RESOLUTION_UNIT, unit == RESUNIT_CENTIMETER ? "cm" : "in");
    std::uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) == 1 && length > 0 && profile != nullptr) {
        vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile, length);
    }
}

}  // namespace

std::optional<std::expected<vips::VImage, std::error_code>> SeparatePlanesTiff::read(const InputFile& file,
                                                                                   IoFailure& failure,
                                                                                   TiffSampleForm& form) {
    const int own = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return std::nullopt;
    }
    // Closes the descriptor, and the TIFF it holds, unless handed on to the image.
    auto planes = std::make_unique<Planes>(own);
    Reader& reader = planes->reader();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepTiffError, &reader.errors);
    // Warnings go to libtiff's own handler, which judges those of a decode as the damage they tell.
    TIFF* tiff = TIFFClientOpenExt("tiff", "rm", &reader, readAt, refuseWrite, seekTo, keepOpen, sizeOf, noMap,
                                   noUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        // libvips reads it, and says what it finds wrong.
        return std::nullopt;
    }
    planes->hold(tiff);
    form = TiffSampleForm::of(tiff);
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t bands = 1;
    const bool tiled = TIFFIsTiled(tiff) != 0;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &bands) != 1 || planar != PLANARCONFIG_SEPARATE ||
        bands == 0 || (!tiled && bands != 2)) {
        return std::nullopt;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const std::optional<VipsBandFormat> format = bandFormatOf(bits, sampleFormat);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    const bool known = grey || photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED;
    if (!format || !known || (inverted && sampleFormat != SAMPLEFORMAT_UINT) || width == 0 || height == 0 ||
        width > VIPS_MAX_COORD || height > VIPS_MAX_COORD) {
        if (!tiled) {
            return std::nullopt;
        }
        failure.words = kTiledWords;
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    planes->shape(width, height, bands, bits / 8U, inverted);
    float xres = 0.0F;
    float yres = 0.0F;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);

    VipsImage* out = vips_image_new();
    vips_image_init_fields(out, static_cast<int>(width), static_cast<int>(height), bands, *format, VIPS_CODING_NONE,
                           interpretationOf(photometric, *format), perMillimetre(xres, unit),
                           perMillimetre(yres, unit));
    Planes* held = planes.release();
    g_object_set_data_full(G_OBJECT(out), "pelmor-separate-planes", held, dropPlanes);
    vips::VImage image(out);
    setMetadata(image, tiff);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(out, nullptr, generate, nullptr, held, nullptr) != 0) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return image;
}

}  // namespace pelmor::image
