/*
 * Runs one batch of whole and truncated JPEGs through the job runner twice and checks what each
 * file comes to. The bytes are built in memory, written to a temporary folder and handed over as
 * paths; the results are then matched back to their forms by input path. A whole picture must come
 * out at its original size, a truncated one must fail with the decoder's message. One log capture
 * spans both rounds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/processLog.hpp"
#include "testing/tempDir.hpp"

// The engine built for a libjpeg other than the one loaded (see builtForAnotherLibjpeg.cpp): it
// says so once, reaches into no decoder, and libvips' strict read alone judges a JPEG input.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

TEST(UnfitLibjpeg, JpegsAreJudgedByTheStrictReadAlone) {
    // Stands before libvips is started, so the count at the end covers the start, the direct query
    // and both runs.
    const testsupport::LogCapture log("pelmor-unfit-libjpeg");
    ensureVipsStarted();
    EXPECT_FALSE(judgesJpegData());
    const testsupport::TempDir dir;
    const vips::VImage picture = test::photoImage(240, 160);
    const std::string clean = test::jpegOf(picture, false);
    const std::string progressive = test::jpegOf(picture, true);
    struct Form {
        std::string name;
        std::string bytes;
        std::string lost;  // a part of what the failure says; empty: written whole
    };
    // The two cut forms pass JPEG's end-of-image marker, FF D9, to cutAt, while the last is the
    // bare first half of the bytes; hence the different messages expected.
    const std::vector<Form> forms{
        {"clean", clean, ""},
        {"progressive", progressive, ""},
        {"cut", test::cutAt(clean, 0.5, "\xff\xd9"), "premature end of data segment"},
        {"cut progressive", test::cutAt(progressive, 0.5, "\xff\xd9"), "premature end of data segment"},
        {"cut short", clean.substr(0, clean.size() / 2), "Premature end of"},
    };
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (const Form& form : forms) {
        inputs.push_back(testsupport::writeFile(dir / "in" / (form.name + ".jpg"), form.bytes));
    }
    for (int round = 0; round < 2; ++round) {
        // Under the Skip policy the second round must not meet the first round's output.
        fs::remove_all(dir / "out");
        const test::JobRun run = test::runJob(inputs, {}, dir / "out", ConflictPolicy::Skip, "{name}", 3);
        std::map<fs::path, JobFileResult> results;
        for (const JobFileResult& result : run.results) {
            results.emplace(result.input, result);
        }
        // Keying by input drops repeats: five results with one input twice leave four entries and
        // stop here, before at() could throw.
        ASSERT_EQ(results.size(), forms.size());
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const Form& form = forms[i];
            const JobFileResult& result = results.at(inputs[i]);
            SCOPED_TRACE(form.name + ": " + result.error.message() + ": " + result.reason);
            if (form.lost.empty()) {
                ASSERT_FALSE(result.error);
                const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
                EXPECT_EQ(written.width(), picture.width());
                EXPECT_EQ(written.height(), picture.height());
            } else {
                // The reason in the user's words, the decoder's own in the details.
                EXPECT_TRUE(result.error);
                EXPECT_FALSE(result.reason.empty());
                std::string said = result.reason;
                for (const std::string& detail : result.details) {
                    said += "; " + detail;
                }
                EXPECT_NE(said.find(form.lost), std::string::npos) << said;
            }
        }
    }
    EXPECT_EQ(log.linesContaining("judged by libvips' strict read alone").size(), 1u);
}

}  // namespace
}  // namespace pelmor::image
