/*
 * Makes filler bytes of several kinds and splices them into a JPEG ahead of its markers.
 * layoutOf() finds the offsets in the untouched file, and the functions build a new string around
 * them. Randomness comes from the caller's generator, so the same seed and order of calls give the
 * same bytes.
 */
#include "pelmor/image/tests/corpus/strayBytes.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "pelmor/image/tests/corpus/jpegLayout.hpp"

namespace pelmor::image::corpus {

std::string strayName(Stray stray) {
    switch (stray) {
        case Stray::Zeros: return "zeros";
        case Stray::Random: return "random";
        case Stray::Text: return "text";
        case Stray::ScannerPad: return "pad";
        case Stray::Ones: return "01";
        case Stray::Fives: return "55";
    }
    return "unknown";
}

std::string strayBytes(Stray stray, std::size_t length, std::mt19937_64& random) {
    std::string bytes;
    bytes.reserve(length);
    switch (stray) {
        case Stray::Zeros: bytes.assign(length, '\0'); break;
        case Stray::Ones: bytes.assign(length, '\x01'); break;
        case Stray::Fives: bytes.assign(length, '\x55'); break;
        case Stray::Random: bytes = markerFreeBytes(random, length); break;
        case Stray::Text: {
            static const char* const words[] = {"scan", "page", "device", "firmware", "1.04", "frame", "ok", "dpi", "300",
                                                "ADF", "colour", "buffer", "end", "of", "line", "timestamp", "\n"};
            // Whole words overshoot the length, and the resize cuts the last one to fit.
            while (bytes.size() < length) {
                bytes += words[random() % std::size(words)];
                bytes += ' ';
            }
            bytes.resize(length);
            break;
        }
        case Stray::ScannerPad:
            while (bytes.size() < length) bytes += "SCANNER PAD ";
            bytes.resize(length);
            break;
    }
    return bytes;
}

std::size_t strayLength(std::size_t most, std::mt19937_64& random) {
    // Draws the logarithm evenly, so short lengths come up as often as long ones: with most at
    // 1000, about half fall below 32, the root of 1001. The clamp catches rounding at the ends and
    // needs most to be at least 1.
    const double exponent = std::uniform_real_distribution<double>(0.0, std::log(static_cast<double>(most) + 1.0))(random);
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::exp(exponent)), 1, most);
}

std::string withStrayBeforeEnd(const std::string& jpeg, const std::string& stray) {
    const JpegLayout layout = layoutOf(jpeg);
    if (layout.end == std::string::npos) throw std::invalid_argument("no end marker");
    return jpeg.substr(0, layout.end) + stray + jpeg.substr(layout.end);
}

// The number runs on through all the scans of the file, as layoutOf() gathers their restarts in
// one list.
std::string withStrayBeforeRestart(const std::string& jpeg, std::size_t marker, const std::string& stray) {
    const JpegLayout layout = layoutOf(jpeg);
    if (marker >= layout.restarts.size()) throw std::invalid_argument("no such restart marker");
    const std::size_t at = layout.restarts[marker];
    return jpeg.substr(0, at) + stray + jpeg.substr(at);
}

std::string withStrayBeforeEveryRestart(const std::string& jpeg, const std::function<std::string()>& stray) {
    const JpegLayout layout = layoutOf(jpeg);
    std::string bytes;
    bytes.reserve(jpeg.size());
    std::size_t from = 0;
    // Offsets refer to the original, which is copied piece by piece, so bytes already added do not
    // shift them. stray() is called once for each marker in file order; without restarts the file
    // comes back unchanged.
    for (const std::size_t at : layout.restarts) {
        bytes.append(jpeg, from, at - from);
        bytes += stray();
        from = at;
    }
    bytes.append(jpeg, from);
    return bytes;
}

}  // namespace pelmor::image::corpus
