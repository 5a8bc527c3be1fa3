#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/jpegLayout.hpp"
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"
#include "pelmor/image/tests/corpus/otherWriters.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/strayBytes.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image::corpus {
namespace {

constexpr std::array kContents{Content::Photo,  Content::Noise, Content::DctBasis, Content::BlockSigns,
                               Content::ZonePlate, Content::Strokes, Content::Screen, Content::White,
                               Content::Black,  Content::Grey,  Content::Letterbox, Content::Document};
constexpr std::array kSamplings{Sampling::S444, Sampling::S422, Sampling::S420,
                                Sampling::S411, Sampling::S440, Sampling::Grey};
constexpr std::array kStrays{Stray::Zeros, Stray::Random, Stray::Text, Stray::ScannerPad, Stray::Ones, Stray::Fives};

// One file in the making: its random source, the scratch folder of the writers, and the words
// of its name.
struct Making {
    std::mt19937_64 random;
    const std::filesystem::path& scratch;
    std::string content = {};
    std::string details = {};

    void note(const std::string& word) { details += "-" + word; }
};

// Photos a third of the time, each other content as often as the rest.
Content someContent(Making& making) {
    return chance(making.random, 0.3) ? Content::Photo : pick(making.random, kContents);
}

// Most sides between 16 and 600 pixels, one file in sixteen a page of up to 2000.
std::pair<int, int> someSize(Making& making) {
    if (chance(making.random, 1.0 / 16)) {
        return {between(making.random, 800, 2000), between(making.random, 800, 2000)};
    }
    return {between(making.random, 16, 600), between(making.random, 16, 600)};
}

Picture somePicture(Making& making, Content content, Sampling sampling = Sampling::S444) {
    const auto [width, height] = someSize(making);
    making.content = contentName(content);
    Picture picture = pictureOf(content, width, height, making.random);
    return sampling == Sampling::Grey ? greyOf(picture) : picture;
}

// libjpeg's encoder with the sampling, quality and DCT of the file's random source; a fifth of
// them with restart markers as well.
EncodeOptions someOptions(Making& making, bool restartsSometimes = true) {
    EncodeOptions options;
    options.sampling = pick(making.random, kSamplings);
    options.quality = between(making.random, 1, 100);
    options.forceBaseline = chance(making.random, 0.25);
    if (restartsSometimes && chance(making.random, 0.2)) {
        if (chance(making.random, 0.5)) {
            options.restartInterval = static_cast<unsigned>(between(making.random, 1, 64));
        } else {
            options.restartRows = between(making.random, 1, 4);
        }
    }
    return options;
}

void noteOptions(Making& making, const EncodeOptions& options) {
    making.note(samplingName(options.sampling));
    making.note(fmt::format("q{}", options.quality));
    if (options.restartInterval > 0) making.note(fmt::format("rst{}", options.restartInterval));
    if (options.restartInterval == 0 && options.restartRows > 0) making.note(fmt::format("rstrows{}", options.restartRows));
    if (options.forceBaseline) making.note("baseline");
}

std::string libjpegFile(Making& making, const std::function<void(EncodeOptions&)>& adjust = {},
                        bool restartsSometimes = true) {
    EncodeOptions options = someOptions(making, restartsSometimes);
    if (adjust) adjust(options);
    noteOptions(making, options);
    const Picture picture = somePicture(making, someContent(making), options.sampling);
    return encodeWithLibjpeg(picture, options);
}

// A page as a document scanner writes it, grey or colour, with a restart marker after every MCU
// or every MCU row, up to 5,000 markers.
std::string scannerPage(Making& making) {
    EncodeOptions options;
    options.sampling = pick(making.random, std::array{Sampling::Grey, Sampling::S420, Sampling::S444});
    options.quality = between(making.random, 50, 95);
    const int mcuWidth = options.sampling == Sampling::S420 ? 16 : 8;
    const int mcuHeight = mcuWidth;
    int width = 0, height = 0;
    if (chance(making.random, 0.5)) {
        options.restartInterval = 1;
        width = between(making.random, 200, 1200);
        const int most = 5000 / ((width + mcuWidth - 1) / mcuWidth) * mcuHeight;
        height = between(making.random, std::min(64, most), std::min(1800, most));
    } else {
        options.restartRows = 1;
        const bool full = chance(making.random, 1.0 / 8);
        width = full ? 2480 : between(making.random, 600, 1240);
        height = full ? 3508 : between(making.random, 400, 1754);
    }
    noteOptions(making, options);
    making.content = "document";
    Picture page = pictureOf(Content::Document, width, height, making.random);
    if (options.sampling == Sampling::Grey) page = greyOf(page);
    return encodeWithLibjpeg(page, options);
}

std::string jpegtranFile(Making& making, bool transform) {
    std::vector<std::string> argv{"jpegtran"};
    if (transform) {
        const std::string operation = pick(making.random, std::array{"rotate 90", "rotate 180", "rotate 270", "flip horizontal",
                                                                      "flip vertical", "transpose", "transverse"});
        const std::size_t space = operation.find(' ');
        argv.push_back("-" + operation.substr(0, space));
        if (space != std::string::npos) argv.push_back(operation.substr(space + 1));
        making.note(operation.substr(0, space) + (space != std::string::npos ? operation.substr(space + 1) : ""));
        if (chance(making.random, 0.3)) {
            argv.push_back("-trim");
            making.note("trim");
        }
    }
    bool any = transform;
    while (!any) {
        // Optimised tables are Huffman tables: jpegtran refuses them beside arithmetic coding.
        const bool arithmetic = chance(making.random, 0.2);
        if (!arithmetic && chance(making.random, 0.4)) {
            argv.push_back("-optimize");
            making.note("optimize");
            any = true;
        }
        if (chance(making.random, 0.4)) {
            argv.push_back("-progressive");
            making.note("progressive");
            any = true;
        }
        if (chance(making.random, 0.4)) {
            argv.push_back("-restart");
            const bool blocks = chance(making.random, 0.5);
            argv.push_back(fmt::format("{}{}", between(making.random, 1, blocks ? 40 : 3), blocks ? "B" : ""));
            making.note("restart" + argv.back());
            any = true;
        }
        if (arithmetic) {
            argv.push_back("-arithmetic");
            making.note("arithmetic");
            any = true;
        }
    }
    argv.push_back("-copy");
    argv.push_back(chance(making.random, 0.5) ? "none" : "all");
    argv.insert(argv.end(), {"-outfile", "{out}", "{in}"});
    const std::string source = libjpegFile(making, [&](EncodeOptions& options) {
        options.progressive = !transform && chance(making.random, 0.3);
    });
    return runWriter(argv, source, ".jpg", making.scratch);
}

// Progressive a third of the time, or as asked.
std::string vipsFile(Making& making, std::optional<bool> progressive = {}) {
    VipsJpegOptions options;
    options.quality = between(making.random, 1, 100);
    options.subsampleMode = between(making.random, 0, 2);
    options.interlace = chance(making.random, 0.3);
    if (progressive) options.interlace = *progressive;
    options.optimizeCoding = chance(making.random, 0.4);
    options.restartInterval = chance(making.random, 0.25) ? between(making.random, 1, 200) : 0;
    const bool grey = chance(making.random, 1.0 / 6);
    making.note(grey ? "grey" : std::array{"auto", "on", "off"}[static_cast<std::size_t>(options.subsampleMode)]);
    making.note(fmt::format("q{}", options.quality));
    if (options.interlace) making.note("interlace");
    if (options.optimizeCoding) making.note("optimize");
    if (options.restartInterval > 0) making.note(fmt::format("rst{}", options.restartInterval));
    return encodeWithVips(somePicture(making, someContent(making), grey ? Sampling::Grey : Sampling::S444), options);
}

// ImageMagick's convert (by its full path, past any stand-in on the PATH) or GraphicsMagick's.
std::string magickFile(Making& making, bool graphicsMagick) {
    std::vector<std::string> argv =
        graphicsMagick ? std::vector<std::string>{"gm", "convert", "{in}"} : std::vector<std::string>{"/usr/bin/convert", "{in}"};
    const int quality = between(making.random, 1, 100);
    const std::string factor = pick(making.random, std::array{"1x1", "2x1", "2x2", "4x1", "1x2"});
    const bool grey = chance(making.random, 1.0 / 6);
    argv.insert(argv.end(), {"-quality", std::to_string(quality), "-sampling-factor", factor});
    making.note(grey ? "grey" : factor);
    making.note(fmt::format("q{}", quality));
    if (chance(making.random, 0.3)) {
        argv.insert(argv.end(), {"-interlace", graphicsMagick ? "Line" : "Plane"});
        making.note("interlace");
    }
    if (chance(making.random, 0.4)) {
        const std::string dct = pick(making.random, std::array{"fast", "float", "default"});
        argv.insert(argv.end(), {"-define", "jpeg:dct-method=" + dct});
        making.note("dct" + dct);
    }
    if (!graphicsMagick && chance(making.random, 0.3)) {
        argv.insert(argv.end(), {"-define", "jpeg:optimize-coding=false"});
        making.note("unoptimized");
    }
    argv.push_back("{out}");
    const Picture picture = somePicture(making, someContent(making), grey ? Sampling::Grey : Sampling::S444);
    return runWriter(argv, netpbmOf(picture), picture.bands == 1 ? ".pgm" : ".ppm", making.scratch);
}

// One frame of ffmpeg's motion-JPEG encoder: its quantizer scale, noise shaping and trellis
// quantization (which choose coefficients beyond those of a DCT of the samples), Huffman tables
// and pixel format.
std::string ffmpegFile(Making& making) {
    const int scale = between(making.random, 1, 31);
    const int shaping = between(making.random, 0, 3);
    const bool trellis = chance(making.random, 0.5);
    const bool optimal = chance(making.random, 0.5);
    const std::string format =
        pick(making.random, std::array{"yuvj420p", "yuvj422p", "yuvj444p", "yuv420p", "yuv422p", "yuv444p"});
    making.note(format);
    making.note(fmt::format("q{}-qns{}", scale, shaping));
    if (trellis) making.note("trellis");
    if (!optimal) making.note("default-huffman");
    // ffmpeg reads keys from a terminal unless told not to, which stops a run in the background.
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "{in}",
                                  "-frames:v", "1", "-c:v", "mjpeg", "-strict", "-1", "-pix_fmt", format, "-q:v", std::to_string(scale),
                                  "-quantizer_noise_shaping", std::to_string(shaping), "-trellis", trellis ? "1" : "0",
                                  "-huffman", optimal ? "1" : "0", "{out}"};
    // Noise shaping searches each block's coefficients: a page takes ffmpeg a minute on a busy
    // machine, past the wait for a writer.
    const Content content = someContent(making);
    making.content = contentName(content);
    const Picture picture =
        pictureOf(content, between(making.random, 16, 600), between(making.random, 16, 600), making.random);
    return runWriter(argv, netpbmOf(picture), ".ppm", making.scratch);
}

