#include "pelmor/image/job/failureWords.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "pelmor/image/damage/damageWords.hpp"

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
    static constexpr std::array<std::string_view, 5> kMessages{"Not a TIFF", "unable to write to target",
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
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSaid{{
        // The loaders that parse untrusted formats with large libraries are blocked on purpose.
        {"operation is blocked", "Pelmor does not read files of this kind"},
        {"libpng read error", "The file is damaged or ends early"},
        {"unable to read pixels", "The file is damaged or ends early"},
        {"unable to parse image", "The file is damaged or ends early"},
    }};
    for (const auto& [said, plain] : kSaid) {
        if (holds(message, said)) {
            return plain;
        }
    }
    return {};
}

}  // namespace

std::string failureWords(const std::vector<std::string>& lines) {
    if (std::string words = damageWords(lines); !words.empty()) {
        return words;
    }
    for (const std::string& text : lines) {
        const Line line = split(text);
        if (isPlumbing(line)) {
            continue;
        }
        if (const std::string_view plain = plainly(line.message); !plain.empty()) {
            return std::string(plain);
        }
        std::string words(line.message);
        if (!words.empty()) {
            words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
        }
        return words;
    }
    return {};
}

bool fromLoader(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& text) {
        const Line line = split(text);
        std::string part(line.part);
        std::transform(part.begin(), part.end(), part.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // libvips' PNG reader says libpng's failure under its own name.
        return holds(part, "load") || holds(part, "2vips") || holds(line.message, "libpng read error");
    });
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
