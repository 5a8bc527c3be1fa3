/*
 * Writes TIFFs in the layouts of numeric software and checks how the engine reads, refuses and
 * saves them. In the first test a generator builds pairs of a form and a control that show the
 * same picture, both are written to disk, and every form has to come out of the pipelines as its
 * control does. Two further tests feed float files through real jobs and look at the refusal of
 * 64-bit samples and at the depth of what is saved. Pixel values come from small functions of
 * position, and the random ones are remembered so that both files of a pair hold the same noise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/tiffFields.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// A TIFF as numeric writers (tifffile, GDAL, tiffcp of their files) lay it out: samples of any
// depth, extra samples of any kind, the floating-point predictor.
struct Written {
    // Size, depth, samples per pixel, photometric kind and compression. The members after it are
    // tags that writeTiff sets itself.
    test::TiffFields fields;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::vector<std::uint16_t> extra = {};
    std::uint16_t predictor = PREDICTOR_NONE;
};

// Writes the samples, row by row and a pixel's side by side, at the form's depth.
void writeTiff(const fs::path& path, const Written& form, const std::vector<double>& samples) {
    // A fatal assertion returns from this function only, so callers ask HasFatalFailure afterwards
    // before they use the file.
    TIFF* tiff = test::tiffToWrite(path, form.fields);
    ASSERT_NE(tiff, nullptr);
    // The tags go in before the first strip, because libtiff refuses most changes to them once
    // writing has begun.
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, form.sampleFormat);
    if (!form.extra.empty()) {
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(form.extra.size()), form.extra.data());
    }
    // libtiff knows this tag only for codecs with a predictor, such as Deflate, so uncompressed
    // files are left without it.
    if (form.predictor != PREDICTOR_NONE) {
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, form.predictor);
    }
    // Works for whole numbers of 8 or 16 bits and floats of 32 or 64. Other combinations do not
    // match the branches below.
    const std::size_t sampleBytes = form.fields.bits / 8U;
    std::vector<std::uint8_t> bytes(samples.size() * sampleBytes);
    for (std::size_t at = 0; at < samples.size(); ++at) {
        // Samples are copied in as bytes, in the machine's own order, so the buffer needs no
        // alignment.
        std::uint8_t* to = bytes.data() + at * sampleBytes;
        if (form.sampleFormat == SAMPLEFORMAT_IEEEFP && form.fields.bits == 64) {
            std::memcpy(to, &samples[at], 8);
        } else if (form.sampleFormat == SAMPLEFORMAT_IEEEFP) {
            const auto single = static_cast<float>(samples[at]);
            std::memcpy(to, &single, 4);
        } else if (form.fields.bits == 16) {
            const auto sixteen = static_cast<std::uint16_t>(std::lround(samples[at]));
            std::memcpy(to, &sixteen, 2);
        } else {
            *to = static_cast<std::uint8_t>(std::lround(samples[at]));
        }
    }
    // A pixel's samples lie side by side, so one row holds them all: 61 pixels of five 8-bit
    // samples make 305 bytes.
    const std::size_t rowBytes = form.fields.width * form.fields.samples * sampleBytes;
    // Zero stands for one strip that holds the whole picture.
    const std::uint32_t rows = form.fields.rowsPerStrip == 0 ? form.fields.height : form.fields.rowsPerStrip;
    for (std::uint32_t top = 0, strip = 0; top < form.fields.height; top += rows, ++strip) {
        // The last strip may be short. With 47 rows in strips of 10 it would hold 7, and a full
        // count would read past the buffer.
        const std::uint32_t count = std::min(rows, form.fields.height - top);
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, strip, bytes.data() + top * rowBytes, static_cast<tmsize_t>(count * rowBytes)), 0);
    }
    TIFFClose(tiff);
}

// A pixel's samples: colour, then whatever else it holds.
using Pixel = std::function<std::vector<double>(std::uint32_t x, std::uint32_t y)>;

// Goes along each row before the next, the order in which writeTiff lays out its buffer.
std::vector<double> samplesOf(std::uint32_t width, std::uint32_t height, const Pixel& pixel) {
    std::vector<double> samples;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::vector<double> one = pixel(x, y);
            samples.insert(samples.end(), one.begin(), one.end());
        }
    }
    return samples;
}

// The sRGB curve undone, from 0 to 255 down to linear light from 0 to 1. For example 255 gives 1,
// 128 about 0.216, and 10, on the straight part near black, about 0.003.
double linearOf(double encoded) {
    const double unit = encoded / 255.0;
    return unit <= 0.04045 ? unit / 12.92 : std::pow((unit + 0.055) / 1.055, 2.4);
}

// A file of another writer's layout, and its control: a file of the same picture that the
// engine reads right.
struct Pair {
    // Shown in failure messages to tell which layout went wrong.
    std::string name;
    Written form;
    std::vector<double> samples;
    Written control;
    std::vector<double> controlSamples;
};

constexpr std::uint32_t kWidth = 61;
constexpr std::uint32_t kHeight = 47;

// Leaves the rows per strip at their default; a form that needs another value sets it on the
// result.
test::TiffFields fieldsOf(std::uint16_t bits, std::uint16_t samples, std::uint16_t photometric,
                          std::uint16_t compression = COMPRESSION_NONE, std::uint32_t width = kWidth,
                          std::uint32_t height = kHeight) {
    return {.width = width, .height = height, .bits = bits, .samples = samples, .photometric = photometric,
            .compression = compression};
}

std::vector<Pair> pairs(std::mt19937_64& random) {
    // The picture takes a sixteenth of this, under 16 levels on top of its slope, while the data
    // bands take the full range. A data band mistaken for colour or alpha would thus change the
    // picture plainly.
    std::uniform_real_distribution<double> noise(0.0, 255.0);
    // Smooth fields with noise, as photos have, and bands of data beside them.
    const auto grey = [&](std::uint32_t x, std::uint32_t y) { return std::round(40.0 + x * 2.0 + y + noise(random) / 16.0); };
    const auto data = [&](std::uint32_t, std::uint32_t) { return std::round(noise(random)); };
    // Runs from 0 in the first column to 255 in column 60. Column 30 gives 127.5, rounded to 128.
    const auto alpha = [](std::uint32_t x, std::uint32_t) { return std::round(x * 255.0 / (kWidth - 1)); };
    std::vector<Pair> list;
    // Both functions are asked at each position, the form's first. They must agree on the noise,
    // so those that draw random numbers are wrapped in once.
    const auto add = [&](std::string name, Written form, const Pixel& pixel, Written control, const Pixel& shown) {
        const std::uint32_t width = form.fields.width;
        const std::uint32_t height = form.fields.height;
        std::vector<double> samples;
        std::vector<double> controlSamples;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::vector<double> all = pixel(x, y);
                samples.insert(samples.end(), all.begin(), all.end());
                const std::vector<double> seen = shown(x, y);
                controlSamples.insert(controlSamples.end(), seen.begin(), seen.end());
            }
        }
        // The control is the form's picture: its samples of the pixel, as the writer drew them.
        list.push_back({std::move(name), std::move(form), std::move(samples), std::move(control), std::move(controlSamples)});
    };
    // Pixels drawn once each: the control's samples are taken from the form's.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<double>> drawn;
    // Keeps the samples of each position the first time they are asked for and returns the same
    // ones later. Without it the control would get noise of its own and differ from its form. The
    // returned functions refer to a local map, so they may be used only while pairs runs.
    const auto once = [&drawn](const Pixel& pixel) {
        return [&drawn, pixel](std::uint32_t x, std::uint32_t y) {
            // Inserts an empty entry only if the position is new, so one lookup both tests for it
            // and makes room.
            auto [at, fresh] = drawn.try_emplace({x, y});
            if (fresh) at->second = pixel(x, y);
            return at->second;
        };
    };
    // Picks samples by index. Keeping 0 to 3 of RGB with alpha and one data band drops the fifth.
    const auto firstOf = [](std::vector<int> kept, Pixel all) {
        return [kept, all](std::uint32_t x, std::uint32_t y) {
            const std::vector<double> samples = all(x, y);
            std::vector<double> shown;
            for (const int at : kept) shown.push_back(samples[static_cast<std::size_t>(at)]);
            return shown;
        };
    };
    // The map is keyed by position alone, so it must be emptied before each form. Otherwise a form
    // would get the previous one's samples, even in the wrong number.
    const auto fresh = [&drawn] { drawn.clear(); };

    // Extra samples that are data (ExtraSamples 0): grey + 1, RGB + 1, RGB + alpha + 1, grey + 4
    // (GDAL's five bands), 16-bit RGB + 2; the control holds the picture without them.
    struct Extra {
        std::string name;
        std::uint16_t bits;
        std::uint16_t photometric;
        std::vector<std::uint16_t> extra;
    };
    for (const Extra& extra : std::vector<Extra>{
             {"grey + 1 unspecified", 8, PHOTOMETRIC_MINISBLACK, {EXTRASAMPLE_UNSPECIFIED}},
             {"RGB + 1 unspecified", 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNSPECIFIED}},
             {"RGB + alpha + 1 unspecified", 8, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED}},
             {"grey + 4 unspecified", 8, PHOTOMETRIC_MINISBLACK, std::vector<std::uint16_t>(4, EXTRASAMPLE_UNSPECIFIED)},
             {"16-bit RGB + 2 unspecified", 16, PHOTOMETRIC_RGB, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED}},
         }) {
        fresh();
        const int colours = extra.photometric == PHOTOMETRIC_RGB ? 3 : 1;
        // Multiplying by 257 spreads 8 bits exactly over 16, as 255 × 257 is 65535.
        const double scale = extra.bits == 16 ? 257.0 : 1.0;
        // Each colour band draws noise of its own, so the bands are not mere copies shifted by 20.
        const Pixel pixel = once([&, colours, scale, extra](std::uint32_t x, std::uint32_t y) {
            std::vector<double> samples;
            for (int band = 0; band < colours; ++band) samples.push_back((grey(x, y) + band * 20.0) * scale);
            for (const std::uint16_t kind : extra.extra) {
                samples.push_back((kind == EXTRASAMPLE_UNASSALPHA ? alpha(x, y) : data(x, y)) * scale);
            }
            return samples;
        });
        std::vector<int> kept;
        for (int band = 0; band < colours; ++band) kept.push_back(band);
        std::vector<std::uint16_t> controlExtra;
        // Alpha is part of the picture and stays in the control, at the index right after the
        // colours. Only the first extra sample is looked at, so a form with alpha must list it
        // first.
        if (extra.extra.front() == EXTRASAMPLE_UNASSALPHA) {
            kept.push_back(colours);
            controlExtra.push_back(EXTRASAMPLE_UNASSALPHA);
        }
        // Grey with four extras makes five samples; so does RGB with alpha and one more, whose
        // control has four.
        const auto bands = static_cast<std::uint16_t>(colours + static_cast<int>(extra.extra.size()));
        // The form is compressed and its control is not, so the two differ in compression as well
        // as in bands.
        add(extra.name,
            {.fields = fieldsOf(extra.bits, bands, extra.photometric, COMPRESSION_ADOBE_DEFLATE), .extra = extra.extra},
            pixel,
            {.fields = fieldsOf(extra.bits, static_cast<std::uint16_t>(kept.size()), extra.photometric),
             .extra = controlExtra},
            firstOf(kept, pixel));
    }

    // Float RGBA whose alpha runs 0 to 1, stating no scale, with the floating-point predictor:
    // the control is its 8-bit twin with the same alpha.
    fresh();
    {
        const Pixel eight = once([&](std::uint32_t x, std::uint32_t y) {
            return std::vector<double>{grey(x, y), grey(x, y) + 30.0, 200.0 - y * 2.0, alpha(x, y)};
        });
        // The colours are turned into linear light, but alpha is only divided by 255: it is
        // coverage and has no curve. Both functions share the remembered samples, so the twins
        // hold the same noise.
        const Pixel floats = [eight](std::uint32_t x, std::uint32_t y) {
            const std::vector<double> samples = eight(x, y);
            return std::vector<double>{linearOf(samples[0]), linearOf(samples[1]), linearOf(samples[2]), samples[3] / 255.0};
        };
        add("float RGBA, alpha 0 to 1", 
            {.fields = fieldsOf(32, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE),
             .sampleFormat = SAMPLEFORMAT_IEEEFP,
             .extra = {EXTRASAMPLE_UNASSALPHA},
             .predictor = PREDICTOR_FLOATINGPOINT},
            floats, {.fields = fieldsOf(8, 4, PHOTOMETRIC_RGB), .extra = {EXTRASAMPLE_UNASSALPHA}}, eight);
    }

    // Float grey 0 to 255 in one compressed strip whose first rows are black, past the rows a look
    // at the strip's start would see: the control is the same picture in strips of 10 rows.
    fresh();
    {
        constexpr std::uint32_t kSide = 300;
        // Black rows fit a scale of 0 to 1 as well as one of 0 to 255. Only from row 80 on do
        // larger values show which it is.
        const Pixel dark = once([&](std::uint32_t x, std::uint32_t y) {
            return std::vector<double>{y < 80 ? 0.0 : std::round(x * 255.0 / (kSide - 1))};
        });
        Written form{.fields = fieldsOf(32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, kSide, kSide),
                     .sampleFormat = SAMPLEFORMAT_IEEEFP, .extra = {}};
        // Copies everything but the strips. With 10 rows in each, the first eight strips are black
        // and the ninth already shows the range.
        Written control = form;
        control.fields.rowsPerStrip = 10;
        add("float grey 0 to 255, one strip, dark top", form, dark, control, dark);
    }
    return list;
}

// Each form of another writer comes out of each pipeline as its control does: the picture that
// libtiff's RGBA reader (or, for floats, which it does not read, the samples) shows.
TEST(WritersLayouts, ComeOutAsTheirControlsThroughEveryPipeline) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    // A fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937_64 random(2026);
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    std::vector<fs::path> inputs;
    test::Twins controls;
    int count = 0;
    for (const Pair& pair : pairs(random)) {
        const fs::path file = in / fmt::format("form-{:02}.tif", count);
        const fs::path control = in / fmt::format("form-{:02}-control.tif", count);
        ++count;
        writeTiff(file, pair.form, pair.samples);
        writeTiff(control, pair.control, pair.controlSamples);
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << pair.name;
        // Only forms are keys here, each with its name and its control, though both files go
        // through the same pipelines.
        controls.emplace(file, std::pair(pair.name, control));
        inputs.push_back(file);
        inputs.push_back(control);
    }
    test::expectEachComesOutAsItsTwin(inputs, controls, dir.path(), test::watermarkTextIn(dir.path()));
}

// An intact float64 TIFF is no damaged file: it is refused as a kind the engine does not read,
// while its float32 twin is read.
TEST(WritersLayouts, Float64IsRefusedAsAKindNotDamage) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    // The largest value is (60 + 46) / 200 = 0.53, so the samples stay within 0 to 1.
    const Pixel pixel = [](std::uint32_t x, std::uint32_t y) { return std::vector<double>{(x + y) / 200.0}; };
    const std::vector<double> samples = samplesOf(kWidth, kHeight, pixel);
    const fs::path wide = dir.path() / "wide.tif";
    const fs::path single = dir.path() / "single.tif";
    // Both files get the same samples and tags, which leaves the depth as the only reason for one
    // to be refused.
    for (const auto& [path, bits] : {std::pair{wide, 64}, std::pair{single, 32}}) {
        writeTiff(path, {.fields = fieldsOf(static_cast<std::uint16_t>(bits), 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE),
                         .sampleFormat = SAMPLEFORMAT_IEEEFP, .extra = {}},
                  samples);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    for (const std::string format : {"PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        // Both files go into one job, so this also shows that refusing one does not keep the other
        // from being saved.
        const test::JobRun run = test::runJob({wide, single}, test::actionList(test::makeAction<ConvertAction>({{"format", format}})),
                                              dir.path() / format, ConflictPolicy::Skip);
        ASSERT_EQ(run.results.size(), 2U);
        for (const JobFileResult& result : run.results) {
            // Results are told apart by their input, so their order does not matter.
            if (result.input == single) {
                EXPECT_FALSE(result.error) << test::detailsOf(result);
                continue;
            }
            EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed));
            // The code above says only that loading failed. It is the reason that tells an
            // unsupported kind from a damaged file.
            EXPECT_EQ(result.reason, "This kind of TIFF (64-bit floating-point samples) is not supported");
        }
    }
}

// Float grey holds far more levels than 8 bits: a saver of 16 bits keeps them, after a Watermark
// too, as it keeps float colour's; Convert TIFF keeps the floats.
TEST(WritersLayouts, FloatGreyIsSavedInSixteenBits) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    constexpr std::uint32_t kSide = 64;
    const fs::path grey = dir.path() / "grey.tif";
    const fs::path colour = dir.path() / "colour.tif";
    // Gives each of the 64 × 64 pixels a level of its own, from 0 to 4095 / 4095 = 1.
    const Pixel fine = [](std::uint32_t x, std::uint32_t y) { return std::vector<double>{(y * kSide + x) / 4095.0}; };
    writeTiff(grey, {.fields = fieldsOf(32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, kSide, kSide), .sampleFormat = SAMPLEFORMAT_IEEEFP, .extra = {}},
              samplesOf(kSide, kSide, fine));
    const Pixel fineColour = [fine](std::uint32_t x, std::uint32_t y) { return std::vector<double>(3, fine(x, y)[0]); };
    writeTiff(colour, {.fields = fieldsOf(32, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, kSide, kSide), .sampleFormat = SAMPLEFORMAT_IEEEFP, .extra = {}},
              samplesOf(kSide, kSide, fineColour));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const fs::path text = test::watermarkTextIn(dir.path());
    struct Case {
        std::string name;
        // A function rather than a list, because actions are held by unique pointers and cannot be
        // copied out of the table.
        std::function<std::vector<std::unique_ptr<Action>>()> actions;
        VipsBandFormat format;
    };
    const auto convert = [](const std::string& format) { return test::makeAction<ConvertAction>({{"format", format}}); };
    const std::vector<Case> cases{
        {"Convert PNG", [&] { return test::actionList(convert("PNG")); }, VIPS_FORMAT_USHORT},
        {"Watermark + PNG",
         [&] {
             // Small type covers little of a picture this size, so most of its levels survive to
             // be counted.
             return test::actionList(test::makeAction<WatermarkAction>({{"textFile", text.string()}, {"fontSize", 8.0}}),
                                     convert("PNG"));
         },
         VIPS_FORMAT_USHORT},
        {"Watermark + TIFF",
         [&] {
             return test::actionList(test::makeAction<WatermarkAction>({{"textFile", text.string()}, {"fontSize", 8.0}}),
                                     convert("TIFF"));
         },
         VIPS_FORMAT_FLOAT},
        {"Convert TIFF", [&] { return test::actionList(convert("TIFF")); }, VIPS_FORMAT_FLOAT},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case writes to its own folder, so equal output names from two cases do not meet.
        const test::JobRun run = test::runJob({grey, colour}, each.actions(), dir.path() / each.name, ConflictPolicy::Skip);
        ASSERT_EQ(run.results.size(), 2U);
        for (const JobFileResult& result : run.results) {
            SCOPED_TRACE(result.input.filename().string());
            ASSERT_FALSE(result.error) << test::detailsOf(result);
            const vips::VImage saved = vips::VImage::new_from_file(result.output.c_str());
            EXPECT_EQ(saved.format(), each.format);
            // The grey's 4096 levels.
            if (each.format == VIPS_FORMAT_USHORT && result.input == grey) {
                // Bins in use become 255 and the rest 0, so the average over 255, times 65536
                // bins, is the number of distinct levels. A picture that had passed through 8 bits
                // would have at most 256.
                EXPECT_GT((saved[0].hist_find() > 0).avg() * 65536.0 / 255.0, 3000.0);
            }
        }
    }
}

}  // namespace
}  // namespace pelmor::image
