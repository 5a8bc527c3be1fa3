/*
 * Pins down how the update feed's JSON is parsed and queried. The tests feed literal documents to
 * Appcast::parse and distinguish three outcomes: a whole document refused, a single entry or
 * artifact dropped, and a single field replaced by a default. Later tests select from the parsed
 * result, first an entry by channel and then an artifact by platform and kind. The last one
 * compares the reported platform with the compiler's own macros.
 */
#include "casabel/update/appcast.hpp"

#include <gtest/gtest.h>

#include <string>

namespace casabel::update {
namespace {

// The arguments are pasted in without JSON escaping, so they must not contain quotes or
// backslashes. The digest is a non-empty dummy because an artifact without one would be dropped.
std::string artifactJson(const std::string& os, const std::string& arch, const std::string& url = "https://h/a") {
    return R"({"os":")" + os + R"(","arch":")" + arch + R"(","kind":"msi","url":")" + url + R"(","sha256":"ab"})";
}

TEST(Appcast, RejectsDocumentsThatAreNotAFeed) {
    // Covers wrong root types, a missing or mistyped entries member, and text that strict JSON
    // forbids: a trailing comma, a comment, NaN and a byte that is not valid UTF-8.
    for (const char* text : {"", "[]", "{}", R"({"entries":{}})", R"({"entries":"x"})", R"({"entries":[],})",
                             "{\"entries\":[]} // c", R"({"entries":[NaN]})", "{\"entries\":[\"\xff\"]}", "nope"}) {
        EXPECT_FALSE(Appcast::parse(text)) << text;
    }
    // The accepted counterpart: an empty list is still a feed, and an unknown member does no harm.
    const auto empty = Appcast::parse(R"({"entries":[],"other":1})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
}

TEST(Appcast, RejectsNestingDeeperThan32Levels) {
    const auto nested = [](std::size_t depth) {
        // Brackets are balanced, so the text is valid JSON and depth alone can make it fail: 40
        // arrays inside the root object make 41 levels.
        return R"({"entries":[],"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    EXPECT_TRUE(Appcast::parse(nested(30)));  // 31 levels with the root
    EXPECT_FALSE(Appcast::parse(nested(40)));
}

TEST(Appcast, ReadsAnEntryAndItsArtifacts) {
    const auto appcast = Appcast::parse(R"({"entries":[{
        "version":"v1.4.0-beta.2+b7","channel":"beta","releaseNotes":"Fixes.","releaseNotesUrl":"https://h/n",
        "pubDate":"2026-01-02","mandatory":true,"extra":[1,2],
        "artifacts":[{"os":"windows","arch":"aarch64","kind":"msi","url":"https://h/setup.msi","size":18446744073709551615,
                      "sha256":"AB12","minOsVersion":"10.0.22000","extra":null}]}]})");
    // A fatal assertion, since the lines after it dereference the optional.
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->entries.size(), 1u);
    const AppcastEntry& e = appcast->entries[0];
    // The leading v and the build part +b7 are gone, while the pre-release text stays.
    EXPECT_EQ(e.version.toString(), "1.4.0-beta.2");
    EXPECT_EQ(e.channel, "beta");
    EXPECT_EQ(e.releaseNotes, "Fixes.");
    EXPECT_EQ(e.releaseNotesUrl, "https://h/n");
    EXPECT_EQ(e.pubDate, "2026-01-02");
    EXPECT_TRUE(e.mandatory);
    ASSERT_EQ(e.artifacts.size(), 1u);
    const Artifact& a = e.artifacts[0];
    EXPECT_EQ(a.os, Os::Windows);
    // The feed says aarch64, which is read as another spelling of arm64.
    EXPECT_EQ(a.arch, Arch::Arm64);
    EXPECT_EQ(a.kind, ArtifactKind::Msi);
    EXPECT_EQ(a.url, "https://h/setup.msi");
    // The largest 64-bit unsigned value must arrive exactly; a detour through double would round
    // it up to 2^64.
    EXPECT_EQ(a.size, 18446744073709551615ull);
    EXPECT_EQ(a.sha256, "AB12");
    EXPECT_EQ(a.minOsVersion, "10.0.22000");
}

TEST(Appcast, DropsUnusableEntriesAndKeepsTheRest) {
    const auto appcast = Appcast::parse(R"({"entries":[
        {"version":1}, {}, {"version":"1.2"}, 7,
        {"version":"1.0.0"},
        {"version":"1.0.1","channel":5,"mandatory":"true"},
        {"version":"1.0.2","channel":"","artifacts":{"os":"windows"}}]})");
    ASSERT_TRUE(appcast);
    // Four of the seven items go: a numeric version, no version, a two-part version and a bare
    // number.
    ASSERT_EQ(appcast->entries.size(), 3u);
    EXPECT_EQ(appcast->entries[0].channel, "stable");
    // A channel of the wrong type counts as absent and gives the default, just as the text "true"
    // does not set mandatory.
    EXPECT_EQ(appcast->entries[1].channel, "stable");
    EXPECT_FALSE(appcast->entries[1].mandatory);
    // An empty string is still a string, so the default does not replace it.
    EXPECT_EQ(appcast->entries[2].channel, "");
    EXPECT_TRUE(appcast->entries[2].artifacts.empty());
    // 1.0.2 is higher, but its empty channel keeps it out of stable.
    EXPECT_EQ(appcast->latestForChannel("stable")->version.toString(), "1.0.1");
}

