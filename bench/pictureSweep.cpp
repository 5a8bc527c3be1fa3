// The engine's reading of whole non-JPEG files over a generated corpus: TIFFs of every layout
// (1 to 4 bands, alpha, 8, 16 and 32 bits and float, strips and tiles, one plane or separate
// ones, each compression), PNGs and lossless WebPs, written by libtiff, tiffcp, libvips,
// ImageMagick and GraphicsMagick from random samples of random sizes. One Job converts every
// file to PNG, and each output is judged against the samples the file was written from: 8 and 16
// bits exactly, 32 bits within a step of 16 bits, float within 1 % of the range (its colour in
// sRGB). A file that fails must say why in plain words.
//
//   pictureSweep [--files N] [--seed S] [--workers W] [--list FILE] [--pipelines]
//
// --list writes each file's outcome and reason, a line each: two engines' lists compare file by
// file.
//
// --pipelines widens the corpus to every layout the engine reads (1 to 32 bits, signed, float
// with and without its nominal scale, CMYK, YCbCr, palettes; libtiff's other compressions;
// palette and low-depth PNGs, GIFs, lossy WebPs, HEIFs and AVIFs; Pillow's float grey; tifffile's
// float16/32/64 stating no scale, with the floating-point predictor, and extra samples of data,
// 2 to 6 bands; libtiff's uncompressed subsampled YCbCr) and runs each file through every pipeline that changes how a picture is carried:
// Convert PNG, JPEG, WebP and TIFF, Resize to half and each, and Watermark, Border, Auto-Levels and
// Rotate each followed by Convert PNG. Each file has a reference, its picture as the format's reader of record shows it
// (libtiff's tiff2rgba, the file's samples where it reads none, libvips' own loader for the other
// formats and for CMYK), saved as a plain PNG and run through the same pipeline: the file's
// output must show the reference's output (cell means of 8 × 8 pixels within 6 levels of 255).

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>
#include <vips/vips8>

#include "bench/flagPairs.hpp"
#include "bench/sweepOptions.hpp"
#include "pelmor/image/actions/borderAction.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/rotateAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/corpus/carriedPicture.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "testing/childProcess.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::image::corpus::TiffLayout;
using pelmor::image::corpus::TiffSamples;

// The defaults make a run without flags: 1200 files of seed 1 over four workers, judged as PNG
// conversions. An empty list path means no list is written.
struct Options {
    std::size_t files = 1200;
    std::uint64_t seed = 1;
    std::size_t workers = 4;
    fs::path list;
    bool pipelines = false;
};

// Splits the arguments in two: --pipelines stands alone, so it is taken out before the rest are
// read as pairs of flag and value. "pictureSweep --pipelines --files 50" leaves "pictureSweep
// --files 50"; left in, the lone flag would shift the pairing of what follows it.
Options parse(int argc, char** argv) {
    Options options;
    std::vector<char*> pairs;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pipelines") == 0) options.pipelines = true;
        else pairs.push_back(argv[i]);
    }
    // The callback returns true for a flag it has stored and false for one it does not know. A new
    // flag needs its branch here and its place in the usage text.
    bench::readFlagPairs(static_cast<int>(pairs.size()), pairs.data(),
                         "pictureSweep [--files N] [--seed S] [--workers W] [--list FILE] [--pipelines]",
                         [&](const std::string& flag, const std::string& value) {
                             if (flag == "--files") options.files = std::stoul(value);
                             else if (flag == "--seed") options.seed = std::stoull(value);
                             else if (flag == "--workers") options.workers = std::stoul(value);
                             else if (flag == "--list") options.list = value;
                             else return false;
                             return true;
                         });
    return options;
}

// One form of file: its format, its writer and the layout of its samples.
struct Form {
    std::string format;  // "tiff", "png", "webp", "gif", "heif" or "avif"
    std::string writer;  // "libtiff", "tiffcp", "libvips", "convert", "gm" or "pillow"
    TiffLayout layout;
    // Of the wider corpus of --pipelines: what the writer is asked for beyond the layout
    // ("ycbcr", "cmyk", "palette", "depth4", "float-scaled", "zstd", "lossy", …).
    std::string variant = {};
    // Compression and writer stay in this name, unlike in kind(), so that a reason for a file not
    // written points at the exact form that its writer refused.
    std::string name() const {
        return fmt::format("{} {} {}{}", format, writer, layout.name(), variant.empty() ? "" : " " + variant);
    }
    // The layout apart from compression and writer: what counts together.
    std::string kind() const {
        // Giving the copy one fixed compression makes the layout's name the same for all
        // compressions before it is cut at its last '-'. An LZW file and a deflate file of the
        // same bits and bands thus fall under one key.
        TiffLayout plain = layout;
        plain.compression = COMPRESSION_NONE;
        const std::string text = plain.name();
        return format + " " + text.substr(0, text.rfind('-')) + (variant.empty() ? "" : " " + variant);
    }
};

// Integer layouts come with 1 to 4 bands, where an even count ends in alpha: 2 is grey and alpha,
// 4 is RGB and alpha. Float gives RGB and RGBA here; float grey joins in widerForms.
std::vector<TiffLayout> bandsOf(int bits, int sampleFormat) {
    std::vector<TiffLayout> list;
    const std::vector<std::pair<int, bool>> bands =
        sampleFormat == SAMPLEFORMAT_IEEEFP ? std::vector<std::pair<int, bool>>{{3, false}, {4, true}}
                                            : std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {3, false}, {4, true}};
    for (const auto& [count, alpha] : bands) {
        list.push_back({.bits = bits, .sampleFormat = sampleFormat, .bands = count, .alpha = alpha});
    }
    return list;
}

// Builds the plain corpus by crossing layouts with the writers that can produce them, 382 forms in
// all: 224 by libtiff, 56 by tiffcp, 96 from the loop over 8 and 16 bits, 4 of ImageMagick's 32
// bits and 2 WebPs. makeCorpus deals files to the forms in this order, so a new form in the middle
// changes which file gets which form for a given seed.
std::vector<Form> allForms() {
    std::vector<Form> forms;
    const std::vector<std::pair<int, int>> depths{
        {8, SAMPLEFORMAT_UINT}, {16, SAMPLEFORMAT_UINT}, {32, SAMPLEFORMAT_UINT}, {32, SAMPLEFORMAT_IEEEFP}};
    for (const auto& [bits, sampleFormat] : depths) {
        for (const TiffLayout& base : bandsOf(bits, sampleFormat)) {
            for (const bool separate : {false, true}) {
                for (const bool tiled : {false, true}) {
                    TiffLayout layout = base;
                    layout.separate = separate;
                    layout.tiled = tiled;
                    for (const int compression :
                         {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
                        layout.compression = compression;
                        forms.push_back({"tiff", "libtiff", layout});
                    }
                    // tiffcp lays out a file in strips anew; its tiles of separate planes hold
                    // wrong samples but at 8 bits, as every reader of them finds.
                    if (sampleFormat == SAMPLEFORMAT_UINT && (separate || tiled) && (bits == 8 || !separate || !tiled)) {
                        // With four band layouts for each integer depth, 8 bits gives three
                        // arrangements and 16 and 32 bits two each, as separate tiles are left out
                        // there. In two compressions that makes 24, 16 and 16 forms.
                        for (const int compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
                            layout.compression = compression;
                            forms.push_back({"tiff", "tiffcp", layout});
                        }
                    }
                }
            }
        }
    }
    for (const int bits : {8, 16}) {
        // The layout is a copy that the blocks below change in turn. Each block must therefore set
        // the fields it depends on, or it inherits what the loop before it left behind.
        for (TiffLayout layout : bandsOf(bits, SAMPLEFORMAT_UINT)) {
            forms.push_back({"png", "libvips", layout});
            for (const bool tiled : {false, true}) {
                for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
                    layout.tiled = tiled;
                    layout.compression = compression;
                    forms.push_back({"tiff", "libvips", layout});
                }
            }
            for (const bool separate : {false, true}) {
                // The loop over tiles ends with tiled true. Without this reset the forms of the
                // magicks would claim tiles, which write() does not ask those two for.
                layout.tiled = false;
                layout.separate = separate;
                layout.compression = COMPRESSION_LZW;
                forms.push_back({"tiff", "gm", layout});
                layout.compression = COMPRESSION_ADOBE_DEFLATE;
                forms.push_back({"tiff", "convert", layout});
            }
            // The loop above leaves planes separate and the compression at deflate. Both are put
            // back so that the PNG's name and kind state neither.
            layout.separate = false;
            layout.compression = COMPRESSION_NONE;
            forms.push_back({"png", "convert", layout});
        }
    }
    // ImageMagick's 32 bits are its 16 times 65537.
    for (TiffLayout layout : bandsOf(32, SAMPLEFORMAT_UINT)) {
        layout.compression = COMPRESSION_LZW;
        forms.push_back({"tiff", "convert", layout});
    }
    for (TiffLayout layout : bandsOf(8, SAMPLEFORMAT_UINT)) {
        // The grey layouts are left out because WebP stores colour as RGB; a grey file would come
        // back with more bands than it was written from.
        if (layout.bands >= 3) {
            forms.push_back({"webp", "libvips", layout});
        }
    }
    return forms;
}

