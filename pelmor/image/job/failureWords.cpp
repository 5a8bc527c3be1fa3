#include "pelmor/image/job/failureWords.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/damageWords.hpp"
#include "pelmor/image/job/decoderWords.hpp"

namespace pelmor::image {
namespace {

struct Line {
    std::string_view part;
    std::string_view message;
};

// "part: message", the part one name without spaces; a line without one is all message.
Line split(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 || line.substr(0, colon).find(' ') != std::string_view::npos) {
        return {{}, line};
    }
    return {line.substr(0, colon), line.substr(colon + 2)};
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Lines that never say why: the loaders that format detection asked in vain, and the writes and
// reads that only pass on a failure reported before them.
bool isPlumbing(const Line& line) {
    // libtiff's words for a file that does not begin as a TIFF; one that does but whose header is
    // damaged is "Not a TIFF file, bad version number", which says why.
    static constexpr std::array<std::string_view, 5> kMessages{"Not a TIFF or MDI", "unable to write to target",
                                                               "unable to open source", "unable to call",
                                                               "bad seek to"};
    static constexpr std::array<std::string_view, 4> kParts{"matload", "source", "wbuffer_write", "target_custom"};
    return line.part.starts_with("vips_") ||
           std::any_of(kParts.begin(), kParts.end(), [&](std::string_view part) { return line.part == part; }) ||
           std::any_of(kMessages.begin(), kMessages.end(),
                       [&](std::string_view message) { return holds(line.message, message); });
}

// libvips' messages that say what is wrong in its own terms, said plainly.
std::string_view plainly(std::string_view message) {
    // The loaders that parse untrusted formats with large libraries are blocked on purpose.
    if (holds(message, "operation is blocked")) {
        return sentences::kNotRead;
    }
    return {};
}

// libheif ends a message with its error's codes on a line of their own: "(2.104)".
bool isCodeAlone(std::string_view message) {
    return message.size() >= 2 && message.front() == '(' && message.back() == ')' &&
           message.find_first_not_of("0123456789.", 1) == message.size() - 1;
}

std::string capitalised(std::string_view message) {
    std::string words(message);
    if (!words.empty()) {
        words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
    }
    return words;
}

// Whether a line is libtiff's or libvips' TIFF reader's: the file was read as a TIFF.
bool readAsTiff(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& text) {
        const Line line = split(text);
        return isTiffLine(line.part, line.message);
    });
}

}  // namespace

std::string failureWords(const std::vector<std::string>& lines, const std::vector<std::string>& warnings, bool tiff) {
    // The first line that says why; a decoder's general words, or its words of something beside
    // the failure, only where no line or warning says more.
    if (std::string words = damageWords(lines); !words.empty()) {
        return words;
    }
    std::string general;
    std::string aside;
    const bool insideTiff = tiff || readAsTiff(lines);
    for (const std::string& text : lines) {
        const Line line = split(text);
        if (isPlumbing(line) || isCodeAlone(line.message)) {
            continue;
        }
        if (const std::string_view plain = plainly(line.message); !plain.empty()) {
            return std::string(plain);
        }
        if (std::optional<DecoderWords> said = decoderWords(line.part, line.message, insideTiff)) {
            if (said->aside) {
                if (aside.empty()) {
                    aside = std::move(said->words);
                }
                continue;
            }
            if (said->general) {
                if (general.empty()) {
                    general = std::move(said->words);
                }
                continue;
            }
            return std::move(said->words);
        }
        return capitalised(line.message);
    }
    for (const std::string& warning : warnings) {
        if (std::optional<std::string> words = warningWords(warning)) {
            return std::move(*words);
        }
    }
    return !general.empty() ? general : !aside.empty() ? aside : silentFailureWords(lines);
}

bool failedLoading(const std::vector<std::string>& lines, const std::vector<std::string>& warnings) {
    return fromLoader(lines) ||
           (failureWords(lines).empty() && std::any_of(warnings.begin(), warnings.end(), [](const std::string& warning) {
                return warningWords(warning).has_value();
            }));
}

bool fromLoader(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& text) {
        const Line line = split(text);
        std::string part(line.part);
        std::transform(part.begin(), part.end(), part.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // libvips' PNG reader says libpng's failure under its own name; libvips' TIFF reader
        // passes on the lines of libtiff's decoding of pixels alone (ZSTDDecode,
        // TIFFReadEncodedTile, TIFFFillStrip, PredictorSetup as a tile's decoding begins, …), not
        // those of its reads of other pages' directories.
        return holds(part, "load") || holds(part, "2vips") || holds(line.message, "libpng read error") ||
               line.part.ends_with("Decode") || line.part.starts_with("TIFFReadEncoded") ||
               line.part.starts_with("TIFFReadRaw") || line.part.starts_with("TIFFFill") ||
               line.part == "PredictorSetup";
    });
}

std::vector<std::string> splitJoined(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find("; ", start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> withSystemCause(std::vector<std::string> lines, const std::string& cause) {
    const std::string lost = "unix error: " + std::string(std::strerror(-1));
    std::vector<std::string> said;
    for (std::string& line : lines) {
        if (line == lost) {
            line = "unix error: " + cause;
        }
        if (std::find(said.begin(), said.end(), line) == said.end()) {
            said.push_back(std::move(line));
        }
    }
    return said;
}

}  // namespace pelmor::image