TEST(Appcast, ReadsArtifactFieldsByTheirRules) {
    const auto appcast = Appcast::parse(R"({"entries":[{"version":"1.0.0","artifacts":[
        {"os":"Windows","kind":"msi","url":"https://h/1","sha256":"a"},
        {"os":"windows","kind":"MSI","url":"https://h/2","sha256":"a"},
        {"os":"windows","kind":"msi","url":"","sha256":"a"},
        {"os":"windows","kind":"msi","url":"https://h/4"},
        {"os":"windows","kind":"msi","url":"https://h/5","sha256":""},
        "not an object",
        {"os":"windows","arch":"ARM64","kind":"msi","url":"https://h/7","sha256":"a","size":-5},
        {"os":"linux","arch":"amd64","kind":"deb","url":"https://h/8","sha256":"a","size":12.5},
        {"os":"macos","arch":"x86_64","kind":"pkg","url":"https://h/9","sha256":"a","size":"100"},
        {"os":"windows","arch":"x64","kind":"exe","url":"https://h/10","sha256":"a","size":1.0},
        {"os":"windows","kind":"msi","url":"https://h/11","sha256":"a","size":1e3},
        {"os":"windows","kind":"msi","url":"https://h/12","sha256":"a","size":18446744073709551616}
    ]}]})");
    ASSERT_TRUE(appcast);
    const auto& artifacts = appcast->entries.at(0).artifacts;
    // The first six items are dropped for a wrongly cased os or kind, an empty url, a missing or
    // empty digest, or not being an object. Indexes below therefore start at the item with url
    // h/7.
    ASSERT_EQ(artifacts.size(), 6u);
    EXPECT_EQ(artifacts[0].url, "https://h/7");
    // Unlike os and kind, an unrecognised arch does not drop the artifact.
    EXPECT_EQ(artifacts[0].arch, Arch::Unknown);
    EXPECT_EQ(artifacts[1].os, Os::Linux);
    EXPECT_EQ(artifacts[1].arch, Arch::X64);
    EXPECT_EQ(artifacts[1].kind, ArtifactKind::Deb);
    EXPECT_EQ(artifacts[2].os, Os::MacOS);
    EXPECT_EQ(artifacts[3].kind, ArtifactKind::Exe);
    // An unusable size becomes 0 and the artifact stays. This includes 1.0 and 1e3, whole in value
    // but not written as integers, and 2^64, one more than the type can hold.
    for (const auto& a : artifacts) EXPECT_EQ(a.size, 0u) << a.url;
}

TEST(Appcast, ChoosesTheHighestVersionOfAChannelFirstListedOnTies) {
    const auto appcast = Appcast::parse(R"({"entries":[
        {"version":"1.2.0"}, {"version":"1.3.0-beta.1"}, {"version":"1.2.5"},
        {"version":"2.0.0","channel":"beta","releaseNotes":"first"},
        {"version":"2.0.0","channel":"beta","releaseNotes":"second"},
        {"version":"1.0.0","channel":"beta"}]})");
    ASSERT_TRUE(appcast);
    // The channel member alone decides membership: this pre-release has no channel, so it counts
    // as stable, and its minor number 3 beats 1.2.5.
    EXPECT_EQ(appcast->latestForChannel("stable")->version.toString(), "1.3.0-beta.1");
    // Both 2.0.0 entries compare equal, so a later one must not replace the earlier.
    EXPECT_EQ(appcast->latestForChannel("beta")->releaseNotes, "first");
    // Channel names match by exact case, and an empty name does not fall back to stable.
    EXPECT_FALSE(appcast->latestForChannel("Stable"));
    EXPECT_FALSE(appcast->latestForChannel(""));
}

TEST(Appcast, ChoosesTheFirstFittingArtifact) {
    const Platform windowsArm{Os::Windows, Arch::Arm64};
    struct Case {
        std::string artifacts;
        std::string expectedUrl;  // empty: none
    };
    // List order decides, not the closeness of the match: "any" listed first wins over a later
    // exact arm64. The remaining cases each miss on arch, os or kind.
    const Case cases[] = {
        {artifactJson("windows", "any", "https://h/any") + "," + artifactJson("windows", "arm64", "https://h/arm"),
         "https://h/any"},
        {artifactJson("windows", "x64", "https://h/x64") + "," + artifactJson("windows", "arm64", "https://h/arm"),
         "https://h/arm"},
        {artifactJson("windows", "x64"), ""},
        {artifactJson("linux", "arm64"), ""},
        {R"({"os":"windows","arch":"arm64","kind":"exe","url":"https://h/exe","sha256":"a"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.artifacts);
        const auto appcast = Appcast::parse(R"({"entries":[{"version":"1.0.0","artifacts":[)" + c.artifacts + "]}]}");
        ASSERT_TRUE(appcast);
        const auto found = appcast->entries.at(0).findArtifact(windowsArm, ArtifactKind::Msi);
        // An empty url can stand for no match because parsing drops artifacts whose url is empty.
        EXPECT_EQ(found ? found->url : "", c.expectedUrl) << c.artifacts;
    }
}

TEST(Appcast, CurrentPlatformIsThisBuild) {
    // On a system or processor without a branch below, the matching expectation is compiled out.
    const Platform platform = currentPlatform();
#if defined(__linux__)
    EXPECT_EQ(platform.os, Os::Linux);
#endif
#if defined(__x86_64__)
    EXPECT_EQ(platform.arch, Arch::X64);
#elif defined(__aarch64__)
    EXPECT_EQ(platform.arch, Arch::Arm64);
#endif
}

}  // namespace
}  // namespace casabel::update
