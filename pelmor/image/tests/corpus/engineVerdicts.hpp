#pragma once

// What the engine makes of the corpus: one Job converts every file to PNG, and each file that
// passes has its output compared with its twin's picture as libjpeg alone decodes it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/corpus/corpusJpeg.hpp"

namespace pelmor::image::corpus {

// Passed visibly wrong: a mean difference over half a level, or a sample off by more than 32.
enum class Outcome { Failed, PassedEqual, PassedWrong, PassedVisiblyWrong };

struct Verdict {
    Outcome outcome = Outcome::Failed;
    std::string reason;   // of a failure: the engine's words, then its first detail
    double meanDifference = 0.0;
    int maxDifference = 0;
    // libjpeg's own picture of the file against its twin's: PassedEqual for a whole file (stray
    // bytes and all) that it decodes, Failed where it gives no picture.
    Outcome libjpeg = Outcome::PassedEqual;

    // Damage that libjpeg's own picture shows, or that leaves it none.
    bool damageVisible() const { return libjpeg == Outcome::Failed || libjpeg == Outcome::PassedVisiblyWrong; }
};

// The files are written into `folder`/in and converted into `folder`/out by one Job on a pool
// of `workers` threads.
std::vector<Verdict> judgeByEngine(const std::vector<CorpusJpeg>& files, const std::filesystem::path& folder,
                                   std::size_t workers);

}  // namespace pelmor::image::corpus
