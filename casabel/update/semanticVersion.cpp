/*
 * Parses version text into three numbers and a pre-release string, and orders versions by them.
 * Parsing cuts away the outer parts first, so that only the core must consist of three numbers.
 * Comparison looks at the pre-release text only when all three numbers are equal. That text is
 * stored without validation, so the comparison helpers also have to cope with empty pieces.
 */
#include "casabel/update/semanticVersion.hpp"

#include <algorithm>
#include <vector>

namespace casabel::update {
namespace {

// Keeps empty pieces: "1..2" gives "1", "" and "2", and empty text gives one empty piece, so the
// result is never empty.
std::vector<std::string_view> splitDots(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::uint32_t> parseNumber(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : piece) {
        if (!isDigit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        // Tested before multiplying, so value never wraps: with 429496729 read so far, a next
        // digit 5 has the bound 429496729 and passes, while 6 lowers it to 429496728 and fails.
        if (value > (UINT32_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool allDigits(std::string_view id) { return !id.empty() && std::ranges::all_of(id, isDigit); }

std::strong_ordering compareBytes(std::string_view a, std::string_view b) {
    const int r = a.compare(b);  // char_traits<char> compares as unsigned char
    return r < 0 ? std::strong_ordering::less : r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::strong_ordering compareIdentifier(std::string_view a, std::string_view b) {
    const bool aDigits = allDigits(a);
    const bool bDigits = allDigits(b);
    if (aDigits && bDigits) {
        // No number is formed: identifiers of any length compare without overflow.
        if (a.size() != b.size()) return a.size() <=> b.size();
        // At equal length byte order is numeric order: 9 precedes 10 by length, 10 precedes 12
        // here.
        return compareBytes(a, b);
    }
    // A purely numeric identifier ranks below one with other characters: 1.0.0-1 precedes
    // 1.0.0-alpha.
    if (aDigits) return std::strong_ordering::less;
    if (bDigits) return std::strong_ordering::greater;
    return compareBytes(a, b);
}

std::strong_ordering comparePrerelease(std::string_view a, std::string_view b) {
    if (a == b) return std::strong_ordering::equal;
    // No pre-release text means the finished release, which ranks above its pre-releases.
    if (a.empty()) return std::strong_ordering::greater;
    if (b.empty()) return std::strong_ordering::less;
    const auto left = splitDots(a);
    const auto right = splitDots(b);
    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto r = compareIdentifier(left[i], right[i]); r != 0) return r;
    }
    // All shared pieces are equal, so the longer list wins: alpha precedes alpha.1.
    return left.size() <=> right.size();
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Must come before the dash search: in 1.0.0+a-b the dash belongs to the build metadata and
    // must not start a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
    std::string_view core = text;
    std::string_view prerelease;
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        prerelease = text.substr(dash + 1);
    }
    const auto pieces = splitDots(core);
    if (pieces.size() != 3) return std::nullopt;
    const auto major = parseNumber(pieces[0]);
    const auto minor = parseNumber(pieces[1]);
    const auto patch = parseNumber(pieces[2]);
    if (!major || !minor || !patch) return std::nullopt;
    return SemanticVersion{*major, *minor, *patch, std::string(prerelease)};
}

std::string SemanticVersion::toString() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!prerelease.empty()) text += "-" + prerelease;
    return text;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (major != other.major) return major <=> other.major;
    if (minor != other.minor) return minor <=> other.minor;
    if (patch != other.patch) return patch <=> other.patch;
    return comparePrerelease(prerelease, other.prerelease);
}

}  // namespace casabel::update
