#pragma once

// What the engine makes of the PNG, GIF and TIFF corpus: one Job converts every file to PNG, and
// each file that passes has its output compared with its twin's output of a run of the twins,
// or a whole file's with libvips' own read of it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "pelmor/image/tests/corpus/engineVerdicts.hpp"
#include "pelmor/image/tests/corpus/formatCorpus.hpp"

namespace pelmor::image::corpus {

struct FormatVerdict {
    Outcome outcome = Outcome::Failed;
    std::string reason;  // of a failure: the engine's words, then its first detail
    double meanDifference = 0.0;
    double maxDifference = 0.0;
    // Whether netpbm's reader of the format fails the file or warns of it, and what it said.
    bool readerTold = false;
    std::string readerWords;
};

std::vector<FormatVerdict> judgeFormatsByEngine(const std::vector<CorpusFile>& files, const std::filesystem::path& folder,
                                                std::size_t workers);

}  // namespace pelmor::image::corpus
