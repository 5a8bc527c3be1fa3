#pragma once

// The random source of one file of the corpus: the set's seed and the file's place in it make it,
// so a file is the same whichever thread makes it and however many files the set has.

#include <cstddef>
#include <cstdint>
#include <random>

namespace pelmor::image::corpus {

inline std::mt19937_64 fileRandom(std::uint64_t seed, std::size_t index, std::uint64_t set) {
    // splitmix64's finaliser spreads neighbouring indexes over the whole state.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + index * 0xBF58476D1CE4E5B9ull + set;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return std::mt19937_64(z ^ (z >> 31));
}

inline int between(std::mt19937_64& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

inline bool chance(std::mt19937_64& random, double share) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < share;
}

template <class Container>
const auto& pick(std::mt19937_64& random, const Container& items) {
    return items[static_cast<std::size_t>(between(random, 0, static_cast<int>(std::size(items)) - 1))];
}

}  // namespace pelmor::image::corpus
