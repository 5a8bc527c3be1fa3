#pragma once

// Where a JPEG's picture data lies: the stretches of entropy-coded data of its scans, cut by
// the restart markers, and the places of those markers and of its end.

#include <cstddef>
#include <string>
#include <vector>

namespace pelmor::image::corpus {

struct DataStretch {
    std::size_t begin = 0;
    std::size_t end = 0;  // where the marker after it starts
};

struct JpegLayout {
    std::vector<DataStretch> stretches;
    std::vector<std::size_t> restarts;  // where each restart marker starts
    std::size_t end = std::string::npos;  // where the end marker starts
};

JpegLayout layoutOf(const std::string& jpeg);

}  // namespace pelmor::image::corpus