// The whole file without its end marker, or with only the marker's FF, beside it.
std::pair<std::string, std::string> endLeftOut(Making& making, std::string clean) {
    const std::size_t cut = chance(making.random, 0.3) ? 1 : 2;
    making.note(cut == 1 ? "ff-left" : "no-eoi");
    std::string bytes = clean.substr(0, clean.size() - cut);
    return {std::move(bytes), std::move(clean)};
}

// An arithmetic-coded file, of a flat picture (whose last scan's data ends rows early) at the
// given share.
std::string arithmeticFile(Making& making, double flatShare) {
    EncodeOptions options = someOptions(making);
    options.arithmetic = true;
    options.progressive = chance(making.random, 0.3);
    noteOptions(making, options);
    if (options.progressive) making.note("progressive");
    const Content content = chance(making.random, flatShare)
                                ? pick(making.random, std::array{Content::White, Content::Black, Content::Grey,
                                                                 Content::Letterbox, Content::Document})
                                : someContent(making);
    return encodeWithLibjpeg(somePicture(making, content, options.sampling), options);
}

// A whole file of some writer without its end marker, or with only the marker's FF left.
std::pair<std::string, std::string> withoutEnd(Making& making) {
    const int writer = between(making.random, 0, 2);
    const auto progressiveSometimes = [&](EncodeOptions& o) { o.progressive = chance(making.random, 0.4); };
    std::string clean = writer == 0   ? libjpegFile(making, progressiveSometimes)
                        : writer == 1 ? vipsFile(making)
                                      : ffmpegFile(making);
    return endLeftOut(making, std::move(clean));
}

