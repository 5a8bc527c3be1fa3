#pragma once

// A picture written by libjpeg's encoder through its interface, with the options its cjpeg offers.

#include <string>
#include <vector>

#include <jpeglib.h>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"

namespace pelmor::image::corpus {

enum class Sampling { S444, S422, S420, S411, S440, Grey };

std::string samplingName(Sampling sampling);

// One scan of a script: its components (in frame order), spectral band and successive
// approximation bits.
struct ScanScript {
    std::vector<int> components;
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
};

struct EncodeOptions {
    int quality = 75;
    bool forceBaseline = false;  // quality below 25 keeps 8-bit tables
    Sampling sampling = Sampling::S420;
    unsigned restartInterval = 0;  // in MCUs
    int restartRows = 0;           // in MCU rows, where no interval in MCUs is given
    bool optimize = false;
    bool progressive = false;      // libjpeg's own script, where none is given
    bool arithmetic = false;
    J_DCT_METHOD dct = JDCT_ISLOW;
    std::vector<ScanScript> scans;  // empty: one scan, or libjpeg's progressive script
};

// Throws std::runtime_error with libjpeg's line where the options do not make a file.
std::string encodeWithLibjpeg(const Picture& picture, const EncodeOptions& options);

// Scripts of several sequential scans (interleaved and not) for three components, and of
// progressive scans for one or three.
const std::vector<std::vector<ScanScript>>& sequentialScripts();
std::vector<std::vector<ScanScript>> progressiveScripts(int components);

}  // namespace pelmor::image::corpus