// One file of the corpus and the samples its picture must give.
struct CorpusFile {
    Form form;
    // The path is also the key under which the Job's result is looked up, so it must reach the Job
    // unchanged.
    fs::path path;
    // The bytes are laid out by sourceLayout(form), which differs from form.layout for
    // "float-scaled": there the file holds floats but these samples are 16-bit integers. Code that
    // reads them for such a form must go through sourceLayout.
    TiffSamples samples;
};

// Signed layouts would be taken for unsigned ones of their width. They do not get here: libtiff
// and tifffile write them from the raw bytes, and their references come from tiff2rgba or
// pictureOfSamples.
VipsBandFormat bandFormatOf(const TiffLayout& layout) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) return VIPS_FORMAT_FLOAT;
    return layout.bits == 8 ? VIPS_FORMAT_UCHAR : layout.bits == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UINT;
}

// Wraps the samples as a libvips image with an interpretation that matches their depth and bands.
// new_from_memory only points at the caller's bytes, so the final copy_memory gives the image
// pixels of its own and it may outlive the samples. Three or more bands are labelled as colour, so
// a grey form with several extra samples has to be relabelled by its caller.
vips::VImage imageOf(const TiffLayout& layout, const TiffSamples& samples) {
    const bool colour = layout.bands >= 3;
    const VipsInterpretation interpretation =
        layout.bits == 16 ? (colour ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16)
                          : (colour ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W);
    return vips::VImage::new_from_memory(const_cast<std::uint8_t*>(samples.bytes.data()), samples.bytes.size(),
                                         samples.width, samples.height, layout.bands, bandFormatOf(layout))
        .copy(vips::VImage::option()->set("interpretation", interpretation))
        .copy_memory();
}

// Whatever is not LZW becomes deflate, which is enough because the forms that reach this name one
// of these two. The wider codecs of tiffcp are passed on by their variant instead.
const char* tiffcpCompression(int compression) { return compression == COMPRESSION_LZW ? "lzw" : "zip"; }
// PackBits would silently become "None" here; no form pairs it with ImageMagick or GraphicsMagick.
const char* magickCompression(int compression) {
    return compression == COMPRESSION_LZW ? "LZW" : compression == COMPRESSION_ADOBE_DEFLATE ? "Zip" : "None";
}

// Runs a writer; false, with what it said, where it wrote nothing.
bool run(const std::vector<std::string>& argv, const fs::path& scratch, const fs::path& out, std::string& said) {
    // Writers run on several threads and share one scratch folder. The atomic counter gives each
    // run its own stem, so that no two of them write their output to the same file.
    static std::atomic<unsigned> counter{0};
    const std::string stem = "writer-" + std::to_string(counter++);
    const testsupport::ChildOutcome outcome = testsupport::runToEnd({.argv = argv}, scratch, stem);
    // The overloads that take an error code are used so that a captured file that is not there
    // does not throw and turn a good run into a failure.
    std::error_code ignored;
    fs::remove(scratch / (stem + ".out"), ignored);
    fs::remove(scratch / (stem + ".err"), ignored);
    // Set on success too, so a warning may stand here although the file was written; callers look
    // at it only after a false.
    said = outcome.err;
    // An exit code of 0 is not enough: the file must exist and hold something, or it would go to
    // the Job as an input and its failure would count against the engine.
    return outcome.exitCode == 0 && fs::exists(out) && fs::file_size(out) > 0;
}

// Writes the file of its form; false where the writer refused.
bool write(CorpusFile& file, const fs::path& scratch, std::string& said) {
    const TiffLayout& layout = file.form.layout;
    const std::string& writer = file.form.writer;
    if (writer == "libtiff") {
        // writeTiff gives no message, so a refusal leaves said empty and makeCorpus puts in its
        // own words.
        return pelmor::image::corpus::writeTiff(file.path, layout, file.samples);
    }
    if (writer == "tiffcp") {
        // tiffcp changes the planes of 8-bit samples only: the file it reads has them already.
        TiffLayout plain = layout;
        // Only the tiles and the compression are reset; bits, bands, alpha and planes stay, and
        // tiffcp adds the rest by its flags.
        plain.tiled = false;
        plain.compression = COMPRESSION_NONE;
        const fs::path in = file.path.string() + ".in.tif";
        if (!pelmor::image::corpus::writeTiff(in, plain, file.samples)) return false;
        std::vector<std::string> argv{"tiffcp", "-p", layout.separate ? "separate" : "contig", "-c",
                                      tiffcpCompression(layout.compression)};
        if (layout.tiled) {
            // TIFF wants tile sides in multiples of 16, so this is the smallest tile. With sides
            // of 1 to 160 pixels the corpus gets both padded and full tiles: a width of 40 takes
            // three tiles, the last filled for 8 of its 16 columns.
            argv.insert(argv.end(), {"-t", "-w", "16", "-l", "16"});
        }
        argv.insert(argv.end(), {in.string(), file.path.string()});
        const bool written = run(argv, scratch, file.path, said);
        fs::remove(in);
        return written;
    }
    const vips::VImage image = imageOf(layout, file.samples);
    if (writer == "libvips") {
        if (file.form.format == "png") {
            image.pngsave(file.path.c_str(), vips::VImage::option()->set("bitdepth", layout.bits));
        } else if (file.form.format == "webp") {
            // Lossless is needed because judge() allows 8-bit samples no difference at all.
            image.webpsave(file.path.c_str(), vips::VImage::option()->set("lossless", true));
        } else {
            // A compression other than LZW or deflate is written as none. The libvips forms of
            // allForms name just these three.
            const VipsForeignTiffCompression compression = layout.compression == COMPRESSION_LZW
                                                               ? VIPS_FOREIGN_TIFF_COMPRESSION_LZW
                                                           : layout.compression == COMPRESSION_ADOBE_DEFLATE
                                                               ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE
                                                               : VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
            image.tiffsave(file.path.c_str(), vips::VImage::option()
                                                   ->set("compression", compression)
                                                   ->set("tile", layout.tiled)
                                                   ->set("tile_width", 16)
                                                   ->set("tile_height", 16));
        }
        return true;
    }
    // The magicks read a PNG of the samples, 32 bits from 16.
    const fs::path in = file.path.string() + ".in.png";
    // makeCorpus has already made these samples multiples of 65537, so the division is exact:
    // 65537 × 1234 becomes 1234, and 4294967295 becomes 65535. It runs in double because a float
    // cannot hold every 32-bit integer.
    const vips::VImage source = layout.bits == 32 ? (image.cast(VIPS_FORMAT_DOUBLE) / 65537.0).rint().cast(VIPS_FORMAT_USHORT) : image;
    source.pngsave(in.c_str(), vips::VImage::option()->set("bitdepth", layout.bits == 8 ? 8 : 16));
    std::vector<std::string> argv =
        writer == "gm" ? std::vector<std::string>{"gm", "convert"} : std::vector<std::string>{"/usr/bin/convert"};
    argv.push_back(in.string());
    // The depth is stated because the PNG read here has at most 16 bits; a 32-bit form needs the
    // writer to widen it.
    argv.insert(argv.end(), {"-depth", std::to_string(layout.bits)});
    if (file.form.format == "tiff") {
        argv.insert(argv.end(), {"-compress", magickCompression(layout.compression)});
        if (layout.separate) argv.insert(argv.end(), {"-interlace", "plane"});
        // Unassociated alpha keeps the colour samples as they are. Associated alpha would store
        // them multiplied by the alpha, and the exact comparison would then see other values.
        if (layout.alpha) argv.insert(argv.end(), {"-define", "tiff:alpha=unassociated"});
        // The prefix fixes the output format whatever the file's suffix says.
        argv.push_back("TIFF:" + file.path.string());
    } else {
        argv.push_back("PNG:" + file.path.string());
    }
    const bool written = run(argv, scratch, file.path, said);
    fs::remove(in);
    return written;
}

