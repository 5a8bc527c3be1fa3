/*
 * Runs picture files in less common sample layouts through the engine and compares what comes out
 * with what a trusted reader of each layout shows. Each form writes a file and a plain reference
 * picture of it; both then go through the same pipelines and their outputs must agree. Two further
 * tests cover the failing side: damaged files must report a failed load, and tiled subsampled
 * YCbCr must be refused with a readable reason. The generators are seeded with fixed numbers, so a
 * form's samples depend on the draws made before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/carriedPipelines.hpp"
#include "pelmor/image/tests/corpus/carriedPicture.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/packagedWriter.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/tiffFields.hpp"
#include "testing/childProcess.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using corpus::TiffLayout;
using corpus::TiffSamples;

void run(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& written) {
    test::runPackagedWriter(argv, folder, written);
}

// A picture of smooth fields with noise, as a photo has, in the layout's samples.
TiffSamples samplesOf(const TiffLayout& layout, std::mt19937_64& random) {
    return corpus::randomSamples(layout, 45, 37, random);
}

// The band format follows the layout: float for IEEE samples, otherwise unsigned 8 or 16 bits, and
// 32 bits for whatever is left. Signed layouts would be taken as unsigned here, so the signed form
// does not build its reference this way.
vips::VImage imageOf(const TiffLayout& layout, const TiffSamples& samples, VipsInterpretation interpretation) {
    const VipsBandFormat format = layout.sampleFormat == SAMPLEFORMAT_IEEEFP ? VIPS_FORMAT_FLOAT
                                  : layout.bits == 8                         ? VIPS_FORMAT_UCHAR
                                  : layout.bits == 16                        ? VIPS_FORMAT_USHORT
                                                                             : VIPS_FORMAT_UINT;
    // new_from_memory goes on pointing at the caller's bytes, and several callers pass temporary
    // samples. The closing copy_memory gives the image pixels of its own, so it can outlive them.
    return vips::VImage::new_from_memory(const_cast<std::uint8_t*>(samples.bytes.data()), samples.bytes.size(),
                                         samples.width, samples.height, layout.bands, format)
        .copy(vips::VImage::option()->set("interpretation", interpretation))
        .copy_memory();
}

// One form of file, and the picture its reader of record shows, written as a file libvips' own
// reader reads as it is.
struct Form {
    std::string name;
    // Both file and reference must exist when this returns. The folder is for intermediate files,
    // which are named after the file's stem so that forms sharing the folder do not overwrite one
    // another.
    std::function<void(const fs::path& file, const fs::path& reference, const fs::path& folder)> write;
};

// 16-bit samples of `bands` bands, the last one alpha when there are 2 or 4, as a PNG.
TiffSamples sixteenBitPng(int bands, const fs::path& path, std::mt19937_64& random) {
    // An even number of bands means that the last one is alpha: 2 is grey with alpha and 4 is
    // RGBA, while 1 and 3 have none.
    const TiffLayout layout{.bits = 16, .bands = bands, .alpha = bands % 2 == 0};
    TiffSamples samples = samplesOf(layout, random);
    imageOf(layout, samples, bands >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16)
        .pngsave(path.c_str());
    return samples;
}

// ImageMagick's float TIFF of a 16-bit PNG, its samples 0 to 1 (SMaxSampleValue 1).
void magickFloat(const fs::path& png, const fs::path& file, const fs::path& folder, bool alpha) {
    std::vector<std::string> argv{"/usr/bin/convert", png.string(), "-depth", "32", "-define",
                                  "quantum:format=floating-point", "-compress", "Zip"};
    // Unassociated alpha leaves the colour samples unmultiplied, as they are in the PNG.
    // Multiplied ones would differ from the reference, which is made from the PNG's samples
    // directly.
    if (alpha) argv.insert(argv.end(), {"-define", "tiff:alpha=unassociated"});
    argv.push_back("TIFF:" + file.string());
    run(argv, folder, file);
}

// Float colour of the PNG's samples 0 to 1 in libvips' own form: linear light, alpha 0 to 255.
void libvipsFloat(const fs::path& png, const fs::path& reference) {
    const vips::VImage sixteen = vips::VImage::new_from_file(png.c_str());
    // Brings 16-bit samples to the range 0 to 1, so 65535 becomes 1.0 and 13107 becomes 0.2. No
    // gamma is undone: the numbers are kept and only labelled as linear light below.
    const vips::VImage unit = sixteen.cast(VIPS_FORMAT_FLOAT) / 65535.0;
    const int bands = unit.bands();
    vips::VImage light = unit.extract_band(0, vips::VImage::option()->set("n", 3));
    if (bands == 4) {
        // Alpha runs to 255 beside colour that runs to 1, so an opaque 65535 goes to 1.0 and then
        // back up to 255.
        light = light.bandjoin(unit[3] * 255.0);
    }
    light.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB)).tiffsave(reference.c_str());
}

// The forms only describe the work; nothing is written until each is called. They hold the
// generator by reference, so it must outlive the list, and they copy the loop variables, which are
// gone by then. Calling them in another order would give them other samples.
std::vector<Form> forms(std::mt19937_64& random) {
    std::vector<Form> list;
    for (const int bands : {4, 1}) {
        // ImageMagick's float TIFF, and tiffcp's copy of it with the floating-point predictor.
        for (const bool copied : {false, true}) {
            // The test looks for "float RGBA" in this name to choose the reference's file type, so
            // the wording matters beyond the messages.
            list.push_back({fmt::format("{} float {}", copied ? "tiffcp" : "ImageMagick", bands == 4 ? "RGBA" : "grey"),
                            [&random, bands, copied](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                                const fs::path png = folder / (file.stem().string() + "-source.png");
                                sixteenBitPng(bands, png, random);
                                // For the copied form ImageMagick's file is only a step on the way
                                // and goes to the scratch folder, and tiffcp writes the file under
                                // test. Otherwise ImageMagick writes that file itself.
                                const fs::path floats = copied ? folder / (file.stem().string() + "-magick.tif") : file;
                                magickFloat(png, floats, folder, bands == 4);
                                if (copied) run({"tiffcp", "-c", "lzw:3", floats.string(), file.string()}, folder, file);
                                // Grey is shown as its samples run, colour as linear light.
                                if (bands == 4) libvipsFloat(png, reference);
                                else fs::copy_file(png, reference);
                            }});
        }
    }
    // libvips' own float grey, 0 to 255 with its alpha, which states no scale; deflate with its
    // predictor as well, which is undone only row by row, in strips of more than the rows examined.
    for (const int bands : {1, 2}) {
        list.push_back({fmt::format("libvips float grey{}", bands == 2 ? " with alpha" : ""),
                        [&random, bands](const fs::path& file, const fs::path& reference, const fs::path&) {
                            sixteenBitPng(bands, reference, random);
                            // Enlarges 45 × 37 to 225 × 444, which gives the file many more rows.
                            // The pixels are brought into memory because the next step overwrites
                            // the very file they are read from.
                            const vips::VImage picture =
                                vips::VImage::new_from_file(reference.c_str()).zoom(5, 12).copy_memory();
                            // The reference keeps the 16-bit samples, and the float file holds the
                            // same ones divided by 257: 65535 becomes 255 and 257 becomes 1.
                            picture.pngsave(reference.c_str());
                            (picture.cast(VIPS_FORMAT_FLOAT) * (255.0 / 65535.0))
                                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                                .tiffsave(file.c_str(), vips::VImage::option()->set(
                                                            "compression", bands == 2 ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE
                                                                                      : VIPS_FOREIGN_TIFF_COMPRESSION_NONE));
                        }});
    }
    list.push_back({"Pillow float grey", [&random](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                        const TiffLayout layout{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1};
                        const TiffSamples samples = samplesOf(layout, random);
                        // The helper returns an error text, empty on success. A failed assertion
                        // leaves only this lambda, so the calling test has to look for it.
                        ASSERT_EQ(corpus::writePillowFloatGrey(file, samples, folder), "");
                        (imageOf(layout, samples, VIPS_INTERPRETATION_B_W) * 65535.0)
                            .rint()
                            .cast(VIPS_FORMAT_USHORT)
                            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16))
                            .pngsave(reference.c_str());
                    }});
    // Unsigned 32 bits, as scientific cameras and stacking programs write them.
    for (const int bands : {4, 3, 1}) {
        list.push_back({fmt::format("32-bit {} bands", bands),
                        [&random, bands](const fs::path& file, const fs::path& reference, const fs::path&) {
                            // The reference divides each sample by 65537, which takes the largest
                            // 32-bit value, 4294967295, to exactly 65535. The division is done in
                            // double because a float cannot hold all 32 bits.
                            const TiffLayout layout{.bits = 32, .bands = bands, .alpha = bands == 4};
                            const TiffSamples samples = samplesOf(layout, random);
                            ASSERT_TRUE(corpus::writeTiff(file, layout, samples));
                            ((imageOf(layout, samples, VIPS_INTERPRETATION_MULTIBAND).cast(VIPS_FORMAT_DOUBLE) / 65537.0)
                                 .rint()
                                 .cast(VIPS_FORMAT_USHORT)
                                 .copy(vips::VImage::option()->set(
                                     "interpretation", bands >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16))
                                 .pngsave(reference.c_str()));
                        }});
    }
    // ImageMagick's YCbCr, uncompressed and LZW, as libtiff's RGBA reader shows it.
    for (const std::string compression : {"None", "LZW"}) {
        list.push_back({"ImageMagick YCbCr " + compression,
                        [&random, compression](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                            const TiffLayout layout{.bands = 3};
                            const fs::path png = folder / (file.stem().string() + "-source.png");
                            imageOf(layout, samplesOf(layout, random), VIPS_INTERPRETATION_sRGB).pngsave(png.c_str());
                            // The TIFF: prefix sets the output format outright, whatever the file
                            // is called.
                            run({"/usr/bin/convert", png.string(), "-colorspace", "YCbCr", "-compress", compression,
                                 "TIFF:" + file.string()},
                                folder, file);
                            const fs::path rgba = folder / (file.stem().string() + "-rgba.tif");
                            // With -n tiff2rgba leaves out the alpha band, so the reference has
                            // three bands like the picture it stands for.
                            run({"tiff2rgba", "-n", file.string(), rgba.string()}, folder, rgba);
                            vips::VImage::new_from_file(rgba.c_str()).pngsave(reference.c_str());
                        }});
    }
    // Uncompressed YCbCr with its colour subsampled 2 × 1 and 2 × 2, as scanners write it (ImageMagick
    // and GDAL subsample only JPEG-compressed YCbCr), as libtiff's RGBA reader shows it.
    for (const auto& [across, down] : {std::pair{2, 1}, std::pair{2, 2}}) {
        list.push_back({fmt::format("YCbCr subsampled {} x {}", across, down),
                        [&random, across, down](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                            const TiffLayout layout{.bands = 3};
                            ASSERT_TRUE(corpus::writeSubsampledYcbcr(file, samplesOf(layout, random), across, down));
                            const fs::path rgba = folder / (file.stem().string() + "-rgba.tif");
                            run({"tiff2rgba", "-n", file.string(), rgba.string()}, folder, rgba);
                            vips::VImage::new_from_file(rgba.c_str()).pngsave(reference.c_str());
                        }});
    }
    // Signed 16 bits, on the scale of unsigned ones as libtiff's RGBA reader shows them.
    list.push_back({"signed 16-bit RGB", [&random](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                        const TiffLayout layout{.bits = 16, .sampleFormat = SAMPLEFORMAT_INT, .bands = 3};
                        ASSERT_TRUE(corpus::writeTiff(file, layout, samplesOf(layout, random)));
                        // The RGBA reader gives 8 bits a sample, so this reference has fewer
                        // levels than the 16-bit file.
                        const fs::path rgba = folder / (file.stem().string() + "-rgba.tif");
                        run({"tiff2rgba", "-n", file.string(), rgba.string()}, folder, rgba);
                        vips::VImage::new_from_file(rgba.c_str()).pngsave(reference.c_str());
                    }});
    // ImageMagick's CMYK of 16 and 8 bits, with alpha and without, through libvips' built-in
    // profile, the alpha as it is.
    for (const auto& [bits, bands] : {std::pair{16, 3}, std::pair{16, 4}, std::pair{8, 4}}) {
        list.push_back({fmt::format("ImageMagick CMYK {}-bit of {} bands", bits, bands),
                        [&random, bits, bands](const fs::path& file, const fs::path& reference, const fs::path& folder) {
                            const TiffLayout layout{.bits = bits, .bands = bands, .alpha = bands == 4};
                            const fs::path png = folder / (file.stem().string() + "-source.png");
                            imageOf(layout, samplesOf(layout, random),
                                    bits == 16 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB)
                                .pngsave(png.c_str());
                            run({"/usr/bin/convert", png.string(), "-colorspace", "CMYK", "-define",
                                 "tiff:alpha=unassociated", "-compress", "LZW", "TIFF:" + file.string()},
                                folder, file);
                            // The reference starts from the finished CMYK file, not from the
                            // source PNG, so ImageMagick's own conversion to ink does not count as
                            // a difference. The first four bands are ink; a fifth, if there is
                            // one, is alpha.
                            const vips::VImage ink = vips::VImage::new_from_file(file.c_str());
                            vips::VImage colour = ink.extract_band(0, vips::VImage::option()->set("n", 4))
                                                      .colourspace(bits == 16 ? VIPS_INTERPRETATION_RGB16
                                                                              : VIPS_INTERPRETATION_sRGB);
                            // Alpha takes no part in the colour conversion and is joined on
                            // afterwards. The cast gives it the colour's band format, since
                            // joining bands of different formats would widen the result.
                            if (ink.bands() == 5) colour = colour.bandjoin(ink[4].cast(colour.format()));
                            colour.pngsave(reference.c_str());
                        }});
    }
    return list;
}

// Each form comes out of each pipeline as its reader of record shows it: the file's output shows
// its reference picture's output of the same pipeline.
TEST(CarriedLayouts, ComeOutAsTheirReadersShowThemThroughEveryPipeline) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::mt19937_64 random(90);
    const fs::path in = dir.path() / "in";
    const fs::path scratch = dir.path() / "scratch";
    fs::create_directories(in);
    fs::create_directories(scratch);
    test::Twins references;
    std::vector<fs::path> inputs;
    int count = 0;
    for (const Form& form : forms(random)) {
        const fs::path file = in / fmt::format("form-{:02}.tif", count);
        // The RGBA float references hold float samples, which PNG cannot store, so they are TIFFs;
        // the rest are PNGs. The number keeps the names of all forms apart.
        const fs::path reference = in / fmt::format("form-{:02}-reference.{}", count, form.name.find("float RGBA") != std::string::npos ? "tif" : "png");
        ++count;
        form.write(file, reference, scratch);
        // A fatal assertion inside write returns from that function alone. Without this check the
        // loop would go on with a missing or half-made file.
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << form.name;
        references.emplace(file, std::pair(form.name, reference));
        // The reference is an input as well, because the comparison is between two outputs of one
        // pipeline and not between an output and the untouched reference.
        inputs.push_back(file);
        inputs.push_back(reference);
    }
    test::expectEachComesOutAsItsTwin(inputs, references, dir.path(), test::watermarkTextIn(scratch));
}

}  // namespace
}  // namespace pelmor::image

namespace pelmor::image {
namespace {

// A file whose pixels cannot be decoded fails its read, whether a step computes them or the save.
TEST(CarriedLayouts, AFileWhosePixelsDoNotDecodeFailsItsRead) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::mt19937_64 random(91);
    std::vector<fs::path> inputs;
    for (const int bands : {3, 4}) {
        const TiffLayout layout{.bits = 16, .bands = bands, .alpha = bands == 4};
        const fs::path path = dir.path() / fmt::format("zstd-{}.tif", bands);
        // The tiles are compressed so that damage stops them from decoding; in uncompressed data
        // it would merely give other pixels. At 16 × 16, a picture of 120 × 90 takes 8 × 6 tiles
        // per file, so the damage can fall well inside the data.
        imageOf(layout, corpus::randomSamples(layout, 120, 90, random),
                VIPS_INTERPRETATION_RGB16)
            .tiffsave(path.c_str(), vips::VImage::option()
                                        ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_ZSTD)
                                        ->set("tile", true)
                                        ->set("tile_width", 16)
                                        ->set("tile_height", 16));
        // Tiles in the middle of the data overwritten; the directory at the end stays whole.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        const long size = static_cast<long>(fs::file_size(path));
        // Junk covers a quarter of the file starting at one third: in 12000 bytes, 4000 to 6999.
        // The header before it and the directory after it are left alone, so the file still opens
        // and fails only when its pixels are wanted.
        std::fseek(file, size / 3, SEEK_SET);
        const std::string junk(static_cast<std::size_t>(size / 4), '\xA5');
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
        inputs.push_back(path);
    }
    // HEIF and AVIF cut inside their coded picture, the boxes before it whole.
    for (const std::string suffix : {".heic", ".avif"}) {
        const TiffLayout layout{.bands = 3};
        const fs::path path = dir.path() / ("coded-" + suffix.substr(1) + suffix);
        imageOf(layout, corpus::randomSamples(layout, 120, 90, random), VIPS_INTERPRETATION_sRGB)
            .heifsave(path.c_str(), vips::VImage::option()->set("effort", 0)->set(
                                        "compression", suffix == ".avif" ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1
                                                                         : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
        // Three fifths are kept, 6000 of 10000 bytes. Multiplying before dividing matters in whole
        // numbers, as 3 / 5 alone would be 0.
        fs::resize_file(path, fs::file_size(path) * 3 / 5);
        inputs.push_back(path);
    }
    // Builds a new action at each call, because the list that takes it is moved into the run.
    const auto half = [] {
        return test::makeAction<ResizeAction>(
            {{"width", 50.0}, {"height", 50.0}, {"dimensionsUnit", std::string("Percent")}});
    };
    for (const std::string format : {"PNG", "JPEG"}) {
        // libvips computes pixels only on demand. Without the resize the first demand comes from
        // the save, and with it the resize also stands between the read and the save; both ways
        // the failure must be put down to the load.
        for (const bool resized : {false, true}) {
            SCOPED_TRACE(format + (resized ? " resized" : ""));
            std::vector<std::unique_ptr<Action>> actions;
            if (resized) actions.push_back(half());
            actions.push_back(test::makeAction<ConvertAction>({{"format", format}}));
            // The four combinations of format and resizing each have an output folder of their
            // own, so no run finds files left by an earlier one.
            const test::JobRun run = test::runJob(inputs, std::move(actions),
                                                  dir.path() / (format + (resized ? "-resized" : "")), ConflictPolicy::Skip);
            // A result that went missing would otherwise just shorten the loop below and go
            // unnoticed.
            ASSERT_EQ(run.results.size(), inputs.size());
            for (const JobFileResult& result : run.results) {
                SCOPED_TRACE(result.input.filename().string());
                EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed)) << test::detailsOf(result);
                EXPECT_FALSE(result.reason.empty());
            }
        }
    }
}

}  // namespace
}  // namespace pelmor::image

namespace pelmor::image {
namespace {

// YCbCr whose colour is subsampled but not JPEG-compressed, as some scanners write it: libvips
// would give its packed samples as RGB. In strips it is read as libtiff's RGBA reader shows it;
// in tiles, which that reader reads only whole, the engine says in plain words that it does not
// read it.
TEST(CarriedLayouts, SubsampledYcbcrWithoutJpegIsReadAsLibtiffShowsItOrFailsInPlainWords) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    constexpr std::uint32_t kSide = 32;
    // Each 2 × 2 block: its four Y samples, then Cb and Cr.
    std::vector<std::uint8_t> packed;
    // 32 × 32 pixels make 256 blocks of 6 bytes, 1536 in all, half of what three full samples a
    // pixel would take. The four Y values differ, so a wrong order within a block changes the
    // picture.
    for (std::uint32_t block = 0; block < kSide * kSide / 4; ++block) {
        packed.insert(packed.end(), {90, 100, 110, 120, 100, 160});
    }
    const fs::path stripped = dir.path() / "scanned.tif";
    const fs::path tiled = dir.path() / "tiled.tif";
    for (const fs::path& path : {stripped, tiled}) {
        TIFF* tiff = test::tiffToWrite(path, {.width = kSide, .height = kSide, .samples = 3, .photometric = PHOTOMETRIC_YCBCR});
        ASSERT_NE(tiff, nullptr);
        // Set before any data is written, because libtiff works out strip and tile sizes for YCbCr
        // from the subsampling.
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        if (path == tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kSide / 2);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, kSide / 2);
            for (std::uint32_t tile = 0; tile < 4; ++tile) {
                // A 16 × 16 tile holds 64 blocks, 384 bytes, a quarter of the packed data. All
                // blocks are alike, so the first quarter serves for each of the four tiles.
                ASSERT_GE(TIFFWriteRawTile(tiff, tile, packed.data(), static_cast<tmsize_t>(packed.size() / 4)), 0);
            }
        } else {
            ASSERT_GE(TIFFWriteRawStrip(tiff, 0, packed.data(), static_cast<tmsize_t>(packed.size())), 0);
        }
        // Closing writes the directory, without which neither tiff2rgba nor the engine could open
        // the file.
        TIFFClose(tiff);
    }
    const fs::path rgba = dir.path() / "rgba.tif";
    run({"tiff2rgba", "-n", stripped.string(), rgba.string()}, dir.path(), rgba);
    const fs::path reference = dir.path() / "reference.png";
    vips::VImage::new_from_file(rgba.c_str()).pngsave(reference.c_str());
    // The tiled file shares a job with the two good ones, so the checks also show that its failure
    // does not stop them.
    const test::JobRun run = test::runJob({stripped, tiled, reference},
                                          test::actionList(test::makeAction<ConvertAction>({{"format", std::string("PNG")}})),
                                          dir.path() / "out", ConflictPolicy::Skip);
    ASSERT_EQ(run.results.size(), 3U);
    // Results are looked up by input path, so the checks do not rely on the order in which they
    // are listed. The map points into run.results, which must stay unchanged while it is used.
    std::map<fs::path, const JobFileResult*> byInput;
    for (const JobFileResult& result : run.results) byInput.emplace(result.input, &result);
    ASSERT_FALSE(byInput.at(stripped)->error) << byInput.at(stripped)->reason;
    ASSERT_FALSE(byInput.at(reference)->error) << byInput.at(reference)->reason;
    // A tolerance of 0 asks for identical pictures; the helper returns a description of the
    // difference, empty if there is none.
    EXPECT_EQ(corpus::pictureDifference(byInput.at(stripped)->output, byInput.at(reference)->output, 0.0), "");
    EXPECT_EQ(byInput.at(tiled)->error, make_error_code(ErrorCode::LoadFailed));
    EXPECT_EQ(byInput.at(tiled)->reason,
              "This kind of TIFF (colour stored at a lower resolution than the picture, not JPEG-compressed) is not supported");
}

}  // namespace
}  // namespace pelmor::image
