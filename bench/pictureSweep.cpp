// The engine's reading of whole non-JPEG files over a generated corpus: TIFFs of every layout
// (1 to 4 bands, alpha, 8, 16 and 32 bits and float, strips and tiles, one plane or separate
// ones, each compression), PNGs and lossless WebPs, written by libtiff, tiffcp, libvips,
// ImageMagick and GraphicsMagick from random samples of random sizes. One Job converts every
// file to PNG, and each output is judged against the samples the file was written from: 8 and 16
// bits exactly, 32 bits within a step of 16 bits, float within 1 % of the range (its colour in
// sRGB). A file that fails must say why in plain words.
//
//   pictureSweep [--files N] [--seed S] [--workers W] [--list FILE]
//
// --list writes each file's outcome and reason, a line each: two engines' lists compare file by
// file.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>
#include <vips/vips8>

#include "bench/flagPairs.hpp"
#include "bench/sweepOptions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "testing/childProcess.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelmor::image::corpus::TiffLayout;
using pelmor::image::corpus::TiffSamples;

struct Options {
    std::size_t files = 1200;
    std::uint64_t seed = 1;
    std::size_t workers = 4;
    fs::path list;
};

Options parse(int argc, char** argv) {
    Options options;
    bench::readFlagPairs(argc, argv, "pictureSweep [--files N] [--seed S] [--workers W] [--list FILE]",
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
    std::string format;  // "tiff", "png" or "webp"
    std::string writer;  // "libtiff", "tiffcp", "libvips", "convert" or "gm"
    TiffLayout layout;
    std::string name() const { return fmt::format("{} {} {}", format, writer, layout.name()); }
    // The layout apart from compression and writer: what counts together.
    std::string kind() const {
        TiffLayout plain = layout;
        plain.compression = COMPRESSION_NONE;
        const std::string text = plain.name();
        return format + " " + text.substr(0, text.rfind('-'));
    }
};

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
                layout.tiled = false;
                layout.separate = separate;
                layout.compression = COMPRESSION_LZW;
                forms.push_back({"tiff", "gm", layout});
                layout.compression = COMPRESSION_ADOBE_DEFLATE;
                forms.push_back({"tiff", "convert", layout});
            }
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
        if (layout.bands >= 3) {
            forms.push_back({"webp", "libvips", layout});
        }
    }
    return forms;
}

// One file of the corpus and the samples its picture must give.
struct CorpusFile {
    Form form;
    fs::path path;
    TiffSamples samples;
};

VipsBandFormat bandFormatOf(const TiffLayout& layout) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) return VIPS_FORMAT_FLOAT;
    return layout.bits == 8 ? VIPS_FORMAT_UCHAR : layout.bits == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UINT;
}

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

const char* tiffcpCompression(int compression) { return compression == COMPRESSION_LZW ? "lzw" : "zip"; }
const char* magickCompression(int compression) {
    return compression == COMPRESSION_LZW ? "LZW" : compression == COMPRESSION_ADOBE_DEFLATE ? "Zip" : "None";
}

// Runs a writer; false, with what it said, where it wrote nothing.
bool run(const std::vector<std::string>& argv, const fs::path& scratch, const fs::path& out, std::string& said) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = "writer-" + std::to_string(counter++);
    const testsupport::ChildOutcome outcome = testsupport::runToEnd({.argv = argv}, scratch, stem);
    std::error_code ignored;
    fs::remove(scratch / (stem + ".out"), ignored);
    fs::remove(scratch / (stem + ".err"), ignored);
    said = outcome.err;
    return outcome.exitCode == 0 && fs::exists(out) && fs::file_size(out) > 0;
}

