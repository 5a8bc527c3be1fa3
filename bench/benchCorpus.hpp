#pragma once

#include <filesystem>
#include <vector>

namespace bench {

// count photo-like 4000×3000 JPEGs (quality 90) in the folder, made on first use and kept for
// later runs; every fourth carries an EXIF orientation.
std::filesystem::path corpusFile(const std::filesystem::path& folder, int index);

std::vector<std::filesystem::path> ensureCorpus(const std::filesystem::path& folder, int count, unsigned threads);

}  // namespace bench
