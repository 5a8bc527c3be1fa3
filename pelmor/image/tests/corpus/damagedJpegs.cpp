/*
 * Makes damaged JPEG files, each paired with the undamaged twin it came from. A table of forms
 * joins a name, the kind of clean file it needs and a function that damages it, and a file's index
 * picks its form by turn. One random source, made from the seed and the index, serves first the
 * clean file and then the damage, so a draw added or moved changes what that file's later draws
 * give. Byte edits find their places through the layout's stretches of picture data.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/jpegLayout.hpp"
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "pelmor/image/tests/corpus/strayBytes.hpp"

namespace pelmor::image::corpus {
namespace {

// Lengths in bytes of the overwrite, insert and delete forms. Each adds three forms to each of
// four bases, so a change here also changes which form an index gets.
constexpr std::array kCounts{1, 4, 16, 64};

enum class Base { Baseline, Restarts, Progressive, Junk, Arithmetic, ArithmeticMargin };

// The photo as cjpeg writes it by default at a good quality: 4:2:0, the accurate DCT; a restart
// marker after every MCU row, or progressive, where asked. Junk: a restart marker after every
// row with a scanner's stray bytes before each, a few of one kind.
std::string cleanPhoto(Base base, std::mt19937_64& random) {
    EncodeOptions options;
    options.quality = between(random, 75, 95);
    options.restartRows = base == Base::Restarts || base == Base::Junk ? 1 : 0;
    options.progressive = base == Base::Progressive;
    const bool arithmetic = base == Base::Arithmetic || base == Base::ArithmeticMargin;
    if (arithmetic) {
        options.arithmetic = true;
        options.progressive = chance(random, 0.3);
    }
    Picture picture = pictureOf(Content::Photo, between(random, 200, 700), between(random, 200, 700), random);
    if (base == Base::ArithmeticMargin) {
        // A flat margin at the bottom, whose data the encoder leaves out.
        const int rows = between(random, 8, picture.height / 2);
        const auto grey = static_cast<unsigned char>(between(random, 0, 255));
        // Samples lie row by row, so the bottom rows are the last ones: 10 rows of a 300-wide
        // photo with three bands are the last 9000 samples.
        std::fill(picture.samples.end() - static_cast<std::ptrdiff_t>(rows) * picture.width * picture.bands,
                  picture.samples.end(), grey);
    }
    const std::string clean = encodeWithLibjpeg(picture, options);
    if (base != Base::Junk) return clean;
    // Copied, since pick returns a reference into the temporary array, which is gone after this
    // statement.
    const Stray stray = pick(random, std::array{Stray::Zeros, Stray::Random, Stray::Text, Stray::ScannerPad, Stray::Ones});
    const std::size_t length = strayLength(21, random);
    return withStrayBeforeEveryRestart(clean, [&] { return strayBytes(stray, length, random); });
}

// Goes through unsigned char because plain char may be signed, and an FF byte would then never
// equal 0xFF.
unsigned byteAt(const std::string& jpeg, std::size_t at) { return static_cast<unsigned char>(jpeg[at]); }

// A run of `length` bytes of picture data, at a random place, that holds no FF and follows none:
// what is done to it neither makes nor splits a marker.
std::size_t someRun(const std::string& jpeg, std::size_t length, std::mt19937_64& random) {
    const JpegLayout layout = layoutOf(jpeg);
    std::size_t total = 0;
    for (const DataStretch& stretch : layout.stretches) total += stretch.end - stretch.begin;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // One offset over all stretches laid end to end makes each byte of data equally likely.
        // With stretches of 100 and 50 bytes, offset 120 passes the first and lands 20 bytes into
        // the second.
        std::size_t offset = std::uniform_int_distribution<std::size_t>(0, total - 1)(random);
        for (const DataStretch& stretch : layout.stretches) {
            const std::size_t size = stretch.end - stretch.begin;
            if (offset >= size) {
                offset -= size;
                continue;
            }
            const std::size_t at = stretch.begin + offset;
            // The run must fit in one stretch and have a data byte before it, since the check
            // below reads at - 1. A miss leaves the inner loop and draws a new offset.
            if (at == stretch.begin || at + length > stretch.end) break;
            bool clear = true;
            // Starting one byte early keeps the run from beginning between an FF and the byte that
            // belongs to it, such as the stuffed 00 that marks the FF as data.
            for (std::size_t i = at - 1; i < at + length && clear; ++i) clear = byteAt(jpeg, i) != 0xFF;
            if (clear) return at;
            break;
        }
    }
    throw std::runtime_error("no place for damage");
}

// Each byte becomes a different one and never FF, so every position really changes and no marker
// can start here.
std::string otherBytes(const std::string& old, std::mt19937_64& random) {
    std::string bytes = old;
    for (char& byte : bytes) {
        const unsigned was = static_cast<unsigned char>(byte);
        unsigned now = was;
        while (now == was || now == 0xFF) now = static_cast<unsigned>(random() & 0xFF);
        byte = static_cast<char>(now);
    }
    return bytes;
}

using Damage = std::function<std::string(const std::string&, std::mt19937_64&)>;

// One row of the table. The damage returns a new string and keeps no state between calls, so all
// files can share the same rows.
struct Form {
    std::string kind;
    Base base;
    Damage damage;
};

// Gives 60 forms: three edits at four lengths, a cut and a duplicate make 14 for each of four
// bases, then come two arithmetic cuts and two interval forms. Their order matters, since an index
// finds its form by position.
std::vector<Form> makeForms() {
    std::vector<Form> forms;
    for (const auto& [prefix, base] : {std::pair{"", Base::Baseline}, {"restart-", Base::Restarts},
                                       {"progressive-", Base::Progressive}, {"junk-", Base::Junk}}) {
        for (const int count : kCounts) {
            const auto n = static_cast<std::size_t>(count);
            forms.push_back({fmt::format("{}overwrite-{}", prefix, count), base, [n](const std::string& jpeg, std::mt19937_64& random) {
                                 const std::size_t at = someRun(jpeg, n, random);
                                 std::string bytes = jpeg;
                                 bytes.replace(at, n, otherBytes(jpeg.substr(at, n), random));
                                 return bytes;
                             }});
            forms.push_back({fmt::format("{}insert-{}", prefix, count), base, [n](const std::string& jpeg, std::mt19937_64& random) {
                                 // A run of one byte is enough: neither the byte at the place nor
                                 // the one before it is FF, so the insertion parts no FF from its
                                 // second byte.
                                 const std::size_t at = someRun(jpeg, 1, random);
                                 return jpeg.substr(0, at) + strayBytes(Stray::Random, n, random) + jpeg.substr(at);
                             }});
            forms.push_back({fmt::format("{}delete-{}", prefix, count), base, [n](const std::string& jpeg, std::mt19937_64& random) {
                                 const std::size_t at = someRun(jpeg, n, random);
                                 return jpeg.substr(0, at) + jpeg.substr(at + n);
                             }});
        }
        // A download or copy that stopped inside the picture data: no end marker follows.
        forms.push_back({std::string(prefix) + "cut", base, [](const std::string& jpeg, std::mt19937_64& random) {
                             return jpeg.substr(0, someRun(jpeg, 1, random));
                         }});
        forms.push_back({std::string(prefix) + "duplicate", base, [](const std::string& jpeg, std::mt19937_64& random) {
                             // No longer than the longest stretch of data between markers holds.
                             std::size_t longest = 0;
                             for (const DataStretch& stretch : layoutOf(jpeg).stretches) {
                                 longest = std::max(longest, stretch.end - stretch.begin);
                             }
                             // Half the longest stretch leaves room for the run to start past that
                             // stretch's first byte, as someRun demands.
                             const std::size_t length = std::min(strayLength(512, random) + 7, longest / 2);
                             const std::size_t at = someRun(jpeg, length, random);
                             // The second part goes back to the start of the run: with place 1000
                             // and length 20, byte 1019 is followed by byte 1000 again.
                             return jpeg.substr(0, at + length) + jpeg.substr(at);
                         }});
    }
    // Arithmetic-coded files cut inside their data, where the decoder supplies zeros and says nothing.
    for (const auto& [kind, base] : {std::pair{"arithmetic-cut", Base::Arithmetic},
                                     {"arithmetic-margin-cut", Base::ArithmeticMargin}}) {
        forms.push_back({kind, base, [](const std::string& jpeg, std::mt19937_64& random) {
                             return jpeg.substr(0, someRun(jpeg, 1, random));
                         }});
    }
    // A restart interval's data and its marker lost, or copied twice, as a botched copy of blocks leaves them.
    const auto interval = [](const std::string& jpeg, std::mt19937_64& random, bool doubled) {
        const JpegLayout layout = layoutOf(jpeg);
        if (layout.restarts.empty()) throw std::runtime_error("no restart marker");
        // One index serves both lists, so stretch i has to be the data that ends at restart marker
        // i. The data after the last marker is never chosen.
        const auto which = static_cast<std::size_t>(between(random, 0, static_cast<int>(layout.restarts.size()) - 1));
        const std::size_t begin = layout.stretches[which].begin;
        // The two-byte marker goes with its data. Restart markers count from 0 to 7 in turn, so
        // dropping the interval closed by 2 leaves 1 followed by 3, and doubling it gives 2 twice.
        const std::size_t end = layout.restarts[which] + 2;
        return doubled ? jpeg.substr(0, end) + jpeg.substr(begin, end - begin) + jpeg.substr(end)
                       : jpeg.substr(0, begin) + jpeg.substr(end);
    };
    forms.push_back({"restart-interval-dropped", Base::Restarts,
                     [interval](const std::string& jpeg, std::mt19937_64& random) { return interval(jpeg, random, false); }});
    forms.push_back({"restart-interval-doubled", Base::Restarts,
                     [interval](const std::string& jpeg, std::mt19937_64& random) { return interval(jpeg, random, true); }});
    return forms;
}

// Built once on first use; C++ lets one thread initialise a local static while others wait, so
// parallel callers see the finished table.
const std::vector<Form>& forms() {
    static const std::vector<Form> all = makeForms();
    return all;
}

}  // namespace

const std::vector<std::string>& damagedKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> names;
        for (const Form& form : forms()) names.push_back(form.kind);
        return names;
    }();
    return kinds;
}

// Depends on nothing but the seed and the index, so one file can be made again without the rest.
// Index 61 gets the second of the 60 forms and the name d00061-insert-1.
CorpusJpeg damagedJpeg(std::uint64_t seed, std::size_t index) {
    const Form& form = forms()[index % forms().size()];
    std::mt19937_64 random = fileRandom(seed, index, 2);
    CorpusJpeg file;
    file.kind = form.kind;
    file.content = "photo";
    file.name = fmt::format("d{:05}-{}", index, form.kind);
    // The twin comes first, since the damage works on its bytes. For the junk forms it already
    // holds the stray bytes.
    file.twin = cleanPhoto(form.base, random);
    file.bytes = form.damage(file.twin, random);
    return file;
}

// Each call writes only its own element of a vector sized beforehand, so the calls need no lock. A
// larger count adds files at the end and leaves the earlier ones as they were.
std::vector<CorpusJpeg> damagedJpegs(std::uint64_t seed, std::size_t count) {
    std::vector<CorpusJpeg> files(count);
    parallelFor(count, [&](std::size_t index) { files[index] = damagedJpeg(seed, index); });
    return files;
}

}  // namespace pelmor::image::corpus