// An arithmetic-coded file, often of a flat picture whose last scan's data ends rows early,
// without its end marker or with only the marker's FF.
std::pair<std::string, std::string> arithmeticWithoutEnd(Making& making) {
    return endLeftOut(making, arithmeticFile(making, 0.6));
}

// A progressive file with restart markers and a few zero bytes before each, as some writers pad
// them.
std::pair<std::string, std::string> progressiveRestartZeros(Making& making) {
    std::string clean;
    if (chance(making.random, 0.7)) {
        clean = libjpegFile(making, [&](EncodeOptions& o) {
            o.progressive = true;
            if (chance(making.random, 0.5)) {
                o.restartInterval = static_cast<unsigned>(between(making.random, 1, 64));
            } else {
                o.restartRows = between(making.random, 1, 4);
            }
        }, false);
    } else {
        VipsJpegOptions options;
        options.quality = between(making.random, 30, 100);
        options.interlace = true;
        options.optimizeCoding = chance(making.random, 0.5);
        options.restartInterval = between(making.random, 1, 100);
        making.note(fmt::format("vips-q{}-rst{}", options.quality, options.restartInterval));
        clean = encodeWithVips(somePicture(making, someContent(making)), options);
    }
    // The same count before each marker, or one to three at random.
    const int fixed = chance(making.random, 0.5) ? between(making.random, 1, chance(making.random, 0.8) ? 3 : 12) : 0;
    making.note(fixed > 0 ? fmt::format("zeros{}", fixed) : "zeros1to3");
    std::string bytes = withStrayBeforeEveryRestart(clean, [&] {
        return std::string(static_cast<std::size_t>(fixed > 0 ? fixed : between(making.random, 1, 3)), '\0');
    });
    return {std::move(bytes), std::move(clean)};
}

