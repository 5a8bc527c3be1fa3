#pragma once

#include <filesystem>
#include <vector>

namespace bench {

// count photo-like 4000×3000 JPEGs (quality 90) in the folder, made on first use and kept for
// later runs; a third carry an EXIF orientation, 6 or 8 (orientationOf).
std::filesystem::path corpusFile(const std::filesystem::path& folder, int index);

std::vector<std::filesystem::path> ensureCorpus(const std::filesystem::path& folder, int count, unsigned threads);

// The EXIF orientation of corpus picture `index`: 1, 6 or 8.
int orientationOf(int index);

// One side×side JPEG with EXIF orientation 6, made on first use and kept.
std::filesystem::path ensureHugeFile(const std::filesystem::path& folder, int side);

// Small files of very large pictures, made on first use and kept: a flat 16000×16000 PNG of a few
// hundred kilobytes, the 16000×16000 JPEG of ensureHugeFile and a 6000×6000 interlaced PNG, whose
// loader must hold it whole.
std::vector<std::filesystem::path> ensureLargePictures(const std::filesystem::path& folder);

}  // namespace bench
