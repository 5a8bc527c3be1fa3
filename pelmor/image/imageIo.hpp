#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>
#include <vips/vips8>

#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/files/outputFormat.hpp"

namespace pelmor::image {

struct RgbaPixels {
    std::vector<std::uint8_t> pixels;  // unpremultiplied RGBA, rows top to bottom, width * 4 bytes each
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Why a read or a write failed, in the parts that the job shows and logs apart: the program's own
// words for it, the system's cause of a failed write ("No space left on device"), or neither when
// libvips' lines alone say why, which the calling thread's VipsErrorText holds one by one.
struct IoFailure {
    std::string words{};
    std::string cause{};
    // libvips' text, joined, for a caller without a VipsErrorText of its own.
    std::string libvips{};

    // The one text of a caller that shows no parts: the cause, the words or libvips' text.
    std::string reason() const;
};

// How the pixels of a loaded image will be read. Sequential lets the loader stream the file
// top to bottom, which only pipelines that never read a line twice may use.
enum class LoadAccess { Random, Sequential };

struct LoadOptions {
    LoadAccess access = LoadAccess::Random;
    // A JPEG decoded this many times (2, 4 or 8) smaller; other formats ignore it.
    int shrink = 1;
    // A randomly read image decoded whole goes into memory however large it is, instead of into
    // a temporary file once it passes libvips' threshold; the caller has budgeted the memory.
    bool decodeInMemory = false;
    // A JPEG fails on its decoder's first warning, as libjpeg reports corrupt scan data (a bad
    // Huffman code, a segment that ends early) only as a warning and fills the rest with grey.
    bool strictJpeg = false;
    // A JPEG that a read of all its data judged whole (see JpegCheck): it may lack its end marker,
    // which libvips' read would fail as a file cut short.
    bool jpegJudgedWhole = false;
    // A randomly read image is decoded whole before it is returned, where a failure of its
    // loader fails the load; otherwise libvips decodes it when its pixels are first asked for.
    bool decodeWhole = false;
    // A JPEG's blocks are judged as they are decoded (jpegBlocks.hpp); a preview, which no warning
    // fails, leaves them unjudged.
    bool judgeBlocks = true;
};

// Reads an image; the loader is chosen from the file's contents. LoadFailed on any failure,
// also for anything but a regular file (a FIFO, a device, a folder, or a link to one), which is
// never read. A truncated or damaged file fails, as soon as the header is read or later when its
// pixels are computed; a file whose only faults are warnings loads. Throws std::system_error when
// the path has no narrow form.
std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path);
std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, LoadAccess access);
// A JPEG decoded `shrink` (2, 4 or 8) times smaller; any other image as loadImage gives it.
std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, LoadAccess access,
                                                       int shrink);
// With the failure's reason in `reason`: "Not a regular file", the system's text of a failed
// open, or libvips' messages; with a VipsErrorText on the calling thread, the messages of this
// read alone, and the image's later pixel computations report there too (see VipsErrorText).
std::expected<vips::VImage, std::error_code> loadImage(const std::filesystem::path& path, const LoadOptions& options,
                                                       std::string& reason);

// The image read from the open file, from its start, as loadImage reads the file by its name.
// Each read makes a source of its own on the file's descriptor, and all of them share its offset:
// one image of the file reads at a time, so an image made earlier is let go before the next read.
std::expected<vips::VImage, std::error_code> loadImage(const InputFile& file, const LoadOptions& options,
                                                       IoFailure& failure);

// The image as `options` have it read, from an image that loadImage gave with the same options
// but for decodeWhole and decodeInMemory (read in order when decodeWhole is set): decoded whole
// now where they ask for it, as loadImage decodes it.
std::expected<vips::VImage, std::error_code> decodedAsPlanned(const vips::VImage& loaded, const LoadOptions& options,
                                                              IoFailure& failure);

// The file as a libvips source, read through a descriptor of a regular file only, as loadImage
// reads it; LoadFailed with the reason otherwise.
std::expected<vips::VSource, std::error_code> openSource(const std::filesystem::path& path, std::string& reason);
std::expected<vips::VSource, std::error_code> openSource(const InputFile& file, std::string& reason);

// Whether the loader that opened the image decodes it smaller when asked (LoadOptions::shrink): JPEG only.
bool shrinksOnLoad(const vips::VImage& image);

// Writes the image in the format libvips associates with the path's extension. SaveFailed on failure.
std::error_code saveImage(const vips::VImage& image, const std::filesystem::path& path, const SaveOptions& options);
// With the failure's reason in `reason`, as loadImage gives it.
std::error_code saveImage(const vips::VImage& image, const std::filesystem::path& path, const SaveOptions& options,
                          std::string& reason);

// Writes the image through the open file, in the format of the suffix (".png", ".JPG", …) with the
// options saveOptionsFor gives that suffix; nothing is opened by name. SaveFailed on failure, with
// the system's cause when a write failed. A picture larger than its format holds is refused
// before any pixel is computed, with words that say the limit.
std::error_code saveImage(const vips::VImage& image, int descriptor, const std::string& suffix,
                          const SaveOptions& options, IoFailure& failure);
// With the failure's one text in `reason` (see IoFailure::reason).
std::error_code saveImage(const vips::VImage& image, int descriptor, const std::string& suffix,
                          const SaveOptions& options, std::string& reason);

// The saver options for an extension (exact, case-sensitive: ".jpg", ".webp", ".png").
vips::VOption* saveOptionsFor(const std::string& extension, const SaveOptions& options);

// The image's colours as the screen shows them: 8-bit sRGB, with its alpha where it has one. A
// vips::VError passes to the caller.
vips::VImage inDisplayColours(const vips::VImage& image);

// sRGB, 8-bit RGBA pixels in memory (inDisplayColours, opaque where it has no alpha);
// OperationFailed on failure.
std::expected<RgbaPixels, std::error_code> toRgbaPixels(const vips::VImage& image);

// Starts libvips once per process (thread-safe); later calls return at once. Checks, once, that
// the engine may judge its JPEG reads beyond libvips' strict read (judgesJpegData).
void ensureVipsStarted();

// Whether libvips' messages reach the text of the work they belong to, each work's own, rather
// than libvips' one text of the process.
bool capturesLibvipsMessages();

// Whether the engine judges a JPEG input's warnings by all of its data (what is lost, what is
// harmless), as the libjpeg loaded and the way libvips reaches it allow; otherwise a JPEG input
// fails on any warning of libvips' strict read. Starts libvips.
bool judgesJpegData();

// Routes the warnings and errors of the "VIPS" GLib log domain into the program's log; its
// messages, info and debug lines are dropped. Called from C: it never
// throws; a line that cannot be written is lost.
void vipsLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer userData) noexcept;

}  // namespace pelmor::image