// The file's coefficients, as jpegtran recodes them with Huffman tables: equal for two files
// whose decoders take the same blocks from them (their pictures may be equal where blocks differ
// beyond black or white).
std::string coefficientsOf(Making& making, const std::string& jpeg) {
    return runWriter({"jpegtran", "-copy", "none", "-outfile", "{out}", "{in}"}, jpeg, ".jpg", making.scratch, true);
}

// An arithmetic-coded file, often of a flat picture whose last scan's data ends rows early, with a
// comment segment or a few stray bytes before its end marker; stray bytes only where libjpeg's
// blocks stay the file's own (its decoder may take them as data).
std::pair<std::string, std::string> arithmeticBeforeEnd(Making& making) {
    std::string clean = arithmeticFile(making, 0.5);
    const std::size_t end = layoutOf(clean).end;
    if (chance(making.random, 0.5)) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::size_t length = static_cast<std::size_t>(between(making.random, 1, 6));
            std::string bytes = withStrayBeforeEnd(clean, markerFreeBytes(making.random, length));
            if (coefficientsOf(making, bytes) == coefficientsOf(making, clean)) {
                making.note(fmt::format("random-{}b", length));
                return {std::move(bytes), std::move(clean)};
            }
        }
    }
    const std::string text = chance(making.random, 0.5)
                                 ? "Written by a camera"
                                 : std::string(static_cast<std::size_t>(between(making.random, 1, 300)), 'c');
    std::string segment = "\xFF\xFE";
    segment.push_back(static_cast<char>((text.size() + 2) >> 8));
    segment.push_back(static_cast<char>((text.size() + 2) & 0xFF));
    segment += text;
    making.note(fmt::format("comment-{}b", text.size()));
    std::string bytes = clean.substr(0, end) + segment + clean.substr(end);
    return {std::move(bytes), std::move(clean)};
}

// The clean file with stray bytes of some kind and length before its end, and the file itself.
std::pair<std::string, std::string> strayBeforeEnd(Making& making, std::string clean) {
    const Stray stray = pick(making.random, kStrays);
    const std::size_t length = strayLength(20000, making.random);
    making.note(fmt::format("{}-{}b", strayName(stray), length));
    std::string bytes = withStrayBeforeEnd(clean, strayBytes(stray, length, making.random));
    return {std::move(bytes), std::move(clean)};
}

