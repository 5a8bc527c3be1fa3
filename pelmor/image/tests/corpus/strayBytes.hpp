#pragma once

// Bytes that devices leave between a scan's data and its next marker: a scanner's pads before
// each restart marker, a webcam's junk before the end. None is FF, so none starts a marker.

#include <cstddef>
#include <functional>
#include <random>
#include <string>

namespace pelmor::image::corpus {

enum class Stray { Zeros, Random, Text, ScannerPad, Ones, Fives };

std::string strayName(Stray stray);

std::string strayBytes(Stray stray, std::size_t length, std::mt19937_64& random);

// Random bytes with no FF among them: a decoder takes all of them as picture data.
template <class Random>
std::string markerFreeBytes(Random& random, std::size_t count) {
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const auto byte = static_cast<unsigned char>(random() & 0xFF);
        if (byte != 0xFF) bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

// A length from 1 to `most`, as many short ones as long.
std::size_t strayLength(std::size_t most, std::mt19937_64& random);

// The file with stray bytes before its end marker, before the one restart marker of that
// number (0 for the first), or before every restart marker (each marker's made in turn).
std::string withStrayBeforeEnd(const std::string& jpeg, const std::string& stray);
std::string withStrayBeforeRestart(const std::string& jpeg, std::size_t marker, const std::string& stray);
std::string withStrayBeforeEveryRestart(const std::string& jpeg, const std::function<std::string()>& stray);

}  // namespace pelmor::image::corpus
