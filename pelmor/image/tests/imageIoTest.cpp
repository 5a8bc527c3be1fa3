#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/actions/resizeImage.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"
#include "pelmor/image/job/failureWords.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/libvips/vectorCodeLock.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/fileSizeLimit.hpp"

#include <vips/vector.h>

namespace pelmor::image {
namespace {

using testsupport::TempDir;

double maxDifference(const vips::VImage& a, const vips::VImage& b) {
    return (a.cast(VIPS_FORMAT_FLOAT) - b.cast(VIPS_FORMAT_FLOAT)).abs().max();
}

TEST(ImageIo, SavesAndLoadsEveryOutputFormat) {
    TempDir dir;
    const vips::VImage image = test::makeImage(24, 16);
    for (const char* name : {"a.jpg", "a.png", "a.webp", "a.tiff"}) {
        const auto path = dir / name;
        ASSERT_FALSE(saveImage(image, path, SaveOptions{})) << name;
        auto loaded = loadImage(path);
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(loaded->width(), 24) << name;
        EXPECT_EQ(loaded->height(), 16) << name;
        EXPECT_EQ(loaded->bands(), 3) << name;
    }
}

TEST(ImageIo, OptionsApplyByExactExtension) {
    TempDir dir;
    const vips::VImage image = test::makeImage(64, 48);
    const SaveOptions low{5, false, {}};
    ASSERT_FALSE(saveImage(image, dir / "q5.jpg", low));
    ASSERT_FALSE(saveImage(image, dir / "q95.jpg", SaveOptions{95, false, {}}));
    EXPECT_LT(std::filesystem::file_size(dir / "q5.jpg"), std::filesystem::file_size(dir / "q95.jpg"));

    // Upper-case ".JPG" and ".jpeg" are not recognised: the quality is not passed on.
    ASSERT_FALSE(saveImage(image, dir / "default.JPG", SaveOptions{}));
    ASSERT_FALSE(saveImage(image, dir / "q5.JPG", low));
    ASSERT_FALSE(saveImage(image, dir / "q5.jpeg", low));
    const std::string plain = testsupport::readFile(dir / "default.JPG");
    EXPECT_EQ(testsupport::readFile(dir / "q5.JPG"), plain);
    EXPECT_EQ(testsupport::readFile(dir / "q5.jpeg"), plain);

    ASSERT_FALSE(saveImage(image, dir / "c0.png", SaveOptions{{}, false, 0}));
    ASSERT_FALSE(saveImage(image, dir / "c9.png", SaveOptions{{}, false, 9}));
    EXPECT_LT(std::filesystem::file_size(dir / "c9.png"), std::filesystem::file_size(dir / "c0.png"));

    ASSERT_FALSE(saveImage(image, dir / "lossless.webp", SaveOptions{{}, true, {}}));
    ASSERT_FALSE(saveImage(image, dir / "lossy.webp", SaveOptions{{}, false, {}}));
    EXPECT_EQ(maxDifference(*loadImage(dir / "lossless.webp"), image), 0.0);
    EXPECT_GT(maxDifference(*loadImage(dir / "lossy.webp"), image), 0.0);
}

// Opens a fresh file that has no name a saver could go by.
int freshFile(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

TEST(ImageIo, SavesThroughAnOpenFileInTheFormatOfTheSuffix) {
    TempDir dir;
    const vips::VImage image = test::makeImage(24, 16);
    const std::pair<std::string, std::string> cases[] = {
        {".jpg", "jpegload"}, {".JPG", "jpegload"}, {".jpeg", "jpegload"}, {".png", "pngload"},
        {".webp", "webpload"}, {".tif", "tiffload"},  {".tiff", "tiffload"}, {".gif", "gifload"},
        {".heic", "heifload"}, {".avif", "heifload"},
    };
    int index = 0;
    for (const auto& [suffix, loader] : cases) {
        const auto path = dir / ("out" + std::to_string(index++));
        const int fd = freshFile(path);
        ASSERT_GE(fd, 0);
        std::string reason;
        EXPECT_FALSE(saveImage(image, fd, suffix, SaveOptions{}, reason)) << suffix << ": " << reason;
        // The descriptor stays the caller's.
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << suffix;
        ::close(fd);
        EXPECT_TRUE(vips_foreign_is_a(loader.c_str(), path.c_str())) << suffix;
        auto loaded = loadImage(path);
        ASSERT_TRUE(loaded) << suffix;
        EXPECT_EQ(loaded->width(), 24) << suffix;
        EXPECT_EQ(loaded->height(), 16) << suffix;
    }
    // AVIF is HEIF compressed with AV1, as a save by name gives it.
    EXPECT_NE(testsupport::readFile(dir / "out9").substr(0, 32).find("ftypavif"), std::string::npos);

    const SaveOptions low{5, false, {}};
    for (const auto& [name, options] : {std::pair{"q5", low}, std::pair{"q95", SaveOptions{95, false, {}}}}) {
        const int fd = freshFile(dir / name);
        std::string reason;
        EXPECT_FALSE(saveImage(image, fd, ".jpg", options, reason)) << reason;
        ::close(fd);
    }
    EXPECT_LT(std::filesystem::file_size(dir / "q5"), std::filesystem::file_size(dir / "q95"));

    const int fd = freshFile(dir / "unknown");
    std::string reason;
    EXPECT_EQ(saveImage(image, fd, ".xyz", SaveOptions{}, reason), make_error_code(ErrorCode::SaveFailed));
    EXPECT_FALSE(reason.empty());
    ::close(fd);
}

TEST(ImageIo, FailuresCarryTheirCodes) {
    TempDir dir;
    testsupport::writeFile(dir / "broken.jpg", "not an image at all");
    EXPECT_EQ(loadImage(dir / "broken.jpg").error(), make_error_code(ErrorCode::LoadFailed));
    EXPECT_EQ(loadImage(dir / "missing.png").error(), make_error_code(ErrorCode::LoadFailed));

    const vips::VImage image = test::makeImage(8, 8);
    EXPECT_EQ(saveImage(image, dir / "no" / "folder.png", {}), make_error_code(ErrorCode::SaveFailed));
    EXPECT_EQ(saveImage(image, dir / "unknown.xyz", {}), make_error_code(ErrorCode::SaveFailed));
}

// Whether libvips' JPEG decoder said anything: it words a cut file's failure as it does its
// warnings, and no loader's name is in its lines.
bool saidByJpegDecoder(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("VipsJpeg: "); });
}

// libvips' loaders would carry on past the end of the data and fill the rest with grey. A libvips
// that calls its own threadpool can also finish a save although its loader failed on one of its
// workers (now and then, on a busy machine): the loader's reason is then what fails the file. That
// is a loader's line, in the reading thread's text or in what libvips' shared text took meanwhile
// (see JobFile::pass), or a JPEG decoder's line, which reaches the reading thread's text through
// libjpeg however libvips is linked: a run never writes what a read whose decoder spoke saved, but
// judges the file by those lines (see JobFile::judgeStrictRead).
TEST(ImageIo, TruncatedFilesFailWithLibvipsReason) {
    TempDir dir;
    for (const std::string name : {"cut.jpg", "cut.png"}) {
        for (const LoadAccess access : {LoadAccess::Random, LoadAccess::Sequential}) {
            SCOPED_TRACE(name + (access == LoadAccess::Random ? " random" : " sequential"));
            const std::string whole = testsupport::readFile(test::writeImage(dir / name, 300, 200));
            testsupport::writeFile(dir / name, whole.substr(0, whole.size() / 2));
            const VipsErrorText text;
            const std::size_t end = text.ownsReasons() ? 0 : VipsErrorText::sharedEnd();
            std::string reason;
            auto image = loadImage(dir / name, LoadOptions{access, 1, false}, reason);
            std::error_code error = image ? saveImage(*image, dir / "out.png", {}, reason) : image.error();
            if (error) {
                EXPECT_FALSE(reason.empty());
                continue;
            }
            const std::optional<std::vector<std::string>> seen =
                text.ownsReasons() ? std::optional(text.lines()) : VipsErrorText::sharedLinesSince(end);
            const bool decoderSaid = !VipsErrorText::capturing() && saidByJpegDecoder(text.lines());
            EXPECT_TRUE(!seen || fromLoader(*seen) || decoderSaid) << "saved without its loader's line";
        }
    }
}

// Pixels that fail while several of libvips' workers save them fail the save in every format, with
// the text they give one worker: every saver fails as it did when the pool saw the failure, now
// that the program's entry to libvips' threadpool stops the workers itself (see
// vipsReportingEntries.cpp).
TEST(ImageIo, PixelsThatFailOnManyWorkersFailTheSaveAsOnOne) {
    if (!VipsErrorText::capturing()) {
        GTEST_SKIP() << "libvips calls its own threadpool, which can end such a save as a success";
    }
    TempDir dir;
    for (const std::string input : {"cut.jpg", "cut.png"}) {
        const std::string whole = testsupport::readFile(test::writeImage(dir / input, 900, 600));
        testsupport::writeFile(dir / input, whole.substr(0, whole.size() / 2));
        for (const std::string suffix : {".jpg", ".png", ".webp", ".tif", ".gif", ".heic"}) {
            SCOPED_TRACE(input + " saved as " + suffix);
            std::vector<std::string> texts;
            for (const int workers : {1, 8}) {
                const VipsErrorText text;
                LoadOptions options{LoadAccess::Sequential};
                options.strictJpeg = true;
                IoFailure loading;
                const auto file = InputFile::open(dir / input, loading.libvips);
                ASSERT_TRUE(file) << loading.libvips;
                auto image = loadImage(*file, options, loading);
                ASSERT_TRUE(image) << loading.reason();
                vips::VImage pixels = image->copy();
                pixels.set(VIPS_META_CONCURRENCY, workers);
                const auto out = dir / fmt::format("out{}{}", workers, suffix);
                const int fd = freshFile(out);
                ASSERT_GE(fd, 0);
                IoFailure failure;
                EXPECT_EQ(saveImage(pixels, fd, suffix, SaveOptions{}, failure),
                          make_error_code(ErrorCode::SaveFailed));
                ::close(fd);
                std::filesystem::remove(out);
                EXPECT_EQ(failure.cause, "");
                EXPECT_EQ(failure.words, "");
                texts.push_back(failure.libvips);
            }
            EXPECT_FALSE(texts[0].empty());
            EXPECT_EQ(texts[0], texts[1]);
        }
    }
}

TEST(ImageIo, HarmlessWarningsStillLoad) {
    TempDir dir;
    // Stray bytes before the end marker: libjpeg warns and decodes every line.
    const std::string whole = testsupport::readFile(test::writeImage(dir / "whole.jpg", 64, 48));
    const std::string stray = whole.substr(0, whole.size() - 2) + std::string(3, '\0') + whole.substr(whole.size() - 2);
    testsupport::writeFile(dir / "stray.jpg", stray);
    auto image = loadImage(dir / "stray.jpg");
    ASSERT_TRUE(image);
    EXPECT_FALSE(saveImage(*image, dir / "out.png", {}));
}

TEST(ImageIo, SaveFailuresCarryLibvipsReason) {
    TempDir dir;
    std::string reason;
    EXPECT_EQ(saveImage(test::makeImage(8, 8), dir / "unknown.xyz", {}, reason), make_error_code(ErrorCode::SaveFailed));
    EXPECT_NE(reason.find("unknown.xyz"), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    // A WebP can hold no more than 16383 pixels on a side.
    reason.clear();
    EXPECT_EQ(saveImage(test::solidImage(16500, 2, {1, 2, 3}), dir / "wide.webp", {}, reason),
              make_error_code(ErrorCode::SaveFailed));
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
}

// A save through an open file says why in parts: the system's cause of a failed write apart from
// libvips' text, and for a picture larger than its format holds the limit, before a byte is written.
TEST(ImageIo, ASaveThroughAnOpenFileSaysWhyInParts) {
    TempDir dir;
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    IoFailure failure;
    EXPECT_EQ(saveImage(test::makeImage(300, 200), full, ".png", SaveOptions{}, failure),
              make_error_code(ErrorCode::SaveFailed));
    ::close(full);
    EXPECT_EQ(failure.cause, "No space left on device");
    EXPECT_EQ(failure.words, "");
    EXPECT_FALSE(failure.libvips.empty());

    const int fd = freshFile(dir / "wide.webp");
    ASSERT_GE(fd, 0);
    IoFailure wide;
    EXPECT_EQ(saveImage(test::solidImage(16500, 2, {1, 2, 3}), fd, ".WEBP", SaveOptions{}, wide),
              make_error_code(ErrorCode::SaveFailed));
    ::close(fd);
    EXPECT_EQ(wide.words, "This picture of 16500 × 2 pixels is too large for WebP, which holds at most 16383 × 16383");
    EXPECT_EQ(std::filesystem::file_size(dir / "wide.webp"), 0u);
}

// A write that fails while libvips' disc sink writes the pixels fails the save with the system's
// cause. Where libvips calls its own thread pool the sink is never told of it, as it stops that
// pool on such a failure in a way the pool may take for a success, and then waits for ever for a
// buffer it never set writing: its line of the failed flush ("wbuffer_write") must not come.
TEST(ImageIo, AWriteThatFailsUnderTheDiscSinkFailsTheSaveWithItsCause) {
    TempDir dir;
    // Noise does not compress: each of these outputs is many times the limit.
    const vips::VImage noise = vips::VImage::gaussnoise(600, 600)
                                   .bandjoin({vips::VImage::gaussnoise(600, 600), vips::VImage::gaussnoise(600, 600)})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                                   .copy_memory();
    for (const std::string suffix : {".png", ".tif", ".jpg"}) {
        SCOPED_TRACE(suffix);
        const int whole = freshFile(dir / ("whole" + suffix));
        ASSERT_GE(whole, 0);
        IoFailure intact;
        EXPECT_FALSE(saveImage(noise, whole, suffix, SaveOptions{100, false, {}}, intact)) << intact.reason();
        ::close(whole);
        EXPECT_TRUE(loadImage(dir / ("whole" + suffix)));

        const int cut = freshFile(dir / ("cut" + suffix));
        ASSERT_GE(cut, 0);
        IoFailure failure;
        std::error_code error;
        {
            const testsupport::FileSizeLimit limit(64u << 10);
            error = saveImage(noise, cut, suffix, SaveOptions{100, false, {}}, failure);
        }
        ::close(cut);
        EXPECT_EQ(error, make_error_code(ErrorCode::SaveFailed));
        EXPECT_EQ(failure.cause, "File too large");
        if (!VipsErrorText::capturing()) {
            EXPECT_EQ(failure.libvips.find("wbuffer_write"), std::string::npos) << failure.libvips;
        }
    }
}

TEST(ImageIo, UntrustedLoadersAreBlocked) {
    TempDir dir;
    const auto svg = dir / "drawing.svg";
    testsupport::writeFile(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                            R"(<rect width="8" height="8" fill="red"/></svg>)");
    const auto pdf = dir / "looks-like.jpg";
    testsupport::writeFile(pdf, "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    EXPECT_EQ(loadImage(svg).error(), make_error_code(ErrorCode::LoadFailed));
    EXPECT_EQ(loadImage(pdf).error(), make_error_code(ErrorCode::LoadFailed));

    // The SVG itself is fine: libvips loads it once the block is lifted (the engine still reads
    // no SVG).
    vips_block_untrusted_set(FALSE);
    bool loadsUnblocked = false;
    try {
        loadsUnblocked = vips::VImage::new_from_file(svg.c_str()).width() == 8;
    } catch (const vips::VError&) {
    }
    vips_block_untrusted_set(TRUE);
    if (vips_foreign_find_load(svg.string().c_str()) != nullptr) {
        EXPECT_TRUE(loadsUnblocked);
    }
}

TEST(ImageIo, SequentialAccessStreamsTheSameImage) {
    TempDir dir;
    const auto path = dir / "a.png";
    ASSERT_FALSE(saveImage(test::makeImage(32, 20), path, {}));
    auto streamed = loadImage(path, LoadAccess::Sequential);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(maxDifference(*streamed, *loadImage(path)), 0.0);
}

TEST(ImageIo, StartsOnceFromManyThreads) {
    std::vector<std::thread> threads;
    TempDir dir;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (loadImage(dir / "missing.png").error() != make_error_code(ErrorCode::LoadFailed)) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
}

// libvips reaches orc's compile and free of its vector code through the program's locked
// definitions, and only then are its vector paths on.
TEST(ImageIo, VectorPathsAreOnOnlyUnderTheCodeLock) {
    ensureVipsStarted();
    EXPECT_TRUE(vectorCodeLocked());
    EXPECT_TRUE(vips_vector_isenabled());
}

// Workers building and freeing resizes of every scale at once, as a run does: the process must
// survive it (orc, which builds libvips' vector code, frees it without a lock).
TEST(ImageIo, ManyThreadsResizingAtOnceKeepTheProcessAlive) {
    ensureVipsStarted();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                vips::VImage image =
                    (vips::VImage::black(97 + t, 89 + i, vips::VImage::option()->set("bands", 3)) + (t * 7 + i))
                        .cast(VIPS_FORMAT_UCHAR);
                const double scale = 0.11 + 0.013 * (t * 60 + i) / 7.0;
                if (resizeImage(image, VIPS_KERNEL_LANCZOS3, scale, scale * 0.9) || image.avg() < 0) ++failures;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
}

// Whether libvips' vector paths survive many workers for long, run by hand on a release build
// (--gtest_also_run_disabled_tests, PELMOR_SOAK_ROUNDS rounds per worker): resizes of every
// scale and kernel, integer convolutions and morphology, each building and freeing its own
// vector code while the others do. Under the sanitizers it has survived minutes even where a
// release build without the code lock crashes within seconds, so a pass there alone proves little.
TEST(ImageIo, DISABLED_VectorCodeSoak) {
    ensureVipsStarted();
    ASSERT_TRUE(vips_vector_isenabled());
    const char* rounds = std::getenv("PELMOR_SOAK_ROUNDS");
    const int perWorker = rounds != nullptr ? std::max(1, std::atoi(rounds)) : 2000;
    const vips::VImage mask = vips::VImage::new_matrixv(3, 3, 0.0, 255.0, 0.0, 255.0, 255.0, 255.0, 0.0, 255.0, 0.0);
    const unsigned workers = std::max(4U, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perWorker; ++i) {
                const int n = static_cast<int>(t) * perWorker + i;
                // Grey or colour, as sharpening takes them.
                const bool colour = (n / 4) % 2 == 1;
                vips::VImage image =
                    (vips::VImage::black(61 + n % 89, 53 + n % 97, vips::VImage::option()->set("bands", colour ? 3 : 1)) +
                     (n % 251))
                        .cast(VIPS_FORMAT_UCHAR)
                        .copy(vips::VImage::option()->set(
                            "interpretation", colour ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
                try {
                    switch (n % 4) {
                    case 0: {
                        const double scale = 0.05 + 0.9 * (n % 173) / 173.0;
                        if (resizeImage(image, n % 6, scale, scale * (0.7 + 0.3 * (n % 5) / 4.0))) ++failures;
                        break;
                    }
                    case 1:
                        image = image.sharpen(vips::VImage::option()->set("sigma", 0.3 + (n % 40) / 10.0));
                        break;
                    case 2:
                        image = image.gaussblur(0.4 + (n % 30) / 6.0,
                                                vips::VImage::option()->set("precision", VIPS_PRECISION_INTEGER));
                        break;
                    default:
                        image = image.morph(mask, n % 8 < 4 ? VIPS_OPERATION_MORPHOLOGY_ERODE
                                                            : VIPS_OPERATION_MORPHOLOGY_DILATE);
                        break;
                    }
                    if (image.avg() < 0) ++failures;
                } catch (const vips::VError& error) {
                    ADD_FAILURE() << error.what();
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
}

TEST(RgbaPixels, ConvertsBandLayouts) {
    struct Case {
        int bands;
        std::uint8_t expectedAlpha;
    };
    for (const Case c : {Case{3, 255}, Case{4, 200}, Case{2, 200}, Case{1, 255}}) {
        const auto rgba = toRgbaPixels(test::makeImage(5, 3, c.bands));
        ASSERT_TRUE(rgba) << c.bands;
        EXPECT_EQ(rgba->width, 5);
        EXPECT_EQ(rgba->height, 3);
        ASSERT_EQ(rgba->pixels.size(), 5U * 3U * 4U);
        EXPECT_EQ(rgba->pixels[3], c.expectedAlpha) << c.bands;
        // The last pixel of the first row: x at its maximum in the red band.
        EXPECT_EQ(rgba->pixels[4 * 4], 255) << c.bands;
    }
}

TEST(RgbaPixels, SixteenBitSamplesAreCastNotRescaled) {
    ensureVipsStarted();
    vips::VImage image = (vips::VImage::black(2, 2, vips::VImage::option()->set("bands", 3)) + 100.0)
                             .cast(VIPS_FORMAT_USHORT)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const auto rgba = toRgbaPixels(image);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->pixels[0], 0);  // 100 / 257 after the sRGB conversion, then cast
}

TEST(ImageOps, ApplyKeepingAlphaSeesOnlyColourBands) {
    int calls = 0;
    int seenBands = 0;
    auto invert = [&](vips::VImage colour) {
        ++calls;
        seenBands = colour.bands();
        return colour.invert();
    };
    const vips::VImage rgba = test::makeImage(4, 4, 4);
    const vips::VImage result = applyKeepingAlpha(rgba, invert);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenBands, 3);
    ASSERT_EQ(result.bands(), 4);
    EXPECT_EQ(result[3].min(), 200.0);
    EXPECT_EQ(result[3].max(), 200.0);

    calls = 0;
    const vips::VImage rgb = test::makeImage(4, 4, 3);
    EXPECT_EQ(applyKeepingAlpha(rgb, invert).bands(), 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenBands, 3);
}

TEST(ImageOps, MaxValueForBandFormats) {
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_UCHAR), 255.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_CHAR), 255.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_USHORT), 65535.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_SHORT), 65535.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_UINT), 4294967295.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_INT), 4294967295.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_FLOAT), 255.0);
    EXPECT_EQ(maxValueFor(VIPS_FORMAT_DPCOMPLEX), 255.0);
}