struct Form {
    const char* kind;
    // The file's bytes, and its twin where it differs.
    std::function<std::pair<std::string, std::string>(Making&)> make;
};

std::pair<std::string, std::string> whole(std::string bytes) { return {std::move(bytes), {}}; }

const std::vector<Form>& forms() {
    static const std::vector<Form> all{
        {"libjpeg-baseline", [](Making& m) { return whole(libjpegFile(m)); }},
        {"libjpeg-optimized", [](Making& m) { return whole(libjpegFile(m, [](EncodeOptions& o) { o.optimize = true; })); }},
        {"libjpeg-restart-mcus",
         [](Making& m) {
             const auto interval = static_cast<unsigned>(chance(m.random, 0.3) ? 1 : between(m.random, 1, 400));
             return whole(libjpegFile(m, [&](EncodeOptions& o) { o.restartInterval = interval; }, false));
         }},
        {"libjpeg-restart-rows",
         [](Making& m) {
             const int rows = chance(m.random, 0.5) ? 1 : between(m.random, 2, 8);
             return whole(libjpegFile(m, [&](EncodeOptions& o) { o.restartRows = rows; }, false));
         }},
        {"libjpeg-scans",
         [](Making& m) {
             const std::size_t script = static_cast<std::size_t>(between(m.random, 0, static_cast<int>(sequentialScripts().size()) - 1));
             m.note(fmt::format("script{}", script));
             return whole(libjpegFile(m, [&](EncodeOptions& o) {
                 if (o.sampling == Sampling::Grey) o.sampling = Sampling::S420;
                 o.scans = sequentialScripts()[script];
                 o.optimize = chance(m.random, 0.5);
             }));
         }},
        {"libjpeg-progressive",
         [](Making& m) { return whole(libjpegFile(m, [](EncodeOptions& o) { o.progressive = true; })); }},
        {"libjpeg-progressive-custom",
         [](Making& m) {
             const int script = between(m.random, 0, 3);
             m.note(fmt::format("script{}", script));
             return whole(libjpegFile(m, [&](EncodeOptions& o) {
                 o.scans = progressiveScripts(o.sampling == Sampling::Grey ? 1 : 3)[static_cast<std::size_t>(script)];
             }));
         }},
        {"libjpeg-arithmetic", [](Making& m) { return whole(libjpegFile(m, [](EncodeOptions& o) { o.arithmetic = true; })); }},
        {"libjpeg-arithmetic-progressive", [](Making& m) {
             return whole(libjpegFile(m, [](EncodeOptions& o) {
                 o.arithmetic = true;
                 o.progressive = true;
             }));
         }},
        // Above 97 libjpeg's fast DCT overflows and writes codes its own decoder rejects.
        {"libjpeg-dct-fast", [](Making& m) {
             return whole(libjpegFile(m, [](EncodeOptions& o) {
                 o.dct = JDCT_IFAST;
                 o.quality = std::min(o.quality, 97);
             }));
         }},
        {"libjpeg-dct-float", [](Making& m) { return whole(libjpegFile(m, [](EncodeOptions& o) { o.dct = JDCT_FLOAT; })); }},
        {"libjpeg-noise-q100",
         [](Making& m) {
             EncodeOptions options = someOptions(m);
             options.quality = 100;
             options.dct = pick(m.random, std::array{JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT});
             noteOptions(m, options);
             m.note(std::array{"int", "fast", "float"}[static_cast<std::size_t>(options.dct)]);
             return whole(encodeWithLibjpeg(somePicture(m, Content::Noise, options.sampling), options));
         }},
        {"libjpeg-scanner-page", [](Making& m) { return whole(scannerPage(m)); }},
        {"jpegtran-transform", [](Making& m) { return whole(jpegtranFile(m, true)); }},
        {"jpegtran-recode", [](Making& m) { return whole(jpegtranFile(m, false)); }},
        {"vips", [](Making& m) { return whole(vipsFile(m)); }},
        {"imagemagick", [](Making& m) { return whole(magickFile(m, false)); }},
        {"graphicsmagick", [](Making& m) { return whole(magickFile(m, true)); }},
        {"ffmpeg-mjpeg", [](Making& m) { return whole(ffmpegFile(m)); }},
        {"no-end-marker", withoutEnd},
        {"progressive-restart-zeros", progressiveRestartZeros},
        {"arithmetic-before-end", arithmeticBeforeEnd},
        {"arithmetic-without-end", arithmeticWithoutEnd},
        {"stray-before-end",
         [](Making& m) { return strayBeforeEnd(m, chance(m.random, 0.5) ? libjpegFile(m) : vipsFile(m, false)); }},
        // Apart: after a progressive file's last scan such bytes stand where a refinement's
        // left-over data would.
        {"stray-before-progressive-end",
         [](Making& m) {
             return strayBeforeEnd(m, chance(m.random, 0.5)
                                          ? libjpegFile(m, [](EncodeOptions& o) { o.progressive = true; })
                                          : vipsFile(m, true));
         }},
        {"stray-before-one-restart",
         [](Making& m) {
             std::string clean = chance(m.random, 0.3)
                                     ? scannerPage(m)
                                     : libjpegFile(m, [&](EncodeOptions& o) {
                                           o.restartInterval = static_cast<unsigned>(between(m.random, 1, 64));
                                       }, false);
             const std::size_t markers = layoutOf(clean).restarts.size();
             if (markers == 0) {
                 // A picture of one restart interval has no marker: its stray bytes go before the end.
                 m.note("no-marker");
                 return std::pair{withStrayBeforeEnd(clean, strayBytes(Stray::Random, 16, m.random)), clean};
             }
             const auto marker = static_cast<std::size_t>(between(m.random, 0, static_cast<int>(markers) - 1));
             const Stray stray = pick(m.random, kStrays);
             const std::size_t length = strayLength(20000, m.random);
             m.note(fmt::format("{}-{}b-at{}", strayName(stray), length, marker));
             return std::pair{withStrayBeforeRestart(clean, marker, strayBytes(stray, length, m.random)), clean};
         }},
        {"stray-before-every-restart",
         [](Making& m) {
             std::string clean = scannerPage(m);
             const std::size_t markers = std::max<std::size_t>(1, layoutOf(clean).restarts.size());
             const Stray stray = pick(m.random, kStrays);
             // As scanners write them, mostly a few bytes each; at most a few megabytes in all.
             const std::size_t length =
                 strayLength(std::clamp<std::size_t>(2'000'000 / markers, 1, chance(m.random, 0.7) ? 21 : 20000), m.random);
             m.note(fmt::format("{}-{}b-x{}", strayName(stray), length, markers));
             return std::pair{withStrayBeforeEveryRestart(clean, [&] { return strayBytes(stray, length, m.random); }), clean};
         }},
    };
    return all;
}

}  // namespace

