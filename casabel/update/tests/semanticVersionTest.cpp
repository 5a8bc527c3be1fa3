/*
 * Checks how version texts are parsed, printed and ordered. Parsing gives an optional that is
 * empty for refused text, so the tests dereference it directly only for texts that must parse. The
 * ordering tests build their values through the same parser, so an error there shows up in them as
 * well.
 */
#include "casabel/update/semanticVersion.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace casabel::update {
namespace {

TEST(SemanticVersion, ParsesTheForgivingDialect) {
    struct Case {
        const char* text;
        std::uint32_t major, minor, patch;
        const char* prerelease;
    };
    // One leading v in either case is dropped, zeros in front are accepted, and a bare '-' means
    // no prerelease. The '+' cuts before the '-' is looked for, so "+build-5" leaves no
    // prerelease, and only the first '-' splits, which keeps "rc-1" whole.
    const Case cases[] = {
        {"1.2.3", 1, 2, 3, ""},           {"v1.2.3", 1, 2, 3, ""},          {"V1.2.3", 1, 2, 3, ""},
        {"1.2.3+build.5", 1, 2, 3, ""},   {"1.2.3+build-5", 1, 2, 3, ""},   {"1.2.3-", 1, 2, 3, ""},
        {"1.0.0-rc-1", 1, 0, 0, "rc-1"},  {"007.0.1", 7, 0, 1, ""},         {"4294967295.0.0", 4294967295u, 0, 0, ""},
        {"1.0.0-..a", 1, 0, 0, "..a"},
    };
    for (const auto& c : cases) {
        const auto v = SemanticVersion::parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->prerelease, c.prerelease) << c.text;
    }
}

TEST(SemanticVersion, RejectsWhatIsNotAVersion) {
    // Signs and spaces, which the standard number parsers let through, must be refused. 4294967296
    // is one more than 32 bits hold and must not wrap to 0.
    for (const char* text : {"vv1.2.3", " 1.2.3", "1.2.3 ", "1.2", "1.2.3.4", "1..3", "1.2.x", "-1.2.3", "", "+1.2.3",
                             "4294967296.0.0", "1.2.99999999999", "1.+2.3", "v"}) {
        EXPECT_FALSE(SemanticVersion::parse(text)) << '"' << text << '"';
    }
}

TEST(SemanticVersion, PrintsWithoutBuildMetadataOrLeadingZeros) {
    EXPECT_EQ(SemanticVersion::parse("v01.2.3-rc.1+build.7")->toString(), "1.2.3-rc.1");
    EXPECT_EQ(SemanticVersion::parse("1.2.3-")->toString(), "1.2.3");
    EXPECT_EQ(SemanticVersion{}.toString(), "0.0.0");
}

TEST(SemanticVersion, OrdersByPrecedence) {
    // Strictly ascending: digits before letters, a shorter list before its extension, 2 before 11
    // by number, and a prerelease before its release. A new entry must not equal its neighbour.
    const std::vector<const char*> ascending{
        "1.0.0-1",      "1.0.0-a",    "1.0.0-a.1", "1.0.0-a.b", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",   "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",  "1.0.1",      "1.1.0",
        "2.0.0",        "9.0.0",      "10.0.0",
    };
    // Compares both directions and each entry with itself, so the result must agree with the order
    // of the indexes throughout.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            const auto a = *SemanticVersion::parse(ascending[i]);
            const auto b = *SemanticVersion::parse(ascending[j]);
            EXPECT_EQ(a <=> b, i <=> j) << ascending[i] << " vs " << ascending[j];
        }
    }
}

TEST(SemanticVersion, ComparesDigitIdentifiersByLengthFirst) {
    const auto v = [](const char* t) { return *SemanticVersion::parse(t); };
    // "01" is longer than "2" and therefore greater, although its number is smaller: leading zeros
    // count.
    EXPECT_GT(v("1.0.0-rc.01"), v("1.0.0-rc.2"));
    EXPECT_GT(v("1.0.0-010"), v("1.0.0-10"));
    // Both numbers are too large for 64 bits; comparing lengths needs no conversion.
    EXPECT_LT(v("1.0.0-99999999999999999999999"), v("1.0.0-100000000000000000000000"));
    // Letters compare by character code, and 'B' (66) comes before 'a' (97).
    EXPECT_LT(v("1.0.0-Beta"), v("1.0.0-alpha"));
    EXPECT_LT(v("1.0.0-a."), v("1.0.0-a.b"));  // an empty identifier is not all-digit
    EXPECT_EQ(v("1.2.3+build.5"), v("1.2.3"));
    EXPECT_EQ(v("1.2.3-"), v("1.2.3"));
    EXPECT_NE(v("1.0.0-rc.1"), v("1.0.0-rc.01"));
}

}  // namespace
}  // namespace casabel::update