// --list writes these as numbers: 0 failed, 1 exact, 2 within tolerance, 3 wrong, 4 not written. A
// new order would make lists from before and after it disagree on unchanged outcomes, so new
// values belong at the end.
enum class Outcome { Failed, Exact, WithinTolerance, Wrong, NotWritten };

// Starts as Failed, so a path that returns early without a judgement cannot pass for a good one.
struct Verdict {
    Outcome outcome = Outcome::Failed;
    std::string reason;
    // The largest difference found in the file, in steps of the output's own depth: of 255 for
    // 8-bit files and of 65535 for the others.
    double largest = 0.0;
};

// The sRGB transfer curve, from linear light to the encoded value: 0.5 gives about 0.735. The
// clamp keeps values beyond 0 to 1 on the scale a PNG can hold.
double srgbOf(double linear) {
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return std::clamp(encoded, 0.0, 1.0);
}

// What the PNG must hold for a sample of the file: 8 and 16 bits as they are, 32 bits' range
// onto 16 bits', float colour in sRGB and float alpha (0 to 255) onto 16 bits.
double expectedSample(const TiffLayout& layout, double sample, int band) {
    // Float alpha runs on a scale of its own and is not put through the curve: an alpha of 51 is a
    // fifth of 255 and expects 13107.
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        const bool alphaBand = layout.alpha && band == layout.bands - 1;
        return alphaBand ? sample / 255.0 * 65535.0 : srgbOf(sample) * 65535.0;
    }
    // 4294967295 is 65537 times 65535, so the division takes the full 32-bit range onto the full
    // 16-bit one: 3000000000 expects 45776.
    return layout.bits == 32 ? std::round(sample / 65537.0) : sample;
}

// In steps of the output. Float gets 655.35 of 65535, and 32 bits one step, since reducing them
// may round either way. The zero for 8 and 16 bits means that such a file is either exact or
// wrong.
double toleranceOf(const TiffLayout& layout) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) return 0.01 * 65535.0;
    return layout.bits == 32 ? 1.0 : 0.0;
}

// Compares one output with the samples of its file. The order matters: an error ends the judgement
// first, then size, bands and depth must agree, because the loop over the samples computes its
// offsets from them.
Verdict judge(const CorpusFile& file, const pelmor::image::JobFileResult& result) {
    Verdict verdict;
    if (result.error) {
        verdict.reason = result.reason.empty() ? result.error.message() : result.reason;
        return verdict;
    }
    const TiffLayout& layout = file.form.layout;
    const vips::VImage output = vips::VImage::new_from_file(result.output.c_str()).copy_memory();
    // WebP holds colour only as RGB.
    const int bands = file.form.format == "webp" ? std::max(3, layout.bands) : layout.bands;
    // Files of 32 bits and float are expected as 16-bit PNGs, the deepest that PNG holds.
    const VipsBandFormat depth = layout.bits == 8 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
    // WebP leaves out an alpha that is opaque all over; the random alpha never is.
    if (output.width() != file.samples.width || output.height() != file.samples.height || output.bands() != bands ||
        output.format() != depth) {
        verdict.outcome = Outcome::Wrong;
        verdict.reason = fmt::format("the output's size, bands or depth differ: {} × {}, {} bands of format {}",
                                     output.width(), output.height(), output.bands(), static_cast<int>(output.format()));
        return verdict;
    }
    std::size_t size = 0;
    // libvips allocates this buffer and hands it over, so it must go back through g_free after the
    // loop.
    void* memory = vips_image_write_to_memory(output.get_image(), &size);
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    for (int y = 0; y < file.samples.height; ++y) {
        for (int x = 0; x < file.samples.width; ++x) {
            for (int band = 0; band < layout.bands; ++band) {
                // The offset steps by the output's band count, while samples.at() goes by the
                // file's layout. The two are kept apart because a WebP output may have more bands
                // than the layout.
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(file.samples.width) +
                                        static_cast<std::size_t>(x)) * static_cast<std::size_t>(bands) +
                                       static_cast<std::size_t>(band);
                std::uint16_t sixteen = 0;
                // The bytes are copied into a 16-bit variable, which avoids reading them through a
                // pointer of another type.
                if (depth == VIPS_FORMAT_USHORT) std::memcpy(&sixteen, bytes + at * 2, 2);
                const double got = depth == VIPS_FORMAT_UCHAR ? bytes[at] : sixteen;
                const double expected = expectedSample(layout, file.samples.at(layout, x, y, band), band);
                verdict.largest = std::max(verdict.largest, std::abs(got - expected));
            }
        }
    }
    g_free(memory);
    // The maximum decides for the whole file, so a single sample beyond the tolerance makes it
    // wrong. A largest difference of 1 is within tolerance at 32 bits and wrong at 16.
    verdict.outcome = verdict.largest == 0.0                   ? Outcome::Exact
                      : verdict.largest <= toleranceOf(layout) ? Outcome::WithinTolerance
                                                               : Outcome::Wrong;
    if (verdict.outcome == Outcome::Wrong) verdict.reason = fmt::format("a sample off beyond the tolerance: by {}", verdict.largest);
    return verdict;
}


// A tally of verdicts for one key. Files that were not written count in files but in none of the
// judged outcomes, so the outcomes and unwritten together add up to files.
struct Count {
    std::size_t files = 0, exact = 0, within = 0, wrong = 0, failed = 0, unwritten = 0;
    std::map<std::string, std::size_t> reasons;
    void add(const Verdict& verdict) {
        ++files;
        switch (verdict.outcome) {
        case Outcome::Exact: ++exact; break;
        case Outcome::WithinTolerance: ++within; break;
        // Cuts the reason at its colon, behind which judge() puts the figures of the one file. "a
        // sample off beyond the tolerance: by 3" and the same "by 40" then count as one reason; a
        // new reason from judge() should keep its figures behind a colon.
        case Outcome::Wrong: ++wrong; ++reasons["wrong: " + verdict.reason.substr(0, verdict.reason.find(':'))]; break;
        case Outcome::Failed: ++failed; ++reasons["failed: " + verdict.reason]; break;
        case Outcome::NotWritten: ++unwritten; break;
        }
    }
};

// The reasons are printed on request only, as main shows the same files in several tallies and
// would otherwise repeat them.
void print(const std::string& what, const Count& count, bool reasons) {
    fmt::print("{}: {} files, exact {}, within tolerance {}, wrong {}, failed {}{}\n", what, count.files, count.exact,
               count.within, count.wrong, count.failed,
               count.unwritten > 0 ? fmt::format(", not written {}", count.unwritten) : std::string());
    if (!reasons) return;
    for (const auto& [reason, times] : count.reasons) fmt::print("    {} x {}\n", times, reason);
}


// ---- The wider corpus and the pipelines of --pipelines ----

