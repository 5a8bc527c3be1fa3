#pragma once

// JPEGs of the corpus that other writers make: libvips' saver in this process, and the Debian
// programs jpegtran (lossless transforms), ImageMagick's convert and GraphicsMagick's gm convert.

#include <filesystem>
#include <string>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"

namespace pelmor::image::corpus {

struct VipsJpegOptions {
    int quality = 75;
    int subsampleMode = 0;  // VipsForeignSubsample: auto, on, off
    bool interlace = false;
    bool optimizeCoding = false;
    int restartInterval = 0;
};

std::string encodeWithVips(const Picture& picture, const VipsJpegOptions& options);

// The bytes a libvips saver wrote into memory; the blob is let go.
std::string bytesOfBlob(VipsBlob* blob);

// The program's output for an input file made of `input` (its name ending in `suffix`): "{in}"
// and "{out}" in the arguments (a word of their own, or inside one) name the files, made in the scratch folder. Throws
// std::runtime_error with what the program said where it writes nothing, or fails: libjpeg's
// programs exit with 2 where they only warned, a success where `warningsPass`.
std::string runWriter(std::vector<std::string> argv, const std::string& input, const std::string& suffix,
                      const std::filesystem::path& scratch, bool warningsPass = false);

// The picture as a PGM or PPM file, the input every one of the programs reads.
std::string netpbmOf(const Picture& picture);

}  // namespace pelmor::image::corpus
