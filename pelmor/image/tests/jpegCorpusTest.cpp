#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/engineVerdicts.hpp"
#include "testing/tempDir.hpp"

// The engine's JPEG verdicts over a sample of the generated corpus (bench/jpegSweep runs it
// whole): whole files of every encoder and option pass with their pictures, stray bytes and all,
// and damage that shows in the picture fails.

namespace pelmor::image {
namespace {

using corpus::Outcome;

constexpr std::size_t kWorkers = 4;

std::string outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Failed: return "failed";
        case Outcome::PassedEqual: return "passed equal";
        case Outcome::PassedWrong: return "passed wrong";
        case Outcome::PassedVisiblyWrong: return "passed visibly wrong";
    }
    return "unknown";
}

TEST(JpegCorpus, EveryWholeJpegPassesWithItsTwinsPixels) {
    const std::vector<corpus::CorpusJpeg> files = corpus::cleanJpegs(66, 14 * corpus::cleanKinds().size());
    const testsupport::TempDir dir;
    const std::vector<corpus::Verdict> verdicts = corpus::judgeByEngine(files, dir.path(), kWorkers);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const corpus::Verdict& verdict = verdicts[i];
        SCOPED_TRACE(files[i].name);
        // What the sample proves rests on it: libjpeg decodes each file to its twin's picture.
        ASSERT_EQ(outcomeName(verdict.libjpeg), "passed equal") << "libjpeg's own picture";
        EXPECT_EQ(outcomeName(verdict.outcome), "passed equal")
            << (verdict.outcome == Outcome::Failed
                    ? verdict.reason
                    : fmt::format("mean difference {:.3f}, most {}", verdict.meanDifference, verdict.maxDifference));
    }
}

// Damage that libjpeg says nothing of mostly leaves the decoder out of step for the rest of a
// restart interval; the picture shows it. Judged by its blocks and its data's ends, most of the
// visibly damaged sample fails: the share that passes must not grow (it is 49 of 228; damage
// that changes only a few blocks' detail, or shifts the picture's DCs within black and white,
// still passes).
TEST(JpegCorpus, FewVisiblyDamagedJpegsPass) {
    const std::vector<corpus::CorpusJpeg> files = corpus::damagedJpegs(68, 5 * corpus::damagedKinds().size());
    const testsupport::TempDir dir;
    const std::vector<corpus::Verdict> verdicts = corpus::judgeByEngine(files, dir.path(), kWorkers);
    std::size_t visible = 0;
    std::vector<std::string> passed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const corpus::Verdict& verdict = verdicts[i];
        if (!verdict.damageVisible()) continue;
        ++visible;
        if (verdict.outcome != Outcome::Failed) {
            passed.push_back(fmt::format("{} (mean difference {:.3f}, most {})", files[i].name, verdict.meanDifference,
                                         verdict.maxDifference));
        }
    }
    // The sample holds damage enough to judge by.
    ASSERT_GE(visible * 2, files.size());
    EXPECT_LE(passed.size() * 100, visible * 22) << passed.size() << " of " << visible << " visibly damaged files pass:\n"
                                           << fmt::format("{}", fmt::join(passed, "\n"));
}

}  // namespace
}  // namespace pelmor::image