// Writes the file of its form; false where the writer refused.
bool write(CorpusFile& file, const fs::path& scratch, std::string& said) {
    const TiffLayout& layout = file.form.layout;
    const std::string& writer = file.form.writer;
    if (writer == "libtiff") {
        return pelmor::image::corpus::writeTiff(file.path, layout, file.samples);
    }
    if (writer == "tiffcp") {
        // tiffcp changes the planes of 8-bit samples only: the file it reads has them already.
        TiffLayout plain = layout;
        plain.tiled = false;
        plain.compression = COMPRESSION_NONE;
        const fs::path in = file.path.string() + ".in.tif";
        if (!pelmor::image::corpus::writeTiff(in, plain, file.samples)) return false;
        std::vector<std::string> argv{"tiffcp", "-p", layout.separate ? "separate" : "contig", "-c",
                                      tiffcpCompression(layout.compression)};
        if (layout.tiled) {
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
            image.webpsave(file.path.c_str(), vips::VImage::option()->set("lossless", true));
        } else {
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
    const vips::VImage source = layout.bits == 32 ? (image.cast(VIPS_FORMAT_DOUBLE) / 65537.0).rint().cast(VIPS_FORMAT_USHORT) : image;
    source.pngsave(in.c_str(), vips::VImage::option()->set("bitdepth", layout.bits == 8 ? 8 : 16));
    std::vector<std::string> argv =
        writer == "gm" ? std::vector<std::string>{"gm", "convert"} : std::vector<std::string>{"/usr/bin/convert"};
    argv.push_back(in.string());
    argv.insert(argv.end(), {"-depth", std::to_string(layout.bits)});
    if (file.form.format == "tiff") {
        argv.insert(argv.end(), {"-compress", magickCompression(layout.compression)});
        if (layout.separate) argv.insert(argv.end(), {"-interlace", "plane"});
        if (layout.alpha) argv.insert(argv.end(), {"-define", "tiff:alpha=unassociated"});
        argv.push_back("TIFF:" + file.path.string());
    } else {
        argv.push_back("PNG:" + file.path.string());
    }
    const bool written = run(argv, scratch, file.path, said);
    fs::remove(in);
    return written;
}

enum class Outcome { Failed, Exact, WithinTolerance, Wrong, NotWritten };

struct Verdict {
    Outcome outcome = Outcome::Failed;
    std::string reason;
    double largest = 0.0;
};

double srgbOf(double linear) {
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return std::clamp(encoded, 0.0, 1.0);
}

// What the PNG must hold for a sample of the file: 8 and 16 bits as they are, 32 bits' range
// onto 16 bits', float colour in sRGB and float alpha (0 to 255) onto 16 bits.
double expectedSample(const TiffLayout& layout, double sample, int band) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        const bool alphaBand = layout.alpha && band == layout.bands - 1;
        return alphaBand ? sample / 255.0 * 65535.0 : srgbOf(sample) * 65535.0;
    }
    return layout.bits == 32 ? std::round(sample / 65537.0) : sample;
}

double toleranceOf(const TiffLayout& layout) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) return 0.01 * 65535.0;
    return layout.bits == 32 ? 1.0 : 0.0;
}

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
    void* memory = vips_image_write_to_memory(output.get_image(), &size);
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    for (int y = 0; y < file.samples.height; ++y) {
        for (int x = 0; x < file.samples.width; ++x) {
            for (int band = 0; band < layout.bands; ++band) {
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(file.samples.width) +
                                        static_cast<std::size_t>(x)) * static_cast<std::size_t>(bands) +
                                       static_cast<std::size_t>(band);
                std::uint16_t sixteen = 0;
                if (depth == VIPS_FORMAT_USHORT) std::memcpy(&sixteen, bytes + at * 2, 2);
                const double got = depth == VIPS_FORMAT_UCHAR ? bytes[at] : sixteen;
                const double expected = expectedSample(layout, file.samples.at(layout, x, y, band), band);
                verdict.largest = std::max(verdict.largest, std::abs(got - expected));
            }
        }
    }
    g_free(memory);
    verdict.outcome = verdict.largest == 0.0                   ? Outcome::Exact
                      : verdict.largest <= toleranceOf(layout) ? Outcome::WithinTolerance
                                                               : Outcome::Wrong;
    if (verdict.outcome == Outcome::Wrong) verdict.reason = fmt::format("a sample off beyond the tolerance: by {}", verdict.largest);
    return verdict;
}


struct Count {
    std::size_t files = 0, exact = 0, within = 0, wrong = 0, failed = 0, unwritten = 0;
    std::map<std::string, std::size_t> reasons;
    void add(const Verdict& verdict) {
        ++files;
        switch (verdict.outcome) {
        case Outcome::Exact: ++exact; break;
        case Outcome::WithinTolerance: ++within; break;
        case Outcome::Wrong: ++wrong; ++reasons["wrong: " + verdict.reason.substr(0, verdict.reason.find(':'))]; break;
        case Outcome::Failed: ++failed; ++reasons["failed: " + verdict.reason]; break;
        case Outcome::NotWritten: ++unwritten; break;
        }
    }
};