const std::vector<std::string>& cleanKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> names;
        for (const Form& form : forms()) names.emplace_back(form.kind);
        return names;
    }();
    return kinds;
}

namespace {

CorpusJpeg cleanJpegIn(std::uint64_t seed, std::size_t index, const std::filesystem::path& scratch) {
    const Form& form = forms()[index % forms().size()];
    Making making{fileRandom(seed, index, 1), scratch};
    auto [bytes, twin] = form.make(making);
    CorpusJpeg file;
    file.kind = form.kind;
    file.content = making.content;
    file.name = fmt::format("c{:05}-{}-{}{}", index, form.kind, making.content, making.details);
    file.twin = twin.empty() ? bytes : std::move(twin);
    file.bytes = std::move(bytes);
    return file;
}

}  // namespace

CorpusJpeg cleanJpeg(std::uint64_t seed, std::size_t index) {
    const testsupport::TempDir scratch("pelmor-jpeg-corpus");
    return cleanJpegIn(seed, index, scratch.path());
}

std::vector<CorpusJpeg> cleanJpegs(std::uint64_t seed, std::size_t count) {
    const testsupport::TempDir scratch("pelmor-jpeg-corpus");
    std::vector<CorpusJpeg> files(count);
    parallelFor(count, [&](std::size_t index) { files[index] = cleanJpegIn(seed, index, scratch.path()); });
    return files;
}

}  // namespace pelmor::image::corpus
