#include "pelmor/image/imageIo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/formatEntries.hpp"
#include "pelmor/image/damage/heifItems.hpp"
#include "pelmor/image/damage/libheifEntries.hpp"
#include "pelmor/image/damage/pngChunkClaims.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/files/decodeFolder.hpp"
#include "pelmor/image/files/descriptorTarget.hpp"
#include "pelmor/image/files/exifBlock.hpp"
#include "pelmor/image/files/formatSignature.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/otherKinds.hpp"
#include "pelmor/image/files/rgbaTiff.hpp"
#include "pelmor/image/files/savedOrientation.hpp"
#include "pelmor/image/files/separatePlanesTiff.hpp"
#include "pelmor/image/files/tiffSampleForm.hpp"
#include "pelmor/image/files/tiffTexts.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageOps.hpp"
#include "pelmor/image/jpeg/engineDecoders.hpp"
#include "pelmor/image/jpeg/jpegJudgement.hpp"
#include "pelmor/image/libvips/vectorCodeLock.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "trellin/common/logging.hpp"

#include <vips/vector.h>

// libvips exports it, for its own temporary files too, but declares it only among the old
// interface's names, which the engine leaves out.
extern "C" VipsImage* vips_image_new_mode(const char* filename, const char* mode);

namespace pelmor::image {
namespace {

// Constructed by the first read, destroyed by the runtime at process exit.
class VipsStartup {
public:
    VipsStartup() {
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(~0), vipsLogHandler, nullptr);
        // Pictures decoded whole into memory (turned ones, or ones read twice) take megabytes
        // each. Once the first is freed glibc raises its mmap threshold above that size, and the
        // later ones come from the per-thread arenas, which keep what they free: a batch of
        // turned pictures then held up to two and a half times the memory of a streamed one. A
        // fixed threshold hands every buffer this large back to the system when it is freed.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        // Fixing that threshold also fixes glibc's trim threshold at 128 KiB, where it would
        // grow with the mmap one: each thread's heap was then given back after every picture
        // and taken again, page by fresh page, for the next, which cost a resize a sixth of its
        // time. Each heap keeps a picture's working set of smaller buffers instead.
        mallopt(M_TRIM_THRESHOLD, 16 << 20);
        // A failed start (interface mismatch) leaves libvips unusable; every load then fails.
        started_ = VIPS_INIT("") == 0;
        if (started_) {
            // Scanned files are untrusted input: only the ordinary image loaders may parse them,
            // never the delegating ones (ImageMagick, PDF, SVG, …).
            vips_block_untrusted_set(TRUE);
            // Each image passes through a pipeline once; caching its operations only pins
            // decoded images and open files across a batch.
            vips_cache_set_max(0);
            // libvips' run-time vector code is safe with many workers only while its compiles
            // and frees are serialised; without that the plain C paths, about a fifth slower on
            // a resize.
            vips_vector_set_enabled(vectorCodeLocked() ? TRUE : FALSE);
        }
        // Before the first of the engine's JPEG reads, which reach into libjpeg only if it passes.
        checkJpegJudgement(started_);
        checkFormatEntries();
        // What killed runs left of their whole decodes.
        removeLeftoverDecodeFolders();
    }
    ~VipsStartup() {
        if (started_) {
            vips_shutdown();
        }
    }
    VipsStartup(const VipsStartup&) = delete;
    VipsStartup& operator=(const VipsStartup&) = delete;

private:
    bool started_ = false;
};

// libvips' WebP and HEIF loaders leave the resolution of the picture's EXIF unread, at their
// default of one pixel per millimetre, which every saver would then write as 25.4 dpi.
vips::VImage withResolutionOfItsExif(const vips::VImage& image) {
    const std::optional<ExifBlock::Resolution> resolution = ExifBlock::resolutionOf(image);
    if (!resolution) {
        return image;
    }
    return image.copy(vips::VImage::option()->set("xres", resolution->x)->set("yres", resolution->y));
}

// libvips' HEIF loader passes on an EXIF item shorter than the header of EXIF data, which every
// saver then refuses ("exif too small").
bool exifTooShort(const vips::VImage& image) {
    const void* data = nullptr;
    std::size_t length = 0;
    return vips_image_get_typeof(image.get_image(), VIPS_META_EXIF_NAME) != 0 &&
           vips_image_get_blob(image.get_image(), VIPS_META_EXIF_NAME, &data, &length) == 0 && length < 4;
}

// Whether libvips' text tells of a disk with no room left (or no quota).
bool toldNoRoom(const std::string& text) {
    return text.find(g_strerror(ENOSPC)) != std::string::npos || text.find(g_strerror(EDQUOT)) != std::string::npos;
}

// The image decoded whole into a temporary file in the process's own folder, removed once the
// image goes.
vips::VImage decodedOnDisc(const vips::VImage& image, IoFailure& failure) {
    const auto name = newDecodeFile(".v");
    if (!name) {
        failure.words = fmt::format("The folder for temporary files could not be made: {}", name.error().message());
        throw vips::VError(failure.words);
    }
    VipsImage* disc = vips_image_new_mode(name->c_str(), "w");
    if (disc == nullptr) {
        throw vips::VError();
    }
    vips_image_set_delete_on_close(disc, TRUE);
    if (vips_image_write(image.get_image(), disc) != 0 || vips_image_pio_input(disc) != 0) {
        const vips::VError error;
        g_object_unref(disc);
        if (toldNoRoom(VipsErrorText::reasonFor(error))) {
            failure.words = "The folder for temporary files is full";
        }
        throw error;
    }
    return vips::VImage(disc);
}

}  // namespace

