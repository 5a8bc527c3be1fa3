// A fuzzer of the engine's reasons: whole PNG, GIF and TIFF files of many writers (see
// formatCorpus.hpp) and damaged PNG, TIFF, GIF, WebP, HEIF and AVIF files (see
// damagedPictures.hpp) made from a seed, each round mutated afresh (bytes overwritten, inserted,
// deleted, the file cut, a stretch of another file spliced in, or another format's signature and
// header put before the file) and converted by a Job: every failure must say why. Each failure
// without a reason is made as small as it stays so, and written with its details.
//
//   mutationSweep [--files N] [--rounds R] [--seed S] [--workers W] [--formats LIST] [--keep DIR]
//                 [--only WORDS] [--list FILE]
//
// --files is the count of each set's files of each format; --formats keeps the files that begin
// as the formats listed ("heif,avif"); --keep writes each failure without a reason, and its
// smallest form, into DIR; --only mutates only the files whose kind holds every one of the words
// ("tiff jpeg tile": JPEG-tiled TIFFs); --list writes each mutated file's round, number, verdict
// and reason, a line each, into FILE: two runs of one seed, at other core counts or beside other
// work, compare line by line. The HEIFs include pictures derived from others in each way libheif
// derives them (grids, identities, overlays, transparencies of their own), and their mutations
// give items other types and references other items. Each format's count of failures told with
// the save error, which no failure of an input should be, is given too.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/flagPairs.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/corpus/corpusRandom.hpp"
#include "pelmor/image/tests/corpus/damagedPictures.hpp"
#include "pelmor/image/tests/corpus/formatCorpus.hpp"
#include "pelmor/image/tests/corpus/heifLayouts.hpp"
#include "pelmor/image/tests/corpus/pngConversion.hpp"
#include "testing/tempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelmor::image;
using corpus::between;
using corpus::chance;

struct Options {
    std::size_t files = 300;
    std::size_t rounds = 4;
    std::uint64_t seed = 1;
    std::size_t workers = 6;
    // Empty: every format.
    std::set<std::string> formats;
    fs::path keep;
    std::vector<std::string> only;
    fs::path list;
};

Options parse(int argc, char** argv) {
    Options options;
    bench::readFlagPairs(argc, argv,
                         "mutationSweep [--files N] [--rounds R] [--seed S] [--workers W] [--formats LIST] [--keep DIR] "
                         "[--only WORDS] [--list FILE]",
                         [&](const std::string& flag, const std::string& value) {
                             if (flag == "--files") options.files = std::stoul(value);
                             else if (flag == "--rounds") options.rounds = std::stoul(value);
                             else if (flag == "--seed") options.seed = std::stoull(value);
                             else if (flag == "--workers") options.workers = std::stoul(value);
                             else if (flag == "--keep") options.keep = value;
                             else if (flag == "--list") options.list = value;
                             else if (flag == "--only") {
                                 std::istringstream words(value);
                                 for (std::string word; words >> word;) options.only.push_back(word);
                             } else if (flag == "--formats") {
                                 std::istringstream list(value);
                                 for (std::string format; std::getline(list, format, ',');) options.formats.insert(format);
                             } else return false;
                             return true;
                         });
    return options;
}

struct Sample {
    std::string format;  // of the file it began as
    std::string bytes;
    std::string history;
};

