#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <jpeglib.h>

#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/engineVerdicts.hpp"
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"
#include "testing/tempDir.hpp"

// A block's DC is the mean of its samples: no encoder writes one darker than black or brighter
// than white, whatever its DCT, quantizer or rounding; damage that leaves the DCs off by a
// constant once the decoder falls back in step gives such blocks wherever the picture is near
// either, and fails there.

namespace pelmor::image {
namespace {

using corpus::CorpusJpeg;
using corpus::Outcome;

constexpr std::size_t kWorkers = 4;

CorpusJpeg whole(std::string name, std::string bytes) {
    CorpusJpeg file{std::move(name), "whole", bytes, bytes, "page"};
    return file;
}

// The file with every DC of the first component from the block on (in the order the blocks are
// coded) moved by `offset` steps, as the decoder leaves them where garbage lost a DC difference
// and the decoder fell back in step; rewritten with the file's own tables and progression.
std::string withDcsOffFrom(const std::string& jpeg, std::size_t block, int offset, bool progressive) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    jpeg_error_mgr errors{};
    in.err = jpeg_std_error(&errors);
    out.err = in.err;
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    const jpeg_component_info& luma = in.comp_info[0];
    std::size_t index = 0;
    for (JDIMENSION row = 0; row < luma.height_in_blocks; ++row) {
        JBLOCKARRAY blocks = in.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&in), coefficients[0], row, 1, TRUE);
        for (JDIMENSION column = 0; column < luma.width_in_blocks; ++column, ++index) {
            if (index >= block) {
                blocks[0][column][0] = static_cast<JCOEF>(blocks[0][column][0] + offset);
            }
        }
    }
    jpeg_create_compress(&out);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &bytes, &size);
    jpeg_copy_critical_parameters(&in, &out);
    if (progressive) {
        jpeg_simple_progression(&out);
    }
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    std::string written(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    jpeg_destroy_compress(&out);
    return written;
}

std::string verdictOf(const corpus::Verdict& verdict) {
    return verdict.outcome == Outcome::Failed ? verdict.reason
           : verdict.outcome == Outcome::PassedEqual
               ? "passed equal"
               : fmt::format("passed wrong, mean difference {:.3f}", verdict.meanDifference);
}

// Pages all white and all black sit at the ends of the range, rounded up or down by every
// quantizer step: each passes with its picture, whatever the DCT, sampling and scans.
TEST(JpegDcRange, PagesAsWhiteAndAsBlackAsSamplesGoPass) {
    std::mt19937_64 random(70);
    std::vector<CorpusJpeg> files;
    for (const corpus::Content content : {corpus::Content::White, corpus::Content::Black}) {
        const corpus::Picture page = corpus::pictureOf(content, 72, 40, random);
        for (const int quality : {1, 2, 3, 5, 7, 9, 12, 15, 20, 25, 30, 37, 44, 50, 63, 75, 85, 90, 95, 98, 99, 100}) {
            for (const J_DCT_METHOD dct : {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT}) {
                for (const bool progressive : {false, true}) {
                    corpus::EncodeOptions options;
                    options.quality = quality;
                    options.forceBaseline = true;
                    options.dct = dct;
                    options.progressive = progressive;
                    options.sampling = quality % 2 == 0 ? corpus::Sampling::S444 : corpus::Sampling::S420;
                    files.push_back(whole(fmt::format("{}-q{}-dct{}-{}", corpus::contentName(content), quality,
                                                      static_cast<int>(dct), progressive ? "progressive" : "baseline"),
                                          corpus::encodeWithLibjpeg(page, options)));
                }
            }
        }
    }
    const testsupport::TempDir dir;
    const std::vector<corpus::Verdict> verdicts = corpus::judgeByEngine(files, dir.path(), kWorkers);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(verdictOf(verdicts[i]), "passed equal") << files[i].name;
    }
}

// DCs moved past white or black by more than rounding allows fail, at the row of the first block
// that shows it; moved inside the range they show nothing out of it, and pass as libjpeg itself
// decodes them.
TEST(JpegDcRange, DcsLeftOffByDamageFailInTheRowWhereTheyLeaveTheRange) {
    std::mt19937_64 random(70);
    struct Case {
        corpus::Content content;
        int quality;
        bool progressive;
        std::size_t block;
        int offset;
        std::string verdict;
    };
    // 96 × 64 pixels at 4:4:4: 12 luma blocks a row.
    const std::vector<Case> cases{
        {corpus::Content::White, 90, false, 30, 3, "The picture data is damaged in row 17: "},
        {corpus::Content::White, 50, false, 40, 3, "The picture data is damaged in row 25: "},
        {corpus::Content::White, 90, true, 30, 3, "The picture data is damaged in row 17: "},
        {corpus::Content::Black, 75, false, 7, -3, "The picture data is damaged in row 1: "},
        {corpus::Content::Black, 98, true, 60, -4, "The picture data is damaged in row 41: "},
        {corpus::Content::White, 90, false, 30, -4, "passes"},
        {corpus::Content::Black, 90, false, 30, 4, "passes"},
    };
    std::vector<CorpusJpeg> files;
    for (const Case& form : cases) {
        corpus::EncodeOptions options;
        options.quality = form.quality;
        options.sampling = corpus::Sampling::S444;
        const std::string clean = corpus::encodeWithLibjpeg(corpus::pictureOf(form.content, 96, 64, random), options);
        // The twin is the damaged file itself: what the engine writes of it is what libjpeg makes.
        const std::string damaged = withDcsOffFrom(clean, form.block, form.offset, form.progressive);
        files.push_back({fmt::format("{}-{}-from-{}-by-{}", corpus::contentName(form.content),
                                     form.progressive ? "progressive" : "baseline", form.block, form.offset),
                         "dc-offset", damaged, damaged, corpus::contentName(form.content)});
    }
    const testsupport::TempDir dir;
    const std::vector<corpus::Verdict> verdicts = corpus::judgeByEngine(files, dir.path(), kWorkers);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const std::string verdict = verdictOf(verdicts[i]);
        if (cases[i].verdict == "passes") {
            EXPECT_EQ(verdict, "passed equal");
        } else {
            EXPECT_EQ(verdict.substr(0, cases[i].verdict.size()), cases[i].verdict) << verdict;
            EXPECT_NE(verdict.find("darker than black or brighter than white"), std::string::npos) << verdict;
        }
    }
}

}  // namespace
}  // namespace pelmor::image
