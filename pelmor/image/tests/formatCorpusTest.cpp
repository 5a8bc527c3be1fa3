#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"

// The fax TIFFs of the format corpus (bench/formatSweep) are made from a picture's bilevel form:
// a run of a seed makes the same files only if that form is the picture's whatever the process's
// memory holds by the time its pixels are computed.

namespace pelmor::image {
namespace {

// Memory freed and taken again, in blocks of the given size: the sanitizer's quarantine of freed
// blocks is passed through, and the blocks taken at the end hold the byte.
std::vector<std::vector<unsigned char>> reusedMemory(std::size_t size, unsigned char byte) {
    std::vector<std::vector<unsigned char>> taken;
    for (int block = 0; block < 320; ++block) {
        taken.emplace_back(std::size_t{1} << 20, byte);
    }
    taken.clear();
    for (int block = 0; block < 256; ++block) {
        taken.emplace_back(size, byte);
    }
    return taken;
}

TEST(FormatCorpus, BilevelPictureHoldsItsGreyAfterMemoryIsReused) {
    std::mt19937_64 random(41);
    const corpus::Picture picture = corpus::pictureOf(corpus::Content::White, 211, 97, random);
    const vips::VImage bilevel = corpus::bilevelOf(picture);
    // Black where the memory's bytes would be read in place of the picture's.
    const auto reused = reusedMemory(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0x20);
    const corpus::Picture shown = corpus::pictureFromImage(bilevel);
    const corpus::Picture grey = corpus::greyOf(picture);
    ASSERT_EQ(shown.samples.size(), grey.samples.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < grey.samples.size(); ++i) {
        wrong += shown.samples[i] != (grey.samples[i] > 128 ? 255 : 0);
    }
    EXPECT_EQ(wrong, 0u) << "of " << grey.samples.size() << " pixels";
    EXPECT_EQ(reused.size(), 256u);
}

}  // namespace
}  // namespace pelmor::image
