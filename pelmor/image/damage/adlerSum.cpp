#include "pelmor/image/damage/adlerSum.hpp"

#include <dlfcn.h>
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include <zlib.h>

#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/threadConcurrency.hpp"

namespace pelmor::image {
namespace {

using AdlerZ = uLong (*)(uLong, const Bytef*, z_size_t);

constexpr std::uint32_t kBase = 65521;
// The most bytes whose sums stay within 32 bits before they are reduced, as zlib counts them,
// rounded down to whole steps.
constexpr std::size_t kStep = 32;
constexpr std::size_t kMostBytes = 5552 / kStep * kStep;

AdlerZ zlibOwn() {
    static const auto own = versionedOwn<AdlerZ>("adler32_z", "ZLIB_1.2.9");
    return own;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

[[gnu::target("avx2")]] std::uint32_t horizontalSum(__m256i lanes) {
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i last = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(last));
}

// Whole steps of 32 bytes, at most kMostBytes of them. Over a step of bytes x0..x31 the sum a
// grows by their total and b by 32 a (a as the step began) and by the bytes weighted 32 down
// to 1; over k steps b so takes 32 times k a0, and 32 times the totals of the steps before each.
[[gnu::target("avx2")]] void wholeSteps(std::uint32_t& a, std::uint32_t& b, const unsigned char* bytes,
                                        std::size_t steps) {
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i totals = zero;
    __m256i before = zero;
    __m256i weighted = zero;
    for (std::size_t step = 0; step < steps; ++step) {
        const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + step * kStep));
        before = _mm256_add_epi32(before, totals);
        totals = _mm256_add_epi32(totals, _mm256_sad_epu8(data, zero));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(data, weights), ones));
    }
    const std::uint64_t total = horizontalSum(totals);
    const std::uint64_t earlier = horizontalSum(before);
    const std::uint64_t sum = horizontalSum(weighted);
    b = static_cast<std::uint32_t>((b + kStep * (steps * a + earlier) + sum) % kBase);
    a = static_cast<std::uint32_t>((a + total) % kBase);
}

}  // namespace

std::uint32_t adlerSum(std::uint32_t adler, std::span<const unsigned char> bytes) {
    if (!hasAvx2()) {
        const AdlerZ own = zlibOwn();
        return own != nullptr ? static_cast<std::uint32_t>(own(adler, bytes.data(), bytes.size())) : adler;
    }
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    const unsigned char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left >= kStep) {
        const std::size_t steps = std::min(left, kMostBytes) / kStep;
        wholeSteps(a, b, at, steps);
        at += steps * kStep;
        left -= steps * kStep;
    }
    for (; left > 0; --left) {
        a += *at++;
        b += a;
    }
    return ((b % kBase) << 16) | (a % kBase);
}

bool adlerEntriesBind() {
    static const bool bind = ::dlsym(RTLD_DEFAULT, "adler32_z") == reinterpret_cast<void*>(&adler32_z) &&
                             zlibOwn() != nullptr;
    return bind;
}

}  // namespace pelmor::image

// As zlib defines them: no buffer gives the starting value. Only a batch file's computation (its
// thread, and libvips' workers for it, hold a share of the cores) takes the program's sum; every
// other caller in the process, the toolkit's decoders among them, gets zlib's own.
extern "C" uLong adler32_z(uLong adler, const Bytef* bytes, z_size_t length) {
    if (bytes == nullptr) {
        return 1;
    }
    if (pelmor::image::threadConcurrency() == 0) {
        if (const auto own = pelmor::image::zlibOwn(); own != nullptr) {
            return own(adler, bytes, length);
        }
    }
    return pelmor::image::adlerSum(static_cast<std::uint32_t>(adler), {bytes, length});
}

extern "C" uLong adler32(uLong adler, const Bytef* bytes, uInt length) { return adler32_z(adler, bytes, length); }