std::string randomBytes(std::mt19937_64& random, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The item types a HEIF's items may be given, pictures of every coding and derivation and metadata.
constexpr std::array<std::string_view, 16> kHeifItemTypes{"hvc1", "av01", "grid", "iden", "iovl", "jpeg",
                                                          "avc1", "vvc1", "j2k1", "unci", "mski", "tmap",
                                                          "hvt1", "evc1", "Exif", "mime"};

// A HEIF's item given another type, or a reference another item, where the file has them: the
// derivations libheif follows, and what it finds at their ends, changed. False where it has none.
bool mutateHeifItems(Sample& sample, std::mt19937_64& random) {
    std::string& bytes = sample.bytes;
    const bool type = chance(random, 0.5);
    std::vector<std::size_t> places;
    for (const std::string_view box : type ? std::vector<std::string_view>{"infe"}
                                           : std::vector<std::string_view>{"dimg", "auxl"}) {
        for (std::size_t at = bytes.find(box); at != std::string::npos; at = bytes.find(box, at + 1)) places.push_back(at);
    }
    if (places.empty()) return false;
    const std::size_t at = places[static_cast<std::size_t>(between(random, 0, static_cast<int>(places.size()) - 1))];
    // infe version 2: version and flags, item, protection, then the type; a reference: from, count, then each item.
    const std::size_t field = type ? at + 4 + 4 + 2 + 2 : at + 4 + 2 + 2 + 2 * static_cast<std::size_t>(between(random, 0, 3));
    if (field + 4 > bytes.size()) return false;
    if (type) {
        const std::string_view given = kHeifItemTypes[static_cast<std::size_t>(between(random, 0, static_cast<int>(kHeifItemTypes.size()) - 1))];
        bytes.replace(field, 4, given);
        sample.history += fmt::format("item at {} made a {}; ", at, given);
    } else {
        const int item = between(random, 0, 9);
        bytes[field] = '\0';
        bytes[field + 1] = static_cast<char>(item);
        sample.history += fmt::format("reference at {} to item {}; ", at, item);
    }
    return true;
}

// One mutation of the file, `other` a file of the round to splice from.
void mutate(Sample& sample, const Sample& other, std::mt19937_64& random) {
    if ((sample.format == "heif" || sample.format == "avif") && chance(random, 0.3) && mutateHeifItems(sample, random)) {
        return;
    }
    std::string& bytes = sample.bytes;
    const int size = static_cast<int>(bytes.size());
    const int at = between(random, 0, std::max(0, size - 1));
    const int kind = between(random, 0, 9);
    if (kind <= 2) {
        const int count = std::min(between(random, 1, kind == 0 ? 4 : 32), size - at);
        bytes.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(count), randomBytes(random, count));
        sample.history += fmt::format("{} overwritten at {}; ", count, at);
    } else if (kind == 3) {
        bytes.insert(static_cast<std::size_t>(at), randomBytes(random, between(random, 1, 32)));
        sample.history += fmt::format("inserted at {}; ", at);
    } else if (kind == 4) {
        bytes.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(between(random, 1, 64)));
        sample.history += fmt::format("deleted at {}; ", at);
    } else if (kind == 5) {
        bytes.resize(static_cast<std::size_t>(std::max(1, at)));
        sample.history += fmt::format("cut at {}; ", at);
    } else if (kind <= 7) {
        // A stretch of another file, as a copy that lost its place leaves it.
        const std::size_t from = static_cast<std::size_t>(between(random, 0, static_cast<int>(other.bytes.size()) - 1));
        const std::string stretch = other.bytes.substr(from, static_cast<std::size_t>(between(random, 1, 512)));
        bytes.replace(static_cast<std::size_t>(at), stretch.size(), stretch);
        sample.history += fmt::format("{} bytes of a {} at {}; ", stretch.size(), other.format, at);
    } else {
        // Another format's signature and the start of its header, the file going on after them.
        const std::size_t head = static_cast<std::size_t>(between(random, 4, 64));
        const std::size_t from = static_cast<std::size_t>(between(random, 0, std::min(64, size - 1)));
        bytes = other.bytes.substr(0, head) + bytes.substr(from);
        sample.history += fmt::format("a {}'s first {} bytes before its own from {}; ", other.format, head, from);
    }
    if (bytes.empty()) bytes.assign(1, '\0');
}

fs::path written(const fs::path& folder, std::size_t index, const Sample& sample) {
    const fs::path path = folder / fmt::format("{:06}.{}", index, sample.format == "tiff" ? "tif" : sample.format);
    testsupport::writeFile(path, sample.bytes);
    return path;
}

// The results of the samples converted in one Job, in their order.
std::vector<JobFileResult> judged(const std::vector<Sample>& samples, const fs::path& folder, std::size_t workers) {
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    std::vector<fs::path> inputs;
    for (std::size_t i = 0; i < samples.size(); ++i) inputs.push_back(written(folder / "in", i, samples[i]));
    auto byInput = corpus::convertToPng(inputs, folder / "out", workers);
    std::vector<JobFileResult> results;
    for (const fs::path& input : inputs) results.push_back(std::move(byInput[input.string()]));
    return results;
}

bool withoutReason(const JobFileResult& result) { return result.error && result.reason.empty(); }