std::vector<Form> widerForms() {
    // The wider forms follow the 382 plain ones, 83 more for 465 in all. As files are dealt in
    // this order, a run needs --files above 382 to reach any of them and 465 to reach them all.
    std::vector<Form> forms = allForms();
    const auto add = [&](const std::string& format, const std::string& writer, TiffLayout layout,
                         const std::string& variant) { forms.push_back({format, writer, layout, variant}); };
    // Signed integers, as scientific writers keep them.
    for (const int bits : {8, 16, 32}) {
        for (const int bands : {1, 3}) {
            // An empty variant sends these through write() as plain files; it is their sample
            // format that leads writeReference away from taking the samples as they are.
            add("tiff", "libtiff", {.bits = bits, .sampleFormat = SAMPLEFORMAT_INT, .bands = bands}, "");
        }
    }
    // Float grey without a stated scale: 0 to 1, as Pillow's mode F and numeric programs write it.
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
        add("tiff", "libtiff", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1, .compression = compression}, "");
        add("tiff", "pillow", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1, .compression = compression}, "");
    }
    add("tiff", "libtiff", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1, .tiled = true}, "");
    // libvips' own float files: scRGB, and grey 0 to 255, which the rule for grey misreads.
    add("tiff", "libvips", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 4, .alpha = true}, "");
    add("tiff", "libvips", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1}, "grey-255");
    // Float with its scale stated (SMaxSampleValue 1): ImageMagick's, and tiffcp's copies of them
    // with the floating-point predictor.
    for (const int bands : {1, 2, 3, 4}) {
        for (const int compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            add("tiff", "convert",
                {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = bands, .alpha = bands % 2 == 0,
                 .compression = compression},
                "float-scaled");
        }
        for (const int compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            add("tiff", "tiffcp",
                {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = bands, .alpha = bands % 2 == 0,
                 .compression = compression},
                "float-scaled");
        }
    }
    for (const int bits : {8, 16}) {
        for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            add("tiff", "convert", {.bits = bits, .bands = 3, .compression = compression}, "ycbcr");
        }
        add("tiff", "convert", {.bits = bits, .bands = 3, .compression = COMPRESSION_LZW}, "cmyk");
        add("tiff", "convert", {.bits = bits, .bands = 4, .alpha = true, .compression = COMPRESSION_LZW}, "cmyk");
    }
    // writeWider passes what follows "depth" on to -depth, so the variant's spelling is part of
    // the command. The samples themselves keep the layout's depth and ImageMagick reduces them.
    for (const std::string depth : {"depth1", "depth2", "depth4"}) {
        add("tiff", "convert", {.bands = 1, .compression = COMPRESSION_LZW}, depth);
        add("png", "convert", {.bands = 1}, depth);
    }
    for (const int bands : {3, 4}) {
        add("tiff", "convert", {.bands = bands, .alpha = bands == 4, .compression = COMPRESSION_LZW}, "palette");
        add("png", "convert", {.bands = bands, .alpha = bands == 4}, "palette");
        add("gif", "convert", {.bands = bands, .alpha = bands == 4}, "");
        add("webp", "libvips", {.bands = bands, .alpha = bands == 4}, "lossy");
        add("heif", "libvips", {.bands = bands, .alpha = bands == 4}, "lossy");
        add("avif", "libvips", {.bands = bands, .alpha = bands == 4}, "lossy");
    }
    // libtiff's other compressions, as tiffcp writes them.
    for (const std::string codec : {"zstd", "lzma", "jpeg"}) {
        // The variant is the codec's name as tiffcp takes it after -c, so it must be a name that
        // tiffcp knows. The layout's own compression field plays no part in these files.
        add("tiff", "tiffcp", {.bands = 3}, codec);
        add("tiff", "tiffcp", {.bands = 3, .tiled = true}, codec);
    }
    add("tiff", "tiffcp", {.bits = 16, .bands = 4, .alpha = true, .tiled = true}, "zstd");
    add("tiff", "tiffcp", {.bits = 16, .bands = 1}, "lzma");
    // tifffile's (as numeric programs and GDAL lay them out): floats of 16, 32 and 64 bits stating
    // no scale, grey in one deflate strip with the floating-point predictor, float alpha 0 to 1;
    // extra samples that are data (ExtraSamples 0) beside grey and RGB, 2 to 6 bands.
    const TiffLayout floatGrey{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1};
    const TiffLayout floatRgb{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 3};
    add("tiff", "tifffile", floatGrey, "float16");
    add("tiff", "tifffile", floatGrey, "float32");
    // The ending "predictor3" is what writeTifffile looks for to add the tiffcp step; the deflate
    // in the layout serves the file's name.
    add("tiff", "tifffile", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1, .compression = COMPRESSION_ADOBE_DEFLATE}, "float32-predictor3");
    add("tiff", "tifffile", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 2, .alpha = true}, "float32");
    add("tiff", "tifffile", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 4, .alpha = true}, "float32");
    add("tiff", "tifffile", {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 4, .alpha = true, .compression = COMPRESSION_ADOBE_DEFLATE}, "float32-predictor3");
    add("tiff", "tifffile", floatGrey, "float64");
    add("tiff", "tifffile", floatRgb, "float64");
    add("tiff", "tifffile", {.bits = 16, .sampleFormat = SAMPLEFORMAT_INT, .bands = 1}, "signed");
    // The digits are ExtraSamples values, one for each band after the colours, so the band count
    // must equal the colours plus the digits: "extra-rgb-2-0" is 3 + 2 = 5. They are parsed by
    // extrasOf.
    for (const auto& [bands, extras] : std::vector<std::pair<int, std::string>>{
             {2, "extra-grey-0"}, {4, "extra-rgb-0"}, {5, "extra-rgb-0-0"}, {5, "extra-grey-0-0-0-0"},
             {6, "extra-rgb-0-0-0"}, {5, "extra-rgb-2-0"}}) {
        add("tiff", "tifffile", {.bands = bands, .compression = COMPRESSION_ADOBE_DEFLATE}, extras);
    }
    // Uncompressed YCbCr with its colour subsampled, as scanners write it: libtiff's (ImageMagick
    // and GDAL subsample only JPEG-compressed YCbCr).
    for (const std::string factor : {"2x1", "2x2", "4x2"}) {
        // writeWider reads the two factors as single characters at fixed places of "ycbcr-2x1", so
        // each must stay one digit and the prefix six characters long.
        add("tiff", "libtiff", {.bands = 3}, "ycbcr-" + factor);
    }
    return forms;
}

// The layout of the samples a writer is given: the magicks' floats are of a 16-bit PNG.
TiffLayout sourceLayout(const Form& form) {
    TiffLayout layout = form.layout;
    if (form.variant == "float-scaled") {
        layout.bits = 16;
        layout.sampleFormat = SAMPLEFORMAT_UINT;
    }
    return layout;
}

// The file of a form of the wider corpus; false where the writer refused.
// The extra samples of a tifffile form ("extra-rgb-2-0": RGB, then an alpha and a sample of data),
// as ExtraSamples values; its colour samples.
std::vector<int> extrasOf(const std::string& variant, int& colours) {
    // Writes the colour count through the reference whatever it held before. The search starts at
    // 6, past the '-' of "extra-", and so first meets the one after "rgb" or "grey". For
    // "extra-rgb-2-0" it stops at 9 and 11 and gives {2, 0} with 3 colours; each value is one
    // digit.
    colours = variant.starts_with("extra-rgb") ? 3 : 1;
    std::vector<int> extras;
    for (std::size_t at = variant.find('-', 6); at != std::string::npos; at = variant.find('-', at + 1)) {
        extras.push_back(variant[at + 1] - '0');
    }
    return extras;
}