TEST(VipsLog, WarningsAndErrorsReachTheLogAtTheirLevelAndNothingBelow) {
    auto& log = test::LogCapture::instance();
    ensureVipsStarted();
    const std::size_t before = log.text().size();
    g_log("VIPS", G_LOG_LEVEL_CRITICAL, "critical %d", 1);
    g_log("VIPS", G_LOG_LEVEL_WARNING, "warned %d", 2);
    g_log("VIPS", G_LOG_LEVEL_MESSAGE, "messaged %d", 3);
    g_log("VIPS", G_LOG_LEVEL_INFO, "informed %d", 4);
    g_log("VIPS", G_LOG_LEVEL_DEBUG, "debugged %d", 5);
    vipsLogHandler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_FLAG_RECURSION), "no domain",
                   nullptr);
    vipsLogHandler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_INFO | G_LOG_FLAG_RECURSION), "no info",
                   nullptr);
    // GLib calls it from C: an exception must not leave it.
    EXPECT_TRUE(noexcept(vipsLogHandler(nullptr, G_LOG_LEVEL_INFO, nullptr, nullptr)));
    std::string text = log.text().substr(before);
    EXPECT_NE(text.find("]: [VIPS] critical 1"), std::string::npos) << text;
    // Level names are compared without regard to letter case.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(text.find("[error]: [vips] critical 1"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning]: [vips] warned 2"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning]: [glib] no domain"), std::string::npos) << text;
    for (const char* dropped : {"messaged", "informed", "debugged", "no info"})
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped << " in " << text;
}

// libvips tells of every thumbnail and resample it makes; a batch must not fill the log with it.
TEST(VipsLog, ARealThumbnailLeavesNoLine) {
    auto& log = test::LogCapture::instance();
    TempDir dir;
    const auto file = test::writeImage(dir.path() / "big.jpg", 640, 480);
    const std::size_t before = log.text().size();
    const vips::VImage small = vips::VImage::thumbnail(file.c_str(), 37);
    const vips::VImage resized = vips::VImage::new_from_file(file.c_str()).resize(0.13);
    EXPECT_EQ(small.width(), 37);
    EXPECT_EQ(resized.width(), 83);
    resized.avg();
    const std::string text = log.text().substr(before);
    EXPECT_EQ(text.find("[VIPS]"), std::string::npos) << text;
}

}  // namespace
}  // namespace pelmor::image