// The sample made smaller while it still fails without a reason: stretches of a halving length cut
// out, each length's candidates judged in one Job.
Sample minimised(Sample sample, const fs::path& folder, std::size_t workers) {
    for (std::size_t length = sample.bytes.size() / 2; length >= 1;) {
        std::vector<Sample> candidates;
        for (std::size_t at = 0; at + length <= sample.bytes.size() && candidates.size() < 64; at += length) {
            Sample smaller = sample;
            smaller.bytes.erase(at, length);
            if (!smaller.bytes.empty()) candidates.push_back(std::move(smaller));
        }
        const std::vector<JobFileResult> results = judged(candidates, folder, workers);
        bool smaller = false;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (withoutReason(results[i])) {
                sample.bytes = candidates[i].bytes;
                smaller = true;
                break;
            }
        }
        if (!smaller) length /= 2;
        length = std::min(length, sample.bytes.size() / 2);
    }
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    ensureVipsStarted();
    const auto start = std::chrono::steady_clock::now();
    std::vector<Sample> parents;
    const auto kept = [&](const std::string& format) { return options.formats.empty() || options.formats.contains(format); };
    // Only PNGs, GIFs and TIFFs; their writers take most of the corpus's making.
    if (kept("png") || kept("gif") || kept("tiff")) {
        for (corpus::CorpusFile& file : corpus::wholeFormatFiles(options.seed, 3 * options.files)) {
            parents.push_back({file.format, std::move(file.bytes), file.name + "; "});
        }
    }
    for (corpus::DamagedPicture& picture : corpus::damagedPictures(options.seed, options.files)) {
        parents.push_back({picture.format, std::move(picture.bytes), picture.form + ", " + picture.damage + "; "});
    }
    // As many derived HEIFs as damaged ones of the other forms.
    const vips::VImage xy = vips::VImage::xyz(64, 64);
    const corpus::DerivedHeifs derived(
        xy[0].bandjoin(xy[1] * 4.0).bandjoin_const({90.0}).cast(VIPS_FORMAT_UCHAR).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
    for (const auto& [layout, bytes] : derived.whole()) {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, options.files / 4); ++i) {
            parents.push_back({"heif", bytes, "derived: " + layout + "; "});
        }
    }
    std::erase_if(parents, [&](const Sample& parent) {
        return !kept(parent.format) || std::ranges::any_of(options.only, [&](const std::string& word) {
                   return !parent.history.contains(word);
               });
    });
    if (parents.empty()) {
        fmt::print(stderr, "no file of the corpus is of that kind\n");
        return 1;
    }
    std::FILE* list = options.list.empty() ? nullptr : std::fopen(options.list.c_str(), "w");
    std::vector<Sample> samples = parents;
    const testsupport::TempDir dir("pelmor-mutation-sweep");
    std::mt19937_64 random(options.seed * 0x9E3779B97F4A7C15ull + 91);
    std::map<std::string, std::size_t> files, failed, empty, saveError;
    std::vector<Sample> found;
    std::vector<std::string> foundDetails;
    for (std::size_t round = 0; round < options.rounds; ++round) {
        samples = parents;
        for (Sample& sample : samples) {
            const int changes = chance(random, 0.7) ? 1 : between(random, 2, 4);
            for (int n = 0; n < changes; ++n) {
                mutate(sample, parents[static_cast<std::size_t>(between(random, 0, static_cast<int>(parents.size()) - 1))], random);
            }
        }
        const std::vector<JobFileResult> results = judged(samples, dir / "round", options.workers);
        std::size_t emptyThisRound = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ++files[samples[i].format];
            failed[samples[i].format] += results[i].error ? 1u : 0u;
            if (list != nullptr) {
                fmt::print(list, "{}\t{}\t{}\t{}\n", round, i, results[i].error ? "failed" : "passed",
                           results[i].reason);
            }
            saveError[samples[i].format] += results[i].error == ErrorCode::SaveFailed ? 1u : 0u;
            if (!withoutReason(results[i])) continue;
            ++empty[samples[i].format];
            ++emptyThisRound;
            std::string details;
            for (const std::string& line : results[i].details) details += line + " | ";
            found.push_back(samples[i]);
            foundDetails.push_back(details);
        }
        fmt::print("round {}: {} files, {} failed without a reason ({:.0f} s)\n", round, samples.size(), emptyThisRound,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (list != nullptr) {
        std::fclose(list);
    }
    for (const auto& [format, count] : files) {
        fmt::print("{}: {} files, failed {}, without a reason {}, with the save error {}\n", format, count,
                   failed[format], empty[format], saveError[format]);
    }
    for (std::size_t i = 0; i < found.size() && i < 12; ++i) {
        const Sample smallest = minimised(found[i], dir / "minimise", options.workers);
        fmt::print("without a reason: a {} of {} bytes ({}), smallest {} bytes; details: {}\n", found[i].format,
                   found[i].bytes.size(), found[i].history, smallest.bytes.size(), foundDetails[i]);
        if (!options.keep.empty()) {
            fs::create_directories(options.keep);
            written(options.keep, 2 * i, found[i]);
            written(options.keep, 2 * i + 1, smallest);
        }
    }
    return 0;
}