// Hands the samples to a Python script as a raw file, with the layout as arguments, and for the
// predictor forms lets tiffcp rewrite the result. The temporary files take their names from the
// file's own path, so threads do not meet in them.
bool writeTifffile(CorpusFile& file, const fs::path& scratch, std::string& said) {
    const Form& form = file.form;
    const TiffLayout& layout = form.layout;
    const fs::path raw = file.path.string() + ".raw";
    if (std::FILE* out = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(file.samples.bytes.data(), 1, file.samples.bytes.size(), out);
        std::fclose(out);
    }
    const bool floats = layout.sampleFormat == SAMPLEFORMAT_IEEEFP;
    // numpy's names for the type of the raw samples. stored is the type in the TIFF and differs
    // from it for float16 and float64 alone, which are both made from the same 32-bit floats.
    const std::string in = floats ? "f4" : layout.bits == 16 ? (layout.sampleFormat == SAMPLEFORMAT_INT ? "i2" : "u2") : "u1";
    const std::string stored = form.variant == "float16" ? "f2" : form.variant == "float64" ? "f8" : in;
    int colours = layout.bands >= 3 ? 3 : 1;
    std::string extras;
    if (form.variant.starts_with("extra")) {
        for (const int kind : extrasOf(form.variant, colours)) {
            // tifffile takes the kinds as names joined by commas: {2, 0} becomes
            // "unassalpha,unspecified".
            extras += std::string(extras.empty() ? "" : ",") + (kind == 0 ? "unspecified" : kind == 1 ? "assocalpha" : "unassalpha");
        }
    } else if (layout.alpha) {
        extras = "unassalpha";
    }
    // tifffile's floating-point predictor needs a codec package Debian lacks: tiffcp lays its
    // uncompressed file into one deflate strip with it.
    const bool predictor = form.variant.ends_with("predictor3");
    const fs::path written = predictor ? fs::path(file.path.string() + ".plain.tif") : file.path;
    // The arguments must keep the order in which the script unpacks sys.argv, twelve in number;
    // the "0" before the last fills a place that the script ignores. Float alpha comes in as 0 to
    // 255 and is divided to 0 to 1 in double before the cast to the stored type, so the
    // reference's alpha over 255 shows the same picture. The result is checked at written, which
    // for the predictor forms is not yet the file itself.
    if (!run({"/usr/bin/python3", "-c",
                              "import sys\nimport numpy as np\nimport tifffile\n"
                              "raw, out, w, h, bands, din, dout, photometric, extras, deflate, _, alpha = sys.argv[1:]\n"
                              "w, h, bands = int(w), int(h), int(bands)\n"
                              "a = np.fromfile(raw, dtype=din).reshape((h, w, bands) if bands > 1 else (h, w))\n"
                              "if din.startswith('f'):\n"
                              "    a = a.astype('f8')\n"
                              "    if alpha == '1': a[..., -1] /= 255.0\n"
                              "kw = {}\n"
                              "if extras: kw['extrasamples'] = extras.split(',')\n"
                              "if deflate == '1': kw.update(compression='zlib', rowsperstrip=h)\n"
                              "if bands > 1: kw['planarconfig'] = 'contig'\n"
                              "tifffile.imwrite(out, a.astype(dout), photometric=photometric, **kw)\n",
                              raw.string(), written.string(), std::to_string(file.samples.width),
                              std::to_string(file.samples.height), std::to_string(layout.bands), in, stored,
                              colours == 3 ? "rgb" : "minisblack", extras,
                              layout.compression == COMPRESSION_ADOBE_DEFLATE && !predictor ? "1" : "0", "0",
                              floats && layout.alpha ? "1" : "0"},
             scratch, written, said)) {
        fs::remove(raw);
        return false;
    }
    fs::remove(raw);
    if (!predictor) return true;
    // "zip:3" is deflate with the floating-point predictor, and a strip as high as the picture
    // puts all rows into one.
    const bool copied = run({"tiffcp", "-c", "zip:3", "-r", std::to_string(file.samples.height), written.string(),
                             file.path.string()},
                            scratch, file.path, said);
    fs::remove(written);
    return copied;
}

// Sorts out the forms that need more than their layout and leaves the rest to write(). The
// branches for tifffile, subsampled YCbCr and Pillow come first, then tiffcp and libvips with a
// variant; what remains for the last part is ImageMagick with a variant or a GIF. A form with a
// new variant needs a branch here, or it is written as if it had none.
bool writeWider(CorpusFile& file, const fs::path& scratch, std::string& said) {
    const Form& form = file.form;
    const TiffLayout source = sourceLayout(form);
    if (form.writer == "tifffile") {
        return writeTifffile(file, scratch, said);
    }
    if (form.writer == "libtiff" && form.variant.starts_with("ycbcr-")) {
        return pelmor::image::corpus::writeSubsampledYcbcr(file.path, file.samples, form.variant[6] - '0',
                                                           form.variant[8] - '0');
    }
    if (form.writer == "pillow") {
        const fs::path raw = file.path.string() + ".f32";
        if (std::FILE* out = std::fopen(raw.c_str(), "wb")) {
            std::fwrite(file.samples.bytes.data(), 1, file.samples.bytes.size(), out);
            std::fclose(out);
        }
        const bool written = run({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\n"
                                  "im = Image.frombytes('F', (int(sys.argv[2]), int(sys.argv[3])), open(sys.argv[1], 'rb').read())\n"
                                  "im.save(sys.argv[4], compression=sys.argv[5])\n",
                                  raw.string(), std::to_string(file.samples.width), std::to_string(file.samples.height),
                                  file.path.string(), form.layout.compression == COMPRESSION_LZW ? "tiff_lzw" : "raw"},
                                 scratch, file.path, said);
        fs::remove(raw);
        return written;
    }
    if (form.writer == "tiffcp" && !form.variant.empty()) {
        const fs::path in = file.path.string() + ".in.tif";
        std::vector<std::string> argv{"tiffcp", "-c"};
        if (form.variant == "float-scaled") {
            // ImageMagick makes the float file first, through this same function, and tiffcp then
            // copies it with the predictor. The copy's path ends in ".in.tif", so the PNG that the
            // inner call makes beside it gets a name of its own.
            CorpusFile plain = file;
            plain.form.writer = "convert";
            plain.form.layout.compression = COMPRESSION_ADOBE_DEFLATE;
            plain.path = in;
            if (!writeWider(plain, scratch, said)) return false;
            // The 3 after the colon selects the floating-point predictor, as in "lzw:3".
            argv.push_back(std::string(tiffcpCompression(form.layout.compression)) + ":3");
        } else {
            TiffLayout plain = form.layout;
            plain.tiled = false;
            plain.compression = COMPRESSION_NONE;
            if (!pelmor::image::corpus::writeTiff(in, plain, file.samples)) return false;
            argv.push_back(form.variant);
        }
        if (form.layout.tiled) argv.insert(argv.end(), {"-t", "-w", "16", "-l", "16"});
        else if (form.variant == "jpeg") argv.insert(argv.end(), {"-r", "16"});
        argv.insert(argv.end(), {in.string(), file.path.string()});
        const bool written = run(argv, scratch, file.path, said);
        fs::remove(in);
        return written;
    }
    // The file holds the samples times 255 while the reference is made from the samples
    // themselves, 0 to 1. The two agree only for a reader that takes this file as 0 to 255.
    if (form.writer == "libvips" && form.variant == "grey-255") {
        (imageOf(source, file.samples) * 255.0).cast(VIPS_FORMAT_FLOAT).tiffsave(file.path.c_str());
        return true;
    }
    if (form.writer == "libvips" && form.variant == "lossy") {
        const vips::VImage image = imageOf(source, file.samples);
        if (form.format == "webp") {
            image.webpsave(file.path.c_str(), vips::VImage::option()->set("Q", 75));
        } else {
            // One saver writes both formats, and the compression option tells HEVC from AV1.
            // Effort 0 is the encoder's fastest setting.
            image.heifsave(file.path.c_str(), vips::VImage::option()
                                                  ->set("Q", 75)
                                                  ->set("effort", 0)
                                                  ->set("compression", form.format == "avif"
                                                                           ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1
                                                                           : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
        }
        return true;
    }
    // Everything that a layout describes in full goes to write(). A GIF of ImageMagick stays here
    // without a variant because write() gives that writer TIFF or PNG only.
    if (form.writer != "convert" || (form.variant.empty() && form.format != "gif")) {
        return write(file, scratch, said);
    }
    const fs::path in = file.path.string() + ".in.png";
    // The depth is that of the source: 16 for "float-scaled", whose own layout says 32.
    // ImageMagick's 32-bit integer forms have no variant and were passed on to write() above.
    imageOf(source, file.samples).pngsave(in.c_str(), vips::VImage::option()->set("bitdepth", source.bits == 8 ? 8 : 16));
    std::vector<std::string> argv{"/usr/bin/convert", in.string()};
    if (form.variant == "float-scaled") {
        // Without the quantum format, a depth of 32 would give integers.
        argv.insert(argv.end(), {"-depth", "32", "-define", "quantum:format=floating-point"});
    } else if (form.variant == "ycbcr") {
        argv.insert(argv.end(), {"-colorspace", "YCbCr"});

    } else if (form.variant == "cmyk") {
        argv.insert(argv.end(), {"-colorspace", "CMYK"});
    } else if (form.variant.starts_with("depth")) {
        argv.insert(argv.end(), {"-colorspace", "Gray", "-depth", form.variant.substr(5)});
    } else if (form.variant == "palette" && form.format == "tiff") {
        // The plain Palette type drops transparency, so layouts with alpha ask for PaletteAlpha.
        argv.insert(argv.end(), {"-type", form.layout.alpha ? "PaletteAlpha" : "Palette"});
    }
    if (form.format == "tiff") {
        argv.insert(argv.end(), {"-compress", magickCompression(form.layout.compression)});
        if (form.layout.alpha) argv.insert(argv.end(), {"-define", "tiff:alpha=unassociated"});
        argv.push_back("TIFF:" + file.path.string());
    } else if (form.format == "gif") {
        argv.push_back("GIF:" + file.path.string());
    } else {
        // "PNG8:" makes ImageMagick write an 8-bit palette file; "PNG:" leaves the colour type to
        // it and serves the low-depth grey forms.
        argv.push_back((form.variant == "palette" ? "PNG8:" : "PNG:") + file.path.string());
    }
    const bool written = run(argv, scratch, file.path, said);
    fs::remove(in);
    return written;
}

// The samples' picture as the file's reader of record shows it, for floats and 32 bits, which
// libtiff's RGBA reader does not read: integers over their range, float grey and a stated scale
// from 0 to 1, float colour linear light, libvips' unscaled float alpha 0 to 255.
vips::VImage pictureOfSamples(const Form& form, const TiffSamples& samples) {
    const TiffLayout layout = sourceLayout(form);
    const bool scaled = form.variant == "float-scaled";
    const bool floats = layout.sampleFormat == SAMPLEFORMAT_IEEEFP;
    std::vector<std::uint16_t> pixels;
    // The byte count is an upper bound on the number of samples, since a sample takes at least one
    // byte.
    pixels.reserve(samples.bytes.size());
    // Colour bands without the alpha. Fewer than 3 means grey, which is taken straight from 0 to
    // 1, while colour goes through the sRGB curve.
    const int colours = layout.bands - (layout.alpha ? 1 : 0);
    for (int y = 0; y < samples.height; ++y) {
        for (int x = 0; x < samples.width; ++x) {
            for (int band = 0; band < layout.bands; ++band) {
                const double sample = samples.at(layout, x, y, band);
                const bool alphaBand = layout.alpha && band == layout.bands - 1;
                double unit = 0.0;
                if (scaled) {
                    // A 16-bit 32768 is half the range. As grey or alpha it stays 32768 in the
                    // reference, while as linear colour it comes out near 48192.
                    unit = alphaBand || colours < 3 ? sample / 65535.0 : srgbOf(sample / 65535.0);
                } else if (floats) {
                    unit = alphaBand ? sample / 255.0 : colours < 3 ? sample : srgbOf(sample);
                } else {
                    // Signed samples on the scale of unsigned ones of their width, as libtiff's
                    // RGBA reader and ImageMagick show them.
                    const double top = layout.bits == 8 ? 255.0 : layout.bits == 16 ? 65535.0 : 4294967295.0;
                    // The divisor is the unsigned range for signed samples too, so the largest
                    // signed 32-bit value, 2147483647, comes out as 32767, about mid grey.
                    unit = sample / top;
                }
                // The clamp comes before the rounding so that the result fits 16 bits: a float of
                // 1.2 becomes 65535 instead of wrapping round.
                pixels.push_back(static_cast<std::uint16_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 65535.0)));
            }
        }
    }
    // The image only points at the local vector, so copy_memory has to run before the function
    // returns.
    return vips::VImage::new_from_memory(pixels.data(), pixels.size() * 2, samples.width, samples.height,
                                         layout.bands, VIPS_FORMAT_USHORT)
        .copy(vips::VImage::option()->set("interpretation",
                                          colours >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16))
        .copy_memory();
}