void ensureVipsStarted() {
    static VipsStartup startup;
}

bool capturesLibvipsMessages() { return VipsErrorText::capturing(); }

bool judgesJpegData() {
    ensureVipsStarted();
    return judgesJpegDecoders();
}

void vipsLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer /*userData*/) noexcept {
    const auto plain = static_cast<GLogLevelFlags>(level & ~(G_LOG_FLAG_RECURSION | G_LOG_FLAG_FATAL));
    trellin::LogLevel logLevel = trellin::LogLevel::Warning;
    switch (plain) {
    case G_LOG_LEVEL_ERROR:
    case G_LOG_LEVEL_CRITICAL: logLevel = trellin::LogLevel::Error; break;
    case G_LOG_LEVEL_WARNING: break;
    // libvips tells of its every step below this (several lines per picture): none of it is kept.
    default: return;
    }
    try {
        if (plain == G_LOG_LEVEL_WARNING && domain != nullptr && std::string_view(domain) == "VIPS") {
            VipsErrorText::reportWarning(message);
        }
        trellin::detail::QuillStream(logLevel) << "[" << (domain != nullptr ? domain : "glib") << "] "
                                               << (message != nullptr ? message : "");
    } catch (...) {
        // Nothing may unwind into GLib; the line is lost.
    }
}

std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path) {
    return loadImage(path, LoadAccess::Random);
}

std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, LoadAccess access) {
    return loadImage(path, access, 1);
}

std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, LoadAccess access,
                                                       int shrink) {
    std::string reason;
    return loadImage(path, LoadOptions{access, shrink, false}, reason);
}

std::expected<vips::VSource, std::error_code> openSource(const std::filesystem::path& path, std::string& reason) {
    auto file = InputFile::open(path, reason);
    if (!file) {
        return std::unexpected(file.error());
    }
    return openSource(*file, reason);
}

std::expected<vips::VSource, std::error_code> openSource(const InputFile& file, std::string& reason) {
    ensureVipsStarted();
    try {
        // libvips reads its own duplicate of the descriptor, which shares the file's offset; it
        // goes back to the start before its first read.
        return vips::VSource::new_from_descriptor(file.descriptor());
    } catch (const vips::VError& error) {
        reason = VipsErrorText::reasonFor(error);
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
}

std::string IoFailure::reason() const { return !cause.empty() ? cause : !words.empty() ? words : libvips; }

std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, const LoadOptions& options,
                                                       std::string& reason) {
    auto file = InputFile::open(path, reason);
    if (!file) {
        return std::unexpected(file.error());
    }
    IoFailure failure;
    auto image = loadImage(*file, options, failure);
    if (!image) {
        reason = failure.reason();
    }
    return image;
}

