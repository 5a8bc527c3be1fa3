/*
 * Draws the benchmarks' picture files with libvips and leaves them on disk, so that a later run
 * finds them and skips the work. A picture is first written under a name starting with ".partial-"
 * in the target folder and renamed when complete, so a file under its final name was written to
 * the end. The ensure functions start libvips and create the folder before they draw. Missing
 * corpus pictures are shared out among threads through an atomic counter, while the large ones are
 * made one after another.
 */
#include "benchCorpus.hpp"

#include <atomic>
#include <functional>
#include <fmt/format.h>
#include <iostream>
#include <random>
#include <thread>

#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"

namespace bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Gradients, shapes, text and grain: content with real entropy, so that decoding, resampling
// and encoding cost what they cost on photographs.
vips::VImage makePicture(int index) {
    // The seed depends on the index alone, so pictures differ from one another whichever thread
    // makes them: index 2 is seeded with 15855. The grain added further down does not draw from
    // this generator.
    std::mt19937 random(static_cast<unsigned>(index) * 7919U + 17U);
    // Each call advances the one generator, so adding or removing a draw changes the values that
    // later draws in the picture get.
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };

    vips::VImage xy = vips::VImage::xyz(kWidth, kHeight);
    vips::VImage x = xy[0];
    vips::VImage y = xy[1];
    const double phase = uniform(0.0, 360.0);
    // The ramps stop short of black and white, red running from 30 to just under 230 and green
    // from 40 to just under 220, which leaves room for the grain on both sides.
    vips::VImage red = x * (200.0 / kWidth) + 30.0;
    vips::VImage green = y * (180.0 / kHeight) + 40.0;
    // libvips takes the sine's angle in degrees, so phase covers one full turn. Blue swings
    // between 38 and 218.
    vips::VImage blue = ((x + y) * uniform(0.05, 0.2) + phase).sin() * 90.0 + 128.0;
    // The draw calls below paint into the image's own pixels, so the lazy pipeline has to be
    // rendered into memory first.
    vips::VImage picture = red.bandjoin(green).bandjoin(blue).cast(VIPS_FORMAT_UCHAR).copy_memory();

    // Even steps draw circles and odd ones filled rectangles. Of the circles those at 0, 4, 8 and
    // so on are filled, the others outlines: 10 discs, 10 rings and 20 rectangles.
    for (int i = 0; i < 40; ++i) {
        const std::vector<double> ink{uniform(0, 255), uniform(0, 255), uniform(0, 255)};
        const int cx = static_cast<int>(uniform(0, kWidth));
        const int cy = static_cast<int>(uniform(0, kHeight));
        if (i % 2 == 0) {
            picture.draw_circle(ink, cx, cy, static_cast<int>(uniform(20, 400)),
                                vips::VImage::option()->set("fill", i % 4 == 0));
        } else {
            picture.draw_rect(ink, cx, cy, static_cast<int>(uniform(40, 900)), static_cast<int>(uniform(40, 600)),
                              vips::VImage::option()->set("fill", true));
        }
    }

    const std::string caption = fmt::format("Pelmor corpus picture {:04} — batch throughput, grain and edges", index);
    vips::VImage text = vips::VImage::text(caption.c_str(), vips::VImage::option()->set("dpi", 600)->set("width", 3600));
    // A text 3500 wide gets a tx from 0 to 499. The max keeps the range from being empty or
    // reversed when the text is as large as the picture, and tx is then 0.
    const int tx = static_cast<int>(uniform(0, std::max(1, kWidth - text.width())));
    const int ty = static_cast<int>(uniform(0, std::max(1, kHeight - text.height())));
    vips::VImage mask = text.embed(tx, ty, kWidth, kHeight);
    // With blend the mask's values are mixing weights rather than a yes or no, so the soft edges
    // of the letters survive.
    picture = mask.ifthenelse(std::vector<double>{250.0, 250.0, 245.0}, picture,
                              vips::VImage::option()->set("blend", true));

    // Three separate noise images, one for each band, give coloured grain.
    vips::VImage grain = vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 10.0));
    grain = grain.bandjoin(vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 10.0)))
                .bandjoin(vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 10.0)));
    // gaussnoise has a mean of 128 by default, so taking 128 off leaves the brightness as it was.
    // The cast clips: 250 with a noise value of 140 comes to 262 and is stored as 255.
    picture = (picture + grain - 128.0).cast(VIPS_FORMAT_UCHAR);
    picture = picture.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // A third were taken with the camera turned, one way or the other.
    if (const int orientation = orientationOf(index); orientation != 1) {
        // Only the tag is set, on a copy with its own header. The pixels are not turned, so the
        // stored size stays 4000 by 3000.
        picture = picture.copy();
        picture.set("orientation", orientation);
    }
    return picture;
}

// Gradients and grain at the size of a stitched panorama, computed line by line as it is
// written, so that making it needs little memory.
vips::VImage makeHugePicture(int side) {
    vips::VImage xy = vips::VImage::xyz(side, side);
    vips::VImage red = xy[0] * (200.0 / side) + 30.0;
    vips::VImage green = xy[1] * (180.0 / side) + 40.0;
    // A hundredth of a degree per pixel: at a side of 16000 the far corner reaches about 320
    // degrees, not quite one wave.
    vips::VImage blue = ((xy[0] + xy[1]) * 0.01).sin() * 90.0 + 128.0;
    // One band of noise is added to all three colours, so the grain here is grey, unlike
    // makePicture's.
    vips::VImage grain = vips::VImage::gaussnoise(side, side, vips::VImage::option()->set("sigma", 12.0));
    vips::VImage picture = (red.bandjoin(green).bandjoin(blue) + grain - 128.0).cast(VIPS_FORMAT_UCHAR);
    picture = picture.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    picture.set("orientation", 6);
    return picture;
}