// The reference picture of a file, saved as a PNG; false, with why, where its reader reads none.
bool writeReference(const CorpusFile& file, const fs::path& reference, const fs::path& scratch, std::string& said) {
    // The branches go from the most particular to the general and their order counts. CMYK, alpha
    // palettes and extra samples are taken out by variant first, then floats and 32 bits of any
    // variant; after that an empty variant means plain 8 or 16-bit samples. What is left, such as
    // signed samples, YCbCr, low depths and tiffcp's codecs, goes through tiff2rgba.
    const Form& form = file.form;
    const TiffLayout& layout = form.layout;
    try {
        vips::VImage picture;
        if (form.format != "tiff" || form.variant == "cmyk" || (form.variant == "palette" && layout.alpha)) {
            // The format's own library, through libvips' loader of it; CMYK by libvips' built-in
            // profile; a palette's alpha, which libtiff's RGBA reader and ImageMagick leave out.
            picture = vips::VImage::new_from_file(file.path.c_str());
            if (form.variant == "cmyk") {
                // 16-bit ink into 16-bit colour; the alpha as it is, which libvips' conversion of
                // 16-bit ink would take for 8-bit.
                const bool sixteen = picture.format() == VIPS_FORMAT_USHORT;
                // The first four bands are the inks; a fifth, if there is one, is the alpha and is
                // joined again after the conversion.
                const vips::VImage ink = picture.extract_band(0, vips::VImage::option()->set("n", 4));
                vips::VImage colour = ink.colourspace(sixteen ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
                if (picture.bands() == 5) colour = colour.bandjoin(picture[4].cast(colour.format()));
                picture = colour;
            }
        } else if (form.variant.starts_with("extra")) {
            // Its colour and its alpha: the samples of data are no part of the picture.
            int colours = 1;
            const std::vector<int> extras = extrasOf(form.variant, colours);
            const vips::VImage all = imageOf(layout, file.samples);
            picture = all.extract_band(0, vips::VImage::option()->set("n", colours));
            for (std::size_t extra = 0; extra < extras.size(); ++extra) {
                if (extras[extra] == EXTRASAMPLE_UNASSALPHA) {
                    // Extra samples follow the colours, so the first sits at band index colours.
                    // In "extra-rgb-2-0" band 3 is joined as alpha and band 4 is left out, which
                    // gives RGBA.
                    picture = picture.bandjoin(all[colours + static_cast<int>(extra)]);
                }
            }
            // imageOf labels any image of three or more bands as colour. A grey form with four
            // extra samples has five, so its one remaining band must be marked as grey again.
            picture = picture.copy(vips::VImage::option()->set(
                "interpretation", colours == 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
        } else if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP || layout.bits == 32) {
            picture = pictureOfSamples(form, file.samples);
        } else if (form.variant.empty() && layout.sampleFormat == SAMPLEFORMAT_UINT) {
            // The samples the file was written from are the picture libtiff reads.
            picture = imageOf(layout, file.samples);
        } else {
            const fs::path rgba = reference.string() + ".rgba.tif";
            std::vector<std::string> argv{"tiff2rgba"};
            // -n leaves the alpha band out, so that a file without alpha does not get a reference
            // with one.
            if (!layout.alpha) argv.push_back("-n");
            argv.insert(argv.end(), {file.path.string(), rgba.string()});
            if (!run(argv, scratch, rgba, said)) return false;
            // libvips reads lazily. The pixels must be in memory before the next line removes the
            // file they come from.
            picture = vips::VImage::new_from_file(rgba.c_str()).copy_memory();
            fs::remove(rgba);
        }
        // Keeps the depth of the picture; saving a 16-bit one at 8 bits would round the reference
        // before it has been through the pipeline.
        picture.pngsave(reference.c_str(), vips::VImage::option()->set(
                                                "bitdepth", picture.format() == VIPS_FORMAT_UCHAR ? 8 : 16));
        return true;
    } catch (const vips::VError& error) {
        said = error.what();
        return false;
    }
}

// Fills in the default of each parameter that the action describes, then lets the overrides
// replace them. A name that the action does not describe is added all the same, and it is for
// create() to judge it.
pelmor::image::ParamMap defaultsOf(const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& overrides) {
    pelmor::image::ParamMap params;
    for (const pelmor::image::ParamMeta& param : meta.params) params[param.name] = param.defaultValue;
    for (const auto& [name, value] : overrides) params[name] = value;
    return params;
}

template <class A>
std::unique_ptr<pelmor::image::Action> actionOf(const pelmor::image::ParamMap& overrides = {}) {
    // A refused parameter throws with the action's name, so a pipeline cannot run without one of
    // its steps and be reported under the same name.
    auto made = A::create(defaultsOf(A::actionMeta(), overrides));
    if (!made) throw std::runtime_error(A::actionMeta().name + " is refused: " + made.error().message());
    return std::move(*made);
}

// Holds a function that makes the actions instead of the actions themselves: they are unique
// pointers that a Job takes over, and a std::function must be copyable. The name also serves as
// the folder of the outputs and as the first column of the list.
struct Pipeline {
    std::string name;
    std::function<std::vector<std::unique_ptr<pelmor::image::Action>>()> actions;
};

// Twelve pipelines: a convert and a resize for each of four formats, and four more that end in
// PNG. The lambdas capture by value because they are called after this function has returned.
std::vector<Pipeline> pipelines(const fs::path& watermarkText) {
    using namespace pelmor::image;
    std::vector<Pipeline> list;
    for (const std::string format : {"PNG", "JPEG", "WEBP", "TIFF"}) {
        const std::string name = fmt::format("{}", format == "WEBP" ? "webp" : format == "JPEG" ? "jpeg" : format == "PNG" ? "png" : "tiff");
        list.push_back({"convert-" + name, [format] {
                            std::vector<std::unique_ptr<Action>> actions;
                            actions.push_back(actionOf<ConvertAction>({{"format", format}}));
                            return actions;
                        }});
        list.push_back({"resize-" + name, [format] {
                            std::vector<std::unique_ptr<Action>> actions;
                            // Half of each side, so a picture 160 wide comes out 80 wide. The
                            // resize stands before the conversion, which only settles the format
                            // of the result.
                            actions.push_back(actionOf<ResizeAction>(
                                {{"width", 50.0}, {"height", 50.0}, {"dimensionsUnit", std::string("Percent")}}));
                            actions.push_back(actionOf<ConvertAction>({{"format", format}}));
                            return actions;
                        }});
    }
    // Each saved as a PNG, the reference's format: a lossy input is compressed once only.
    const auto alone = [](std::function<std::unique_ptr<Action>()> make) {
        return [make] {
            std::vector<std::unique_ptr<Action>> actions;
            actions.push_back(make());
            actions.push_back(actionOf<ConvertAction>({{"format", std::string("PNG")}}));
            return actions;
        };
    };
    list.push_back({"watermark", alone([watermarkText] {
                        return actionOf<WatermarkAction>({{"textFile", watermarkText.string()}, {"fontSize", 12.0}});
                    })});
    list.push_back({"border", alone([] { return actionOf<BorderAction>({{"left", 4}, {"top", 4}, {"right", 4}, {"bottom", 4}}); })});
    list.push_back({"auto-levels", alone([] { return actionOf<AutoLevelsAction>(); })});
    list.push_back({"rotate", alone([] { return actionOf<RotateAction>({{"degrees", 90.0}}); })});
    return list;
}

// The order is fixed in three places: the values index counts in sweepPipelines, its totals read 0
// to 2 by number, and --list writes them. A new value also needs a larger counts array.
enum class Carried { Right, Another, Failed, NoReference };

struct PipelineVerdict {
    Carried carried = Carried::Failed;
    std::string reason;
};

// The reference is looked at first. If its own run failed there is nothing to compare with, and
// the file is not counted as judged, even where it failed as well.
PipelineVerdict judgeCarried(const pelmor::image::JobFileResult* result, const pelmor::image::JobFileResult* reference) {
    if (reference == nullptr || reference->error) return {Carried::NoReference, "the reference failed"};
    if (result == nullptr) return {Carried::Failed, "the Job gave no result"};
    if (result->error) {
        return {Carried::Failed, fmt::format("{}: {}", result->error.message(),
                                             result->reason.empty() ? std::string("(no reason)") : result->reason)};
    }
    const std::string difference = pelmor::image::corpus::pictureDifference(result->output, reference->output);
    // Recognised by the exact text that pictureDifference returns. If that wording changes, an
    // unreadable reference is counted as another picture.
    if (difference == "the reference's output does not read") return {Carried::NoReference, difference};
    if (!difference.empty()) return {Carried::Another, difference};
    return {Carried::Right, {}};
}


// Both vectors are indexed by file number and have the same length. An empty string in unwritten
// means that the file is there.
struct Corpus {
    std::vector<CorpusFile> files;
    std::vector<std::string> unwritten;  // why, for each file its writer did not write
};

// Each file from a seed of its own: the same corpus whatever the threads' order.
Corpus makeCorpus(const std::vector<Form>& forms, const Options& options, const fs::path& in, const fs::path& scratch) {
    const auto start = std::chrono::steady_clock::now();
    Corpus corpus;
    std::vector<CorpusFile>& files = corpus.files;
    std::vector<std::string>& unwritten = corpus.unwritten;
    // Sized before the threads start, so that each one writes to its own element and nothing moves
    // under the others; no lock is needed.
    files.resize(options.files);
    unwritten.resize(options.files);
    pelmor::image::corpus::parallelFor(options.files, [&](std::size_t i) {
        // The multiplier keeps runs apart: file 5 of seed 1 draws from 1000008 and file 5 of seed
        // 2 from 2000011. Below 1000003 files, neighbouring seeds share no generator.
        std::mt19937_64 random(options.seed * 1000003u + i);
        CorpusFile& file = files[i];
        // Forms are dealt in turn. The default 1200 files go three times round the 382 plain forms
        // and reach 54 of them a fourth time; of the 465 wider forms, 270 get three files and the
        // others two.
        file.form = forms[i % forms.size()];
        std::uniform_int_distribution<int> side(1, 160);
        const std::string suffix = file.form.format == "tiff" ? ".tif" : "." + file.form.format;
        // The leading number makes the names unique, even for two files of one form.
        file.path = in / fmt::format("{:05}-{}-{}{}{}", i, file.form.writer, file.form.layout.name(),
                                     file.form.variant.empty() ? "" : "-" + file.form.variant, suffix);
        file.samples = pelmor::image::corpus::randomSamples(sourceLayout(file.form), side(random), side(random), random);
        if (file.form.writer == "convert" && file.form.layout.bits == 32 && file.form.layout.sampleFormat == SAMPLEFORMAT_UINT) {
            // Of 16-bit samples, as its 32 bits are.
            for (std::size_t at = 0; at < file.samples.bytes.size(); at += 4) {
                std::uint32_t value = 0;
                std::memcpy(&value, file.samples.bytes.data() + at, 4);
                // Rounds to the nearest multiple of 65537 and stores it back into the samples, so
                // that judge() expects what the file can hold: 3000000000 becomes 45776 × 65537 =
                // 3000021712. The top value is such a multiple itself, so the product does not
                // overflow.
                value = static_cast<std::uint32_t>(std::lround(value / 65537.0)) * 65537u;
                std::memcpy(file.samples.bytes.data() + at, &value, 4);
            }
        }
        std::string said;
        try {
            const bool written = options.pipelines ? writeWider(file, scratch, said) : write(file, scratch, said);
            if (!written) unwritten[i] = said.empty() ? "the writer wrote nothing" : said;
        } catch (const vips::VError& error) {
            unwritten[i] = error.what();
        }
    });
    fmt::print("{} files of {} forms made in {:.1f} s (seed {}), {} not written\n", files.size(), forms.size(),
               bench::secondsSince(start), options.seed,
               std::count_if(unwritten.begin(), unwritten.end(), [](const std::string& why) { return !why.empty(); }));
    return corpus;
}

// Makes a reference for each written file, then runs files and references together through one Job
// for each pipeline and compares them in pairs. Vectors indexed by file number tie the stages
// together: a file without a reference keeps an empty path and is reported as such instead of
// judged. The outputs of a pipeline are removed before the next begins.
int sweepPipelines(const Options& options, const fs::path& in, const fs::path& out, const fs::path& scratch,
                   const Corpus& corpus) {
    const std::vector<CorpusFile>& files = corpus.files;
    std::map<std::string, std::size_t> notWritten;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!corpus.unwritten[i].empty()) {
            // Only the first line of the writer's message is kept, so the same refusal with
            // different details below it counts once.
            ++notWritten[files[i].form.name() + ": " + corpus.unwritten[i].substr(0, corpus.unwritten[i].find('\n'))];
        }
    }
    for (const auto& [why, times] : notWritten) fmt::print("    not written {} x {}\n", times, why);
    const fs::path refs = in.parent_path() / "refs";
    fs::create_directories(refs);
    const auto start = std::chrono::steady_clock::now();
    std::vector<fs::path> references(files.size());
    std::vector<std::string> unreferenced(files.size());
    pelmor::image::corpus::parallelFor(files.size(), [&](std::size_t i) {
        if (!corpus.unwritten[i].empty()) return;
        // "-ref" keeps the reference's name apart from its file's, as both go through the same Job
        // into one output folder.
        const fs::path reference = refs / (files[i].path.stem().string() + "-ref.png");
        std::string said;
        if (writeReference(files[i], reference, scratch, said)) references[i] = reference;
        else unreferenced[i] = said.empty() ? "no reference" : said.substr(0, said.find('\n'));
    });
    std::vector<fs::path> inputs;
    // A reference goes in right behind its file. Files without one are run as well, but have no
    // part in the verdicts.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (corpus.unwritten[i].empty()) inputs.push_back(files[i].path);
        if (!references[i].empty()) inputs.push_back(references[i]);
    }
    fmt::print("references made in {:.1f} s, {} without one\n", bench::secondsSince(start),
               std::count_if(unreferenced.begin(), unreferenced.end(), [](const std::string& s) { return !s.empty(); }));
    const fs::path text = scratch / "watermark.txt";
    if (std::FILE* file = std::fopen(text.c_str(), "w")) {
        std::fputs("Pelmor", file);
        std::fclose(file);
    }
    // A null list stands both for one that was not asked for and for one that could not be opened;
    // the sweep runs on either way.
    std::FILE* list = options.list.empty() ? nullptr : std::fopen(options.list.c_str(), "w");
    std::size_t allFailed = 0, allAnother = 0, allRight = 0, allJudged = 0;
    // Keyed by file name, so their sizes give the number of different files with trouble, however
    // many pipelines show it.
    std::map<std::string, std::size_t> wrongFiles, failedFiles;
    for (const Pipeline& pipeline : pipelines(text)) {
        const auto running = std::chrono::steady_clock::now();
        const fs::path outputs = out / pipeline.name;
        fs::create_directories(outputs);
        const auto results = pelmor::image::corpus::runJob(inputs, pipeline.actions(), outputs, options.workers);
        std::vector<PipelineVerdict> verdicts(files.size());
        pelmor::image::corpus::parallelFor(files.size(), [&](std::size_t i) {
            if (!corpus.unwritten[i].empty()) {
                verdicts[i] = {Carried::NoReference, "not written"};
                return;
            }
            if (references[i].empty()) {
                verdicts[i] = {Carried::NoReference, unreferenced[i]};
                return;
            }
            // The results are keyed by input path. A missing entry is passed as null, which
            // judgeCarried counts as a failure of the file or as a lack of reference.
            const auto result = results.find(files[i].path.string());
            const auto reference = results.find(references[i].string());
            verdicts[i] = judgeCarried(result == results.end() ? nullptr : &result->second,
                                       reference == results.end() ? nullptr : &reference->second);
        });
        std::array<std::size_t, 4> counts{};
        std::map<std::string, std::size_t> reasons;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const PipelineVerdict& verdict = verdicts[i];
            ++counts[static_cast<std::size_t>(verdict.carried)];
            if (verdict.carried == Carried::Another) {
                // A reason that begins with "off by" is replaced by fixed words, so that files of
                // one kind count together whatever the size of their difference. The list below
                // keeps the full reason.
                ++reasons[fmt::format("another picture: {}: {}", files[i].form.kind(),
                                      verdict.reason.starts_with("off by") ? std::string("off beyond 6 levels") : verdict.reason)];
                ++wrongFiles[files[i].path.filename().string()];
            } else if (verdict.carried == Carried::Failed) {
                ++reasons[fmt::format("failed: {}: {}", files[i].form.kind(), verdict.reason)];
                ++failedFiles[files[i].path.filename().string()];
            }
            if (list != nullptr) {
                fmt::print(list, "{}\t{}\t{}\t{}\n", pipeline.name, files[i].path.filename().string(),
                           static_cast<int>(verdict.carried), verdict.reason);
            }
        }
        allRight += counts[0];
        allAnother += counts[1];
        allFailed += counts[2];
        // counts[3], the files without a reference, stays out of the judged total.
        allJudged += counts[0] + counts[1] + counts[2];
        fmt::print("pipeline {}: {} files judged, right {}, another picture {}, failed {}, no reference {} ({:.1f} s)\n",
                   pipeline.name, counts[0] + counts[1] + counts[2], counts[0], counts[1], counts[2], counts[3],
                   bench::secondsSince(running));
        for (const auto& [reason, times] : reasons) fmt::print("    {} x {}\n", times, reason);
        std::error_code ignored;
        // Clearing the folder here bounds the disk space to the outputs of one pipeline. A failure
        // to remove it is ignored, as the next pipeline writes to another folder.
        fs::remove_all(outputs, ignored);
    }
    if (list != nullptr) std::fclose(list);
    fmt::print("all pipelines: {} runs judged, right {}, another picture {}, failed {}\n", allJudged, allRight,
               allAnother, allFailed);
    // A file may appear in both figures, when one pipeline shows another picture of it and another
    // pipeline fails on it.
    fmt::print("whole files: {} with another picture in some pipeline, {} failed in some pipeline\n",
               wrongFiles.size(), failedFiles.size());
    // The exit code is 0 whatever the counts say; the verdict is in the printed lines and the
    // list.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Must come before makeCorpus, whose writers use libvips from several threads.
    pelmor::image::ensureVipsStarted();
    const std::vector<Form> forms = options.pipelines ? widerForms() : allForms();
    const testsupport::TempDir folder("pelmor-picture-sweep");
    const fs::path in = folder.path() / "in";
    const fs::path out = folder.path() / "out";
    const fs::path scratch = folder.path() / "scratch";
    for (const fs::path& path : {in, out, scratch}) fs::create_directories(path);

    const Corpus corpus = makeCorpus(forms, options, in, scratch);
    const std::vector<CorpusFile>& files = corpus.files;
    const std::vector<std::string>& unwritten = corpus.unwritten;
    if (options.pipelines) {
        return sweepPipelines(options, in, out, scratch, corpus);
    }
    std::vector<fs::path> inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Files that were not written are kept from the Job, so that a writer's refusal does not
        // show up as a failure of the engine.
        if (unwritten[i].empty()) inputs.push_back(files[i].path);
    }

    const auto converting = std::chrono::steady_clock::now();
    const auto results = pelmor::image::corpus::convertToPng(inputs, out, options.workers);
    fmt::print("converted in {:.1f} s\n", bench::secondsSince(converting));

    // One verdict for each file by its number, filled in parallel without a lock; the tallies
    // below then run on one thread, since Count is not protected.
    std::vector<Verdict> verdicts(files.size());
    pelmor::image::corpus::parallelFor(files.size(), [&](std::size_t i) {
        if (!unwritten[i].empty()) {
            verdicts[i] = {Outcome::NotWritten, unwritten[i].substr(0, unwritten[i].find('\n'))};
            return;
        }
        const auto found = results.find(files[i].path.string());
        // A file that the Job gave no result for counts as failed, so an input that is dropped on
        // the way still shows in the totals.
        verdicts[i] = found == results.end() ? Verdict{Outcome::Failed, "the Job gave no result"}
                                             : judge(files[i], found->second);
    });

    std::map<std::string, Count> byKind;
    std::map<std::string, Count> byWriter;
    std::map<std::string, Count> byFormat;
    Count total;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each verdict goes into four tallies, so the layouts, the writers and the formats each
        // add up to the total on their own.
        byKind[files[i].form.kind()].add(verdicts[i]);
        byWriter[files[i].form.format + " " + files[i].form.writer].add(verdicts[i]);
        byFormat[files[i].form.format].add(verdicts[i]);
        total.add(verdicts[i]);
    }
    for (const auto& [kind, count] : byKind) print("layout " + kind, count, true);
    for (const auto& [writer, count] : byWriter) print("writer " + writer, count, false);
    for (const auto& [format, count] : byFormat) print("format " + format, count, false);
    print("total", total, true);
    if (!options.list.empty()) {
        if (std::FILE* list = std::fopen(options.list.c_str(), "w")) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                // Written in the order of the file numbers, without times. Two runs with the same
                // seed and the same number of files therefore give lists that line up line by
                // line.
                fmt::print(list, "{}\t{}\t{}\n", files[i].path.filename().string(), static_cast<int>(verdicts[i].outcome),
                           verdicts[i].reason);
            }
            std::fclose(list);
        }
    }
    return 0;
}
