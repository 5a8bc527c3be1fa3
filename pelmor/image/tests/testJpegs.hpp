#pragma once

// JPEGs for the engine's tests: a photo-like picture as encoders write it, and the damage that
// disks, copies and downloads do to such files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/tests/corpus/libjpegDecode.hpp"
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"
#include "pelmor/image/tests/corpus/strayBytes.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image::test {

// An 8-bit sRGB picture with what a photo has: gradients, hard edges and grain, so that its
// scan data is as busy as a camera's.
inline vips::VImage photoImage(int width, int height) {
    ensureVipsStarted();
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const vips::VImage x = xy[0];
    const vips::VImage y = xy[1];
    const vips::VImage gradients =
        (x * (255.0 / width)).bandjoin(y * (255.0 / height)).bandjoin((x + y) * (255.0 / (width + height)));
    const vips::VImage edges = ((x / 60.0).floor() + (y / 50.0).floor()).remainder_const({2.0}) * 80.0;
    const vips::VImage grain =
        vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 20.0)->set("seed", 7));
    return (gradients + edges + grain - 40.0)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The picture with its last rows one flat white, as a scanned page's margin.
inline vips::VImage withFlatBottom(const vips::VImage& picture, int rows) {
    const vips::VImage white = vips::VImage::black(picture.width(), rows, vips::VImage::option()->set("bands", 3)) + 255.0;
    return picture.insert(white.cast(picture.format()), 0, picture.height() - rows);
}

// The picture as libvips writes a JPEG of it, baseline or progressive, with a restart marker
// after every so many MCUs where a count is given.
inline std::string jpegOf(const vips::VImage& picture, bool progressive, int restartInterval = 0) {
    VipsBlob* blob = picture.jpegsave_buffer(
        vips::VImage::option()->set("interlace", progressive)->set("restart_interval", restartInterval));
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    std::string bytes(data, size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// The picture (sRGB or one band) as libjpeg itself writes it.
inline std::string libjpegOf(const vips::VImage& picture, const corpus::EncodeOptions& options) {
    return corpus::encodeWithLibjpeg(corpus::pictureFromImage(picture.cast(VIPS_FORMAT_UCHAR)), options);
}

// The picture as libjpeg itself writes it arithmetic-coded (SOF9, or SOF10 when progressive).
inline std::string arithmeticJpegOf(const vips::VImage& picture, bool progressive) {
    corpus::EncodeOptions options;
    options.arithmetic = true;
    options.progressive = progressive;
    return libjpegOf(picture, options);
}

// Where the first scan's entropy-coded data begins.
inline std::size_t scanDataStart(const std::string& jpeg) {
    const std::size_t scan = jpeg.find("\xff\xda");
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[scan + 2]) << 8 |
                                                 static_cast<unsigned char>(jpeg[scan + 3]));
    return scan + 2 + length;
}

// A place at the given share of the way through the scan data (to the end marker), next to no
// FF byte, so that damage there neither splits nor makes a marker.
inline std::size_t placeInScans(const std::string& jpeg, double share) {
    const std::size_t start = scanDataStart(jpeg);
    std::size_t at = start + static_cast<std::size_t>(static_cast<double>(jpeg.size() - 2 - start) * share);
    while (static_cast<unsigned char>(jpeg[at - 1]) == 0xFF || static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        ++at;
    }
    return at;
}

using corpus::markerFreeBytes;

inline std::string withInserted(const std::string& jpeg, double share, std::mt19937& random) {
    const std::size_t at = placeInScans(jpeg, share);
    return jpeg.substr(0, at) + markerFreeBytes(random, 1024) + jpeg.substr(at);
}

inline std::string withDeleted(const std::string& jpeg, double share) {
    const std::size_t at = placeInScans(jpeg, share);
    std::size_t end = at + 1024;
    while (static_cast<unsigned char>(jpeg[end - 1]) == 0xFF || static_cast<unsigned char>(jpeg[end]) == 0xFF) {
        ++end;
    }
    return jpeg.substr(0, at) + jpeg.substr(end);
}

// 48 bytes anywhere in the scan data given other values.
inline std::string withOverwritten(std::string jpeg, std::mt19937& random) {
    const std::size_t start = scanDataStart(jpeg);
    std::uniform_int_distribution<std::size_t> place(start, jpeg.size() - 3);
    for (int done = 0; done < 48;) {
        const std::size_t at = place(random);
        if (static_cast<unsigned char>(jpeg[at - 1]) == 0xFF || static_cast<unsigned char>(jpeg[at]) == 0xFF) {
            continue;
        }
        jpeg[at] = markerFreeBytes(random, 1)[0];
        ++done;
    }
    return jpeg;
}

// 48 bytes in a row anywhere in the scan data given other values, as a bad sector or a botched
// copy leaves them: the decoder often falls back in step after them and says nothing.
inline std::string withOverrun(std::string jpeg, std::mt19937& random) {
    const std::size_t start = scanDataStart(jpeg);
    std::uniform_int_distribution<std::size_t> place(start + 1, jpeg.size() - 51);
    std::size_t at = 0;
    do {
        at = place(random);
    } while (jpeg.find('\xff', at - 1) < at + 49);
    jpeg.replace(at, 48, markerFreeBytes(random, 48));
    return jpeg;
}

// The scan data stops at the share of the way and the file goes on with `rest`: an end marker,
// or another JPEG from its start marker on, as a cut and a botched copy leave it.
inline std::string cutAt(const std::string& jpeg, double share, const std::string& rest) {
    return jpeg.substr(0, placeInScans(jpeg, share)) + rest;
}

// The frame header claims another size; the data stays as it was.
inline std::string claimingSize(std::string jpeg, unsigned width, unsigned height) {
    std::size_t frame = std::string::npos;
    for (const char* marker : {"\xff\xc0", "\xff\xc1", "\xff\xc2"}) {
        frame = std::min(frame, jpeg.find(marker));
    }
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// The transform byte of the file's Adobe marker set to the code.
inline std::string withAdobeTransform(std::string jpeg, char code) {
    const std::size_t adobe = jpeg.find("\xff\xee");
    jpeg[adobe + 15] = code;
    return jpeg;
}

// A progressive file without its last `count` scans, their tables with them, and its end marker
// kept: a file whose copy lost its end yet was closed as whole.
inline std::string withoutLastScans(const std::string& jpeg, int count) {
    std::vector<std::size_t> scans;
    for (std::size_t at = jpeg.find("\xff\xda"); at != std::string::npos; at = jpeg.find("\xff\xda", at + 2)) {
        scans.push_back(at);
    }
    // The data of the scan before the first one removed ends at the first marker after it.
    std::size_t at = scans[scans.size() - static_cast<std::size_t>(count) - 1] + 2;
    for (;; ++at) {
        const auto next = static_cast<unsigned char>(jpeg[at + 1]);
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) {
            break;
        }
    }
    return jpeg.substr(0, at) + "\xff\xd9";
}

using corpus::libjpegWarns;

}  // namespace pelmor::image::test