// Flat colour crossed by bands: compresses to almost nothing however large it is.
vips::VImage makeFlatPicture(int side) {
    vips::VImage xy = vips::VImage::xyz(side, side);
    // The bands run diagonally, side / 16 pixels wide along a row. At 16000 the point (400, 700)
    // gives 1100 / 1000, cut to 1, which is odd and takes the first colour. The side must be at
    // least 16, or the integer division gives 0.
    vips::VImage bands = ((xy[0] + xy[1]) / (side / 16)).cast(VIPS_FORMAT_INT) % 2;
    vips::VImage picture = bands.ifthenelse(std::vector<double>{210.0, 190.0, 160.0},
                                            std::vector<double>{60.0, 90.0, 120.0});
    return picture.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Existence is the only test, so after a change to the drawing code the old file has to be deleted
// to be made anew. If write throws, the rename is not reached and the next run starts over.
void writeOnce(const std::filesystem::path& file, const std::function<void(const std::filesystem::path&)>& write) {
    if (std::filesystem::exists(file)) {
        return;
    }
    std::cerr << "making " << file << " …\n";
    const std::filesystem::path partial = file.parent_path() / (".partial-" + file.filename().string());
    write(partial);
    std::filesystem::rename(partial, file);
}

}  // namespace

std::vector<std::filesystem::path> ensureLargePictures(const std::filesystem::path& folder) {
    pelmor::image::ensureVipsStarted();
    std::filesystem::create_directories(folder);
    const std::filesystem::path flat = folder / "flat-16000.png";
    writeOnce(flat, [](const std::filesystem::path& to) { makeFlatPicture(16000).pngsave(to.c_str()); });
    const std::filesystem::path interlaced = folder / "interlaced-6000.png";
    writeOnce(interlaced, [](const std::filesystem::path& to) {
        makeHugePicture(6000).pngsave(to.c_str(), vips::VImage::option()->set("interlace", true));
    });
    return {flat, ensureHugeFile(folder, 16000), interlaced};
}

// Indexes 1, 7, 13 give 6 and 4, 10, 16 give 8. makePicture writes this value into the file, so
// changing the mapping puts it at odds with a corpus already on disk.
int orientationOf(int index) {
    switch (index % 6) {
    case 1: return 6;
    case 4: return 8;
    default: return 1;
    }
}

std::filesystem::path ensureHugeFile(const std::filesystem::path& folder, int side) {
    pelmor::image::ensureVipsStarted();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / fmt::format("huge-{}.jpg", side);
    if (!std::filesystem::exists(file)) {
        std::cerr << "making a " << side << "x" << side << " picture in " << folder << " …\n";
        // write_to_file picks the format from the suffix, so the partial name has to end in .jpg
        // too.
        const std::filesystem::path partial = folder / fmt::format(".partial-huge-{}.jpg", side);
        makeHugePicture(side).write_to_file(partial.c_str(), vips::VImage::option()->set("Q", 90));
        std::filesystem::rename(partial, file);
    }
    return file;
}

std::filesystem::path corpusFile(const std::filesystem::path& folder, int index) {
    return folder / fmt::format("photo-{:04}.jpg", index);
}

// The result is in index order, whether a file was found or made, and only the gaps are drawn. A
// count of 0 gives an empty list, and 0 threads count as one.
std::vector<std::filesystem::path> ensureCorpus(const std::filesystem::path& folder, int count, unsigned threads) {
    pelmor::image::ensureVipsStarted();
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    std::vector<int> missing;
    for (int i = 0; i < count; ++i) {
        files.push_back(corpusFile(folder, i));
        if (!std::filesystem::exists(files.back())) {
            missing.push_back(i);
        }
    }
    if (missing.empty()) {
        return files;
    }
    std::cerr << "making " << missing.size() << " corpus pictures in " << folder << " …\n";
    // The workers already supply the parallelism, so libvips is held to one thread per picture
    // meanwhile. The setting is process-wide, hence it is put back at the end.
    const int previous = vips_concurrency_get();
    vips_concurrency_set(1);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1U, threads); ++t) {
        workers.emplace_back([&] {
            // next++ hands each position to one worker only. With 3 missing and 2 workers they
            // draw 0, 1 and 2, and then 3 and 4 end the two loops. The vectors are not resized
            // meanwhile, so reading them needs no lock.
            for (std::size_t k = next++; k < missing.size(); k = next++) {
                const int index = missing[k];
                const std::filesystem::path partial = folder / fmt::format(".partial-{:04}.jpg", index);
                makePicture(index).write_to_file(partial.c_str(), vips::VImage::option()->set("Q", 90));
                std::filesystem::rename(partial, files[static_cast<std::size_t>(index)]);
            }
        });
    }
    // The workers refer to this function's locals, so they must be done before it returns.
    for (auto& worker : workers) {
        worker.join();
    }
    vips_concurrency_set(previous);
    return files;
}

}  // namespace bench