std::expected<vips::VImage, std::error_code> loadImage(const InputFile& file, const LoadOptions& options,
                                                       IoFailure& failure) {
    ensureVipsStarted();
    const std::string name = file.path().filename().string();
    auto opened = openSource(file, failure.libvips);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    try {
        vips::VSource& source = *opened;
        // Each loader tries the source, and some say why it is not theirs: libvips silences that
        // while it probes for itself, and so here.
        vips_error_freeze();
        const char* loader = vips_foreign_find_load_source(source.get_source());
        vips_error_thaw();
        if (loader == nullptr) {
            loader = loaderOfSignature(file.descriptor(), file.path().extension().string());
        }
        if (loader == nullptr) {
            // libvips' text would say "source": the reason names the file.
            struct stat status {};
            const bool empty = ::fstat(file.descriptor(), &status) == 0 && status.st_size == 0;
            const bool other = !empty && isOtherKnownKind(source.get_source(), file.descriptor());
            failure.words = empty   ? std::string("The file is empty")
                            : other ? std::string(sentences::kNotRead)
                                    : fmt::format("\"{}\" is not a known file format", name);
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        // The other loaders libvips picks by a file's contents take text or raw samples for a
        // picture.
        if (!isEngineLoader(loader)) {
            failure.words = sentences::kNotRead;
            return std::unexpected(make_error_code(ErrorCode::LoadFailed));
        }
        if (std::string_view(loader) == "VipsForeignLoadPngSource") {
            if (const std::string_view claim = pngClaimBeyondFile(file.descriptor()); !claim.empty()) {
                failure.words = claim;
                return std::unexpected(make_error_code(ErrorCode::LoadFailed));
            }
        }
        // libheif ends the process on a derived picture made of an item it holds no picture of.
        const bool heif = std::string_view(loader) == "VipsForeignLoadHeifSource";
        const HeifDerivation derivation = heif ? heifDerivationOf(file.descriptor()) : HeifDerivation{};
        if (!derivation.fault.empty()) {
            vips_error("heifload", "%s", derivation.fault.c_str());
            throw vips::VError();
        }
        const bool jpeg = std::string_view(loader) == "VipsForeignLoadJpegSource";
        const bool tiff = std::string_view(loader) == "VipsForeignLoadTiffSource";
        TiffSampleForm tiffForm;
        auto planes = tiff ? SeparatePlanesTiff::read(file, failure, tiffForm) : std::nullopt;
        if (planes && !*planes) {
            return std::unexpected(planes->error());
        }
        const bool rgba = tiff && !planes && tiffForm.readsAsRgba();
        if (const std::error_code refused = tiffForm.refusal(failure, planes.has_value())) {
            return std::unexpected(refused);
        }
        // Without it the loaders carry on past a read error and fill the rest with grey, and a
        // damaged picture would be written as a success. libjpeg reports corrupt scan data only
        // as a warning.
        const bool strict = jpeg && options.strictJpeg;
        // libvips' own decode of a whole picture, into memory or a temporary file, can let its
        // loader's failure pass when several of its workers share the decode: the lines the
        // loader failed to read are kept black, and the decode may end as a success with the
        // rest of the picture black. Read as a stream by one worker, the failure always fails it.
        const bool decodeHere = options.access == LoadAccess::Random && options.decodeWhole;
        const VipsFailOn failOn = strict                              ? VIPS_FAIL_ON_WARNING
                                  : jpeg && options.jpegJudgedWhole ? VIPS_FAIL_ON_NONE
                                                                    : VIPS_FAIL_ON_ERROR;
        vips::VOption* list = vips::VImage::option()->set("fail_on", failOn);
        if (options.access == LoadAccess::Sequential || decodeHere) {
            list->set("access", VIPS_ACCESS_SEQUENTIAL);
        }
        if (jpeg && options.shrink > 1) {
            list->set("shrink", options.shrink);
        }
        // The loader found, called as libvips would call it, without probing the source again.
        vips::VImage image;
        if (planes || rgba) {
            // Only a loader's call takes the list.
            delete list;
            auto read = planes ? std::move(*planes) : RgbaTiff::read(file, failure);
            if (!read) {
                return std::unexpected(read.error());
            }
            image = *read;
        } else {
            // A JPEG's decoders are judged: the header's made here, the pixels' wherever they are
            // computed.
            std::optional<EngineJpegRead> engine;
            if (jpeg) {
                engine.emplace(options.judgeBlocks, file.serial());
            }
            // Where libheif would still assert, the file fails alone.
            std::optional<EngineHeifRead> heifRead;
            if (heif) {
                heifRead.emplace(derivation.derivedTiles);
            }
            vips::VImage::call(loader, list->set("source", source)->set("out", &image));
        }
        if (tiff && !rgba) {
            auto shown = tiffForm.shown(image, failure);
            if (!shown) {
                return std::unexpected(shown.error());
            }
            image = std::move(*shown);
        }
        if (jpeg) {
            image = engineJpegPixels(image, options.judgeBlocks, file.serial());
        }
        image = VipsErrorText::reportingHere(image);
        if (heif && exifTooShort(image)) {
            vips_error("heifload", "its EXIF data is shorter than the header of EXIF data");
            throw vips::VError();
        }
        if (std::string_view(loader) == "VipsForeignLoadWebpSource" || heif) {
            image = withResolutionOfItsExif(image);
        }
        return decodedAsPlanned(image, options, failure);
    } catch (const vips::VError& error) {
        failure.libvips = VipsErrorText::reasonFor(error);
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
}

std::expected<vips::VImage, std::error_code> decodedAsPlanned(const vips::VImage& loaded, const LoadOptions& options,
                                                              IoFailure& failure) {
    if (options.access != LoadAccess::Random || !options.decodeWhole) {
        return loaded;
    }
    try {
        vips::VImage stream = loaded.copy();
        stream.set(VIPS_META_CONCURRENCY, 1);
        // Where libvips would put it, unless the caller budgeted the memory.
        const bool inMemory = options.decodeInMemory || decodedBytes(stream, 1) <= vips_get_disc_threshold();
        vips::VImage image = inMemory ? stream.copy_memory() : decodedOnDisc(stream, failure);
        // Decoded whole now, it may be read in any order.
        image.remove(VIPS_META_SEQUENTIAL);
        return image;
    } catch (const vips::VError& error) {
        failure.libvips = VipsErrorText::reasonFor(error);
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
}

bool shrinksOnLoad(const vips::VImage& image) {
    const char* loader = nullptr;
    return vips_image_get_typeof(image.get_image(), VIPS_META_LOADER) != 0 &&
           vips_image_get_string(image.get_image(), VIPS_META_LOADER, &loader) == 0 && loader != nullptr &&
           (std::string_view(loader) == "jpegload" || std::string_view(loader) == "jpegload_source");
}

namespace {

// WebP holds at most this many pixels on a side; libvips only says "image too large".
constexpr int kWebpMostPixels = 16383;

// The words for a picture larger than the format of the suffix holds; empty when it fits.
std::string beyondFormat(const vips::VImage& image, const std::string& suffix) {
    // An animation's frames are its pages, each as high as a page.
    const int height = vips_image_get_page_height(image.get_image());
    if (g_ascii_strcasecmp(suffix.c_str(), ".webp") != 0 ||
        (image.width() <= kWebpMostPixels && height <= kWebpMostPixels)) {
        return {};
    }
    return fmt::format("This picture of {} × {} pixels is too large for WebP, which holds at most {} × {}",
                       image.width(), height, kWebpMostPixels, kWebpMostPixels);
}

}  // namespace

vips::VOption* saveOptionsFor(const std::string& extension, const SaveOptions& options) {
    vips::VOption* list = vips::VImage::option();
    if (extension == ".jpg") {
        if (options.quality) {
            list->set("Q", *options.quality);
        }
    } else if (extension == ".webp") {
        if (options.quality) {
            list->set("Q", *options.quality);
        }
        list->set("lossless", options.lossless);
    } else if (extension == ".png") {
        if (options.pngCompression) {
            list->set("compression", *options.pngCompression);
        }
    }
    return list;
}

std::error_code saveImage(const vips::VImage& image, const std::filesystem::path& path, const SaveOptions& options) {
    std::string reason;
    return saveImage(image, path, options, reason);
}

std::error_code saveImage(const vips::VImage& image, const std::filesystem::path& path, const SaveOptions& options,
                          std::string& reason) {
    // Both texts first: a path without a narrow form throws before the option list exists.
    const std::string extension = path.extension().string();
    const std::string name = path.string();
    if (std::string beyond = beyondFormat(image, extension); !beyond.empty()) {
        reason = std::move(beyond);
        return make_error_code(ErrorCode::SaveFailed);
    }
    try {
        const vips::VImage savable = inSaverRange(orientedForSaver(image, extension), name.c_str());
        savable.write_to_file(name.c_str(), saveOptionsFor(extension, options));
    } catch (const vips::VError& error) {
        reason = VipsErrorText::reasonFor(error);
        return make_error_code(ErrorCode::SaveFailed);
    }
    if (isTiffSuffix(extension)) {
        const int descriptor = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            return make_error_code(ErrorCode::SaveFailed);
        }
        const std::error_code error = addTiffTexts(image, descriptor, reason);
        ::close(descriptor);
        return error;
    }
    return {};
}

std::error_code saveImage(const vips::VImage& image, int descriptor, const std::string& suffix,
                          const SaveOptions& options, std::string& reason) {
    IoFailure failure;
    const std::error_code error = saveImage(image, descriptor, suffix, options, failure);
    if (error) {
        reason = failure.reason();
    }
    return error;
}

std::error_code saveImage(const vips::VImage& image, int descriptor, const std::string& suffix,
                          const SaveOptions& options, IoFailure& failure) {
    failure.words = beyondFormat(image, suffix);
    if (!failure.words.empty()) {
        return make_error_code(ErrorCode::SaveFailed);
    }
    // Where libvips calls its own thread pool, past the program's (see capturing()), a write's
    // failure must not reach libvips' disc sink, which may hang on it (see DescriptorTarget).
    DescriptorTarget target(descriptor, !VipsErrorText::capturing());
    bool failed = false;
    try {
        // The file saver of the suffix has the target saver's format table.
        const vips::VImage savable = inSaverRange(orientedForSaver(image, suffix), ("picture" + suffix).c_str());
        vips::VOption* list = saveOptionsFor(suffix, options);
        // libvips writes AVIF to a file by name only; to an open file it is its HEIF saver with AV1.
        if (g_ascii_strcasecmp(suffix.c_str(), ".avif") == 0) {
            list->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1);
            savable.write_to_target(".heif", target.target(), list);
        } else {
            savable.write_to_target(suffix.c_str(), target.target(), list);
        }
    } catch (const vips::VError& error) {
        failure.libvips = VipsErrorText::reasonFor(error);
        failed = true;
    }
    // Some savers carry on past a write that failed (libvips' PNG and TIFF ones end as a success
    // with that stretch of the file missing): the file is whole only when none failed.
    if (target.failure() != 0) {
        failure.cause = std::error_code(target.failure(), std::system_category()).message();
        failed = true;
    }
    if (failed) {
        return make_error_code(ErrorCode::SaveFailed);
    }
    return isTiffSuffix(suffix) ? addTiffTexts(image, descriptor, failure.words) : std::error_code();
}

vips::VImage inDisplayColours(const vips::VImage& image) {
    // Ink through the engine's own conversion, which keeps the alpha of 16-bit ink.
    const vips::VImage samples = inSixteenBits(image);
    vips::VImage shown = (samples.interpretation() == VIPS_INTERPRETATION_CMYK ? inRgbSpace(samples, false) : samples)
                             .colourspace(VIPS_INTERPRETATION_sRGB);
    if (shown.bands() > 4) {
        shown = shown.extract_band(0, vips::VImage::option()->set("n", 4));
    }
    return shown.cast(VIPS_FORMAT_UCHAR);
}

std::expected<RgbaPixels, std::error_code> toRgbaPixels(const vips::VImage& image) {
    try {
        vips::VImage rgba = inDisplayColours(image);
        if (rgba.bands() == 3) {
            rgba = rgba.bandjoin_const({255.0});
        }
        std::size_t size = 0;
        void* memory = vips_image_write_to_memory(rgba.get_image(), &size);
        if (memory == nullptr) {
            throw vips::VError();
        }
        RgbaPixels result;
        result.width = rgba.width();
        result.height = rgba.height();
        const auto* bytes = static_cast<const std::uint8_t*>(memory);
        result.pixels.assign(bytes, bytes + size);
        g_free(memory);
        return result;
    } catch (const vips::VError&) {
        return std::unexpected(make_error_code(ErrorCode::OperationFailed));
    }
}

}  // namespace pelmor::image
