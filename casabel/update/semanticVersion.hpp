#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace casabel::update {

// A release version: major.minor.patch with an optional pre-release text. Build metadata is
// dropped when parsing and never printed.
struct SemanticVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string prerelease;

    // Accepts one leading "v" or "V"; the pre-release text is kept as written. Empty for text that
    // is not a version; never throws for malformed input.
    static std::optional<SemanticVersion> parse(std::string_view text);

    std::string toString() const;

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

}  // namespace casabel::update