void print(const std::string& what, const Count& count, bool reasons) {
    fmt::print("{}: {} files, exact {}, within tolerance {}, wrong {}, failed {}{}\n", what, count.files, count.exact,
               count.within, count.wrong, count.failed,
               count.unwritten > 0 ? fmt::format(", not written {}", count.unwritten) : std::string());
    if (!reasons) return;
    for (const auto& [reason, times] : count.reasons) fmt::print("    {} x {}\n", times, reason);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    pelmor::image::ensureVipsStarted();
    const std::vector<Form> forms = allForms();
    const testsupport::TempDir folder("pelmor-picture-sweep");
    const fs::path in = folder.path() / "in";
    const fs::path out = folder.path() / "out";
    const fs::path scratch = folder.path() / "scratch";
    for (const fs::path& path : {in, out, scratch}) fs::create_directories(path);

    // Each file from a seed of its own: the same corpus whatever the threads' order.
    const auto start = std::chrono::steady_clock::now();
    std::vector<CorpusFile> files(options.files);
    std::vector<std::string> unwritten(options.files);
    pelmor::image::corpus::parallelFor(options.files, [&](std::size_t i) {
        std::mt19937_64 random(options.seed * 1000003u + i);
        CorpusFile& file = files[i];
        file.form = forms[i % forms.size()];
        std::uniform_int_distribution<int> side(1, 160);
        const std::string suffix = file.form.format == "tiff" ? ".tif" : "." + file.form.format;
        file.path = in / fmt::format("{:05}-{}-{}{}", i, file.form.writer, file.form.layout.name(), suffix);
        file.samples = pelmor::image::corpus::randomSamples(file.form.layout, side(random), side(random), random);
        if (file.form.writer == "convert" && file.form.layout.bits == 32) {
            // Of 16-bit samples, as its 32 bits are.
            for (std::size_t at = 0; at < file.samples.bytes.size(); at += 4) {
                std::uint32_t value = 0;
                std::memcpy(&value, file.samples.bytes.data() + at, 4);
                value = static_cast<std::uint32_t>(std::lround(value / 65537.0)) * 65537u;
                std::memcpy(file.samples.bytes.data() + at, &value, 4);
            }
        }
        std::string said;
        try {
            if (!write(file, scratch, said)) unwritten[i] = said.empty() ? "the writer wrote nothing" : said;
        } catch (const vips::VError& error) {
            unwritten[i] = error.what();
        }
    });
    std::vector<fs::path> inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (unwritten[i].empty()) inputs.push_back(files[i].path);
    }
    fmt::print("{} files of {} forms made in {:.1f} s (seed {}), {} not written\n", files.size(), forms.size(),
               bench::secondsSince(start), options.seed, files.size() - inputs.size());

    const auto converting = std::chrono::steady_clock::now();
    const auto results = pelmor::image::corpus::convertToPng(inputs, out, options.workers);
    fmt::print("converted in {:.1f} s\n", bench::secondsSince(converting));

    std::vector<Verdict> verdicts(files.size());
    pelmor::image::corpus::parallelFor(files.size(), [&](std::size_t i) {
        if (!unwritten[i].empty()) {
            verdicts[i] = {Outcome::NotWritten, unwritten[i].substr(0, unwritten[i].find('\n'))};
            return;
        }
        const auto found = results.find(files[i].path.string());
        verdicts[i] = found == results.end() ? Verdict{Outcome::Failed, "the Job gave no result"}
                                             : judge(files[i], found->second);
    });

    std::map<std::string, Count> byKind;
    std::map<std::string, Count> byWriter;
    std::map<std::string, Count> byFormat;
    Count total;
    for (std::size_t i = 0; i < files.size(); ++i) {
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
                fmt::print(list, "{}\t{}\t{}\n", files[i].path.filename().string(), static_cast<int>(verdicts[i].outcome),
                           verdicts[i].reason);
            }
            std::fclose(list);
        }
    }
    return 0;
}
