#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <random>
#include <vector>

#include <zlib.h>

#include "pelmor/image/damage/adlerSum.hpp"
#include "pelmor/image/libvips/threadConcurrency.hpp"

namespace pelmor::image {
namespace {

using AdlerZ = uLong (*)(uLong, const Bytef*, z_size_t);

// zlib's inflate checks every PNG's picture data with the program's sum: it gives zlib's own
// value from any start, at any length and alignment, also where every byte is 255 and the sums
// grow fastest.
TEST(AdlerSum, GivesZlibsOwnValue) {
    ASSERT_TRUE(adlerEntriesBind());
    // As a batch file's computation holds it: only there is the sum the program's.
    const ThreadConcurrency batchFile(1);
    const auto own = reinterpret_cast<AdlerZ>(::dlvsym(RTLD_NEXT, "adler32_z", "ZLIB_1.2.9"));
    ASSERT_NE(own, nullptr);
    std::mt19937_64 random(31);
    std::vector<unsigned char> noise(200'000);
    for (unsigned char& byte : noise) {
        byte = static_cast<unsigned char>(random());
    }
    const std::vector<unsigned char> full(200'000, 0xFF);
    for (const std::vector<unsigned char>* bytes : {static_cast<const std::vector<unsigned char>*>(&noise), &full}) {
        for (int i = 0; i < 400; ++i) {
            const std::size_t offset = random() % 64;
            // As many short lengths as long ones, up to past several of zlib's own blocks.
            const std::size_t most = std::size_t{1} << (random() % 18);
            const std::size_t length = random() % most;
            const uLong start = i % 3 == 0 ? 1 : static_cast<uLong>(random() % 65521 | (random() % 65521) << 16);
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length << ", start " << start);
            EXPECT_EQ(adler32_z(start, bytes->data() + offset, length), own(start, bytes->data() + offset, length));
            EXPECT_EQ(adler32(start, bytes->data() + offset, static_cast<uInt>(length)),
                      own(start, bytes->data() + offset, length));
        }
    }
    EXPECT_EQ(adler32_z(12345, nullptr, 0), 1u);
}

}  // namespace
}  // namespace pelmor::image
