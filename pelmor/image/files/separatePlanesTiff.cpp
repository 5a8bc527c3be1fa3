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

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/tiffErrorLines.hpp"
#include "pelmor/image/files/tiffSampleForm.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {
namespace {

// The file read through its own descriptor at offsets of libtiff's, never moving the offset
// that libvips' source of the same file shares.
struct Reader {
    int descriptor = -1;
    toff_t offset = 0;
    std::string errors;
    // libtiff ignored a table of where the picture's strips or tiles lie, as its directory was read.
    bool tableIgnored = false;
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

// libtiff drops a strip or tile table whose count is short and reads on: the strips or tiles it
// lacks then lie at the file's start, or nowhere. libvips' own reader fails such a file.
int noteIgnoredTable(TIFF*, void* handle, const char*, const char* format, va_list arguments) {
    auto& reader = *static_cast<Reader*>(handle);
    if (format != nullptr && std::strstr(format, "tag ignored") != nullptr) {
        char message[256];
        va_list copy;
        va_copy(copy, arguments);
        std::vsnprintf(message, sizeof message, format, copy);
        va_end(copy);
        for (const char* table : {"\"StripOffsets\"", "\"StripByteCounts\"", "\"TileOffsets\"", "\"TileByteCounts\""}) {
            reader.tableIgnored = reader.tableIgnored || std::strstr(message, table) != nullptr;
        }
    }
    // libtiff's own handler still has it, which judges a decode's warnings.
    return 0;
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

// What the file's first picture is, as this reader reads it.
struct Layout {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bands = 0;
    std::size_t sampleBytes = 0;
    VipsBandFormat format = VIPS_FORMAT_UCHAR;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool inverted = false;
    bool tiled = false;
    // A tile's width, or the picture's; rows of a strip or of a tile.
    std::size_t blockWidth = 0;
    std::size_t blockRows = 0;
    // One strip or tile as libtiff decodes it.
    std::size_t blockBytes = 0;

    std::size_t pixelBytes() const { return bands * sampleBytes; }
    std::size_t blocksAcross() const { return tiled ? (width + blockWidth - 1) / blockWidth : 1; }
    // What the reader holds at once: a strip, or a row of tiles, of each plane.
    std::uint64_t heldBytes() const {
        return static_cast<std::uint64_t>(blockBytes) * blocksAcross() * bands;
    }
};

// One picture's planes, read where a region of its pixels asks: the strip, or the row of tiles,
// of each plane that holds the region's rows, kept until a region asks for another.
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
    TIFF* tiff() const { return tiff_; }
    void hold(TIFF* tiff) { tiff_ = tiff; }
    void shape(const Layout& layout) { layout_ = layout; }

    // False, with libvips' error set, when the file's data does not decode.
    bool fill(VipsRegion* out) {
        std::lock_guard lock(mutex_);
        return filledRegion(failed_, reader_.errors, [&] { return copy(out); });
    }

private:
    // The plane's strip, or row of tiles, of that index held in its block.
    bool load(std::size_t band, std::size_t index) {
        if (blocks_.empty()) {
            blocks_.resize(layout_.bands);
            loaded_.assign(layout_.bands, kNone);
        }
        if (loaded_[band] == index) {
            return true;
        }
        const std::size_t across = layout_.blocksAcross();
        if (!blocks_[band]) {
            // Not cleared: each read fills what its pixels take.
            blocks_[band].reset(new std::uint8_t[layout_.blockBytes * across]);
        }
        loaded_[band] = kNone;
        const auto sample = static_cast<tsample_t>(band);
        const auto top = static_cast<std::uint32_t>(index * layout_.blockRows);
        for (std::size_t column = 0; column < across; ++column) {
            std::uint8_t* block = blocks_[band].get() + column * layout_.blockBytes;
            const auto size = static_cast<tmsize_t>(layout_.blockBytes);
            const tmsize_t read =
                layout_.tiled ? TIFFReadEncodedTile(tiff_,
                                                    TIFFComputeTile(tiff_, static_cast<std::uint32_t>(column * layout_.blockWidth), top, 0, sample),
                                                    block, size)
                              : TIFFReadEncodedStrip(tiff_, TIFFComputeStrip(tiff_, top, sample), block, size);
            if (read < 0) {
                return false;
            }
            // A last strip may hold fewer rows; what it lacks is zero.
            std::memset(block + read, 0, layout_.blockBytes - static_cast<std::size_t>(read));
        }
        loaded_[band] = index;
        return true;
    }

    // Lays the region's samples of every plane into its pixels.
    bool copy(VipsRegion* out) {
        const VipsRect& area = out->valid;
        const std::size_t sampleBytes = layout_.sampleBytes;
        const std::size_t pixelBytes = layout_.pixelBytes();
        for (int y = area.top; y < area.top + area.height; ++y) {
            const auto row = static_cast<std::size_t>(y);
            const std::size_t index = row / layout_.blockRows;
            const std::size_t inBlock = row % layout_.blockRows;
            VipsPel* line = out->data + static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(out->bpl);
            for (std::size_t band = 0; band < layout_.bands; ++band) {
                if (!load(band, index)) {
                    return false;
                }
                const std::uint8_t* block = blocks_[band].get();
                for (int x = area.left; x < area.left + area.width; ++x) {
                    const auto column = static_cast<std::size_t>(x);
                    const std::size_t tile = column / layout_.blockWidth;
                    const std::uint8_t* from = block + tile * layout_.blockBytes +
                                               (inBlock * layout_.blockWidth + column % layout_.blockWidth) * sampleBytes;
                    std::memcpy(line + static_cast<std::size_t>(x - area.left) * pixelBytes + band * sampleBytes, from,
                                sampleBytes);
                }
            }
            if (layout_.inverted) {
                // White is zero in such a file; only whole-byte unsigned samples come here so.
                invert(line, static_cast<std::size_t>(area.width));
            }
        }
        return true;
    }

    void invert(VipsPel* line, std::size_t pixels) const {
        if (layout_.sampleBytes == 1) {
            for (std::size_t at = 0; at < pixels * layout_.pixelBytes(); ++at) {
                line[at] = static_cast<VipsPel>(~line[at]);
            }
            return;
        }
        // Only the grey band, not the alpha after it.
        for (std::size_t at = 0; at < pixels * layout_.pixelBytes(); at += layout_.pixelBytes()) {
            for (std::size_t byte = 0; byte < layout_.sampleBytes; ++byte) {
                line[at + byte] = static_cast<VipsPel>(~line[at + byte]);
            }
        }
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    Reader reader_;
    TIFF* tiff_ = nullptr;
    Layout layout_;
    std::mutex mutex_;
    bool failed_ = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::vector<std::size_t> loaded_;
};

int generate(VipsRegion* out, void*, void* planesData, void*, gboolean*) {
    return static_cast<Planes*>(planesData)->fill(out) ? 0 : -1;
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

// The file's own TIFF, held by the planes, which close it and the descriptor; nothing where
// libtiff does not open it (libvips reads it then, and says what it finds wrong).
std::unique_ptr<Planes> openPlanes(const InputFile& file) {
    const int own = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return nullptr;
    }
    auto planes = std::make_unique<Planes>(own);
    Reader& reader = planes->reader();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepTiffError, &reader.errors);
    // Warnings go on to libtiff's own handler, which judges those of a decode as the damage they tell.
    TIFFOpenOptionsSetWarningHandlerExtR(options, noteIgnoredTable, &reader);
    TIFF* tiff = TIFFClientOpenExt("tiff", "rm", &reader, readAt, refuseWrite, seekTo, keepOpen, sizeOf, noMap,
                                   noUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return nullptr;
    }
    planes->hold(tiff);
    return planes;
}

// The first picture's layout; nothing where libvips reads it itself; LoadFailed with the reason
// in `failure` for tiles in separate planes of samples that this reader does not read.
std::optional<std::expected<Layout, std::error_code>> layoutOf(TIFF* tiff, bool tableIgnored, IoFailure& failure) {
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
    // Without its colours (a tag libtiff ignored), or where its pieces lie, the picture cannot be
    // read, as libvips' own reader says of the same file.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || tableIgnored) {
        failure.words = sentences::kHeader;
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    const std::optional<VipsBandFormat> format = bandFormatOf(bits, sampleFormat);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    const bool known = grey || photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED;
    if (!format || !known || (inverted && sampleFormat != SAMPLEFORMAT_UINT) || width == 0 || height == 0 ||
        width > VIPS_MAX_COORD || height > VIPS_MAX_COORD) {
        if (!tiled) {
            return std::nullopt;
        }
        failure.words = unsupportedTiffWords("tiles in separate planes");
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    Layout layout{.width = width, .height = height, .bands = bands, .sampleBytes = bits / 8U, .format = *format,
                  .photometric = photometric, .inverted = inverted, .tiled = tiled};
    // A strip or tile of fewer bytes than its samples take does not decode.
    const auto unreadable = [&] {
        failure.words = sentences::kEndsEarly;
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    };
    if (tiled) {
        std::uint32_t tileWidth = 0;
        std::uint32_t tileHeight = 0;
        if (TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) != 1 || tileWidth == 0 || tileHeight == 0) {
            return unreadable();
        }
        layout.blockWidth = tileWidth;
        layout.blockRows = tileHeight;
        layout.blockBytes = static_cast<std::size_t>(TIFFTileSize64(tiff));
    } else {
        std::uint32_t rowsPerStrip = 0;
        if (TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip == 0) {
            return unreadable();
        }
        layout.blockWidth = width;
        layout.blockRows = std::min<std::size_t>(rowsPerStrip, height);
        layout.blockBytes = static_cast<std::size_t>(TIFFStripSize64(tiff));
    }
    if (layout.blockBytes < layout.blockWidth * layout.blockRows * layout.sampleBytes) {
        return unreadable();
    }
    return layout;
}

}  // namespace

std::optional<SeparatePlanesTiff::Memory> SeparatePlanesTiff::memoryOf(const InputFile& file) {
    const std::unique_ptr<Planes> planes = openPlanes(file);
    IoFailure failure;
    const auto layout = planes ? layoutOf(planes->tiff(), planes->reader().tableIgnored, failure) : std::nullopt;
    if (!layout || !*layout) {
        return std::nullopt;
    }
    const Layout& shape = **layout;
    return Memory{shape.width, shape.height, shape.heldBytes(),
                  static_cast<std::uint64_t>(shape.width) * shape.height * shape.pixelBytes()};
}

std::string SeparatePlanesTiff::Memory::refusal() const {
    // Strips or tiles that hold more than the whole picture, as no writer makes them so large:
    // damage, or blocks too large for their picture, whose own size is no reason.
    return bytes > pictureBytes ? std::string(sentences::kTooLarge) : tooLargeToDecode(width, height);
}

std::optional<std::expected<vips::VImage, std::error_code>> SeparatePlanesTiff::read(const InputFile& file,
                                                                                   IoFailure& failure,
                                                                                   TiffSampleForm& form) {
    std::unique_ptr<Planes> planes = openPlanes(file);
    if (!planes) {
        return std::nullopt;
    }
    TIFF* tiff = planes->tiff();
    // Samples it decodes are a probe's: what libtiff said of them is not the reader's failure.
    const std::string errors = planes->reader().errors;
    form = TiffSampleForm::of(tiff);
    planes->reader().errors = errors;
    const auto layout = layoutOf(tiff, planes->reader().tableIgnored, failure);
    if (!layout) {
        return std::nullopt;
    }
    if (!*layout) {
        return std::unexpected(layout->error());
    }
    planes->shape(**layout);

    VipsImage* out = vips_image_new();
    vips_image_init_fields(out, static_cast<int>((*layout)->width), static_cast<int>((*layout)->height),
                           static_cast<int>((*layout)->bands), (*layout)->format, VIPS_CODING_NONE,
                           interpretationOf((*layout)->photometric, (*layout)->format), 1.0, 1.0);
    Planes* held = planes.release();
    // Its key made once: GLib fills its table of keys under a lock of its own.
    static const GQuark key = g_quark_from_static_string("pelmor-separate-planes");
    g_object_set_qdata_full(G_OBJECT(out), key, held, dropPlanes);
    vips::VImage image(out);
    describe(image, tiff);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(out, nullptr, generate, nullptr, held, nullptr) != 0) {
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return image;
}

void SeparatePlanesTiff::describe(vips::VImage& image, TIFF* tiff) {
    float xres = 0.0F;
    float yres = 0.0F;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    image.get_image()->Xres = perMillimetre(xres, unit);
    image.get_image()->Yres = perMillimetre(yres, unit);
    setMetadata(image, tiff);
}

}  // namespace pelmor::image
