/*
 * Turns the text of a release feed into entries with their artifacts, and picks from them by
 * channel, platform and kind. Parsing goes from the document to its entries and on to their
 * artifacts, and an unusable child is dropped without failing its parent. Missing or wrongly typed
 * optional fields become defaults, so the selection methods need no checks of their own for them.
 */
#include "casabel/update/appcast.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace casabel::update {
namespace {

namespace json = boost::json;

// A member of another type counts as absent. With the fallback "stable", a missing channel and a
// channel of 5 both give "stable", while an explicit empty string stays empty.
std::string stringField(const json::object& object, std::string_view name, std::string_view fallback = {}) {
    const auto* member = object.if_contains(name);
    if (member == nullptr || !member->is_string()) return std::string(fallback);
    return std::string(member->get_string());
}

// Zero covers a missing member, a negative number and any value that is not an integer: 1024 gives
// 1024, but -5, 1e3 and "1024" in quotes give 0.
std::uint64_t uintField(const json::object& object, std::string_view name) {
    const auto* member = object.if_contains(name);
    if (member == nullptr) return 0;
    // Integers that fit a signed 64-bit value are stored as such, larger ones as unsigned; a
    // fraction, an exponent or anything beyond the unsigned range gives a double.
    if (member->is_int64()) return member->get_int64() < 0 ? 0 : static_cast<std::uint64_t>(member->get_int64());
    if (member->is_uint64()) return member->get_uint64();
    return 0;
}

// Only a JSON true counts; the text "true" and the number 1 give false.
bool boolField(const json::object& object, std::string_view name) {
    const auto* member = object.if_contains(name);
    return member != nullptr && member->is_bool() && member->get_bool();
}

// The match is case-sensitive: "Windows" gives Unknown, and parseArtifact then drops the artifact.
Os parseOs(std::string_view text) {
    if (text == "windows") return Os::Windows;
    if (text == "macos") return Os::MacOS;
    if (text == "linux") return Os::Linux;
    return Os::Unknown;
}

Arch parseArch(std::string_view text) {
    if (text == "x64" || text == "x86_64" || text == "amd64") return Arch::X64;
    if (text == "arm64" || text == "aarch64") return Arch::Arm64;
    return Arch::Unknown;
}

std::optional<Artifact> parseArtifact(const json::value& value) {
    const auto* object = value.if_object();
    if (object == nullptr) return std::nullopt;
    Artifact artifact;
    artifact.os = parseOs(stringField(*object, "os"));
    artifact.arch = parseArch(stringField(*object, "arch"));
    artifact.kind = parseArtifactKind(stringField(*object, "kind"));
    artifact.url = stringField(*object, "url");
    artifact.size = uintField(*object, "size");
    artifact.sha256 = stringField(*object, "sha256");
    artifact.minOsVersion = stringField(*object, "minOsVersion");
    // An artifact is of no use without an address, a hash to compare the download with, and a
    // known system and kind. The architecture, size and minimum system version may be left out.
    if (artifact.url.empty() || artifact.sha256.empty() || artifact.os == Os::Unknown ||
        artifact.kind == ArtifactKind::Unknown) {
        return std::nullopt;
    }
    return artifact;
}

std::optional<AppcastEntry> parseEntry(const json::value& value) {
    const auto* object = value.if_object();
    if (object == nullptr) return std::nullopt;
    auto version = SemanticVersion::parse(stringField(*object, "version"));
    // Entries are ranked by version, so one without a readable version cannot take part.
    if (!version) return std::nullopt;
    AppcastEntry entry;
    entry.version = std::move(*version);
    entry.channel = stringField(*object, "channel", "stable");
    entry.releaseNotes = stringField(*object, "releaseNotes");
    entry.releaseNotesUrl = stringField(*object, "releaseNotesUrl");
    entry.pubDate = stringField(*object, "pubDate");
    entry.mandatory = boolField(*object, "mandatory");
    // An entry without usable artifacts is kept: it can still be its channel's latest, and
    // findArtifact then returns nothing for it.
    if (const auto* artifacts = object->if_contains("artifacts"); artifacts != nullptr && artifacts->is_array()) {
        for (const auto& element : artifacts->get_array()) {
            if (auto artifact = parseArtifact(element)) entry.artifacts.push_back(std::move(*artifact));
        }
    }
    return entry;
}

}  // namespace

std::optional<Appcast> Appcast::parse(std::string_view text) {
    boost::system::error_code ec;
    // The length is passed along because a string_view need not end in a zero byte. With the error
    // code, malformed text is reported through `ec` instead of an exception.
    const json::value root = json::parse(json::string_view(text.data(), text.size()), ec);
    if (ec) return std::nullopt;
    const auto* object = root.if_object();
    if (object == nullptr) return std::nullopt;
    const auto* entries = object->if_contains("entries");
    if (entries == nullptr || !entries->is_array()) return std::nullopt;
    Appcast appcast;
    for (const auto& element : entries->get_array()) {
        if (auto entry = parseEntry(element)) appcast.entries.push_back(std::move(*entry));
    }
    return appcast;
}

std::optional<AppcastEntry> Appcast::latestForChannel(std::string_view channel) const {
    const AppcastEntry* best = nullptr;
    for (const auto& entry : entries) {
        if (entry.channel != channel) continue;
        // The strict comparison keeps the earlier of two equals: for 1.4.0, 1.5.0 and 1.5.0 it
        // ends on the second entry.
        if (best == nullptr || best->version < entry.version) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    // `best` points into `entries`; the copy lets the result outlive this object.
    return *best;
}

std::optional<Artifact> AppcastEntry::findArtifact(Platform platform, ArtifactKind kind) const {
    for (const auto& artifact : artifacts) {
        // Order decides, not closeness: an artifact for any architecture wins over an exact match
        // listed after it.
        if (artifact.os == platform.os && artifact.kind == kind &&
            (artifact.arch == platform.arch || artifact.arch == Arch::Unknown)) {
            return artifact;
        }
    }
    return std::nullopt;
}

// Settled when the program is compiled, so an x64 build that runs under emulation on an Arm
// machine still reports X64. On a system not listed here `os` stays Unknown, and no parsed
// artifact matches that.
Platform currentPlatform() {
    Platform platform;
#if defined(_WIN32)
    platform.os = Os::Windows;
#elif defined(__APPLE__)
    platform.os = Os::MacOS;
#elif defined(__linux__)
    platform.os = Os::Linux;
#endif
#if defined(_M_ARM64) || defined(__aarch64__)
    platform.arch = Arch::Arm64;
#elif defined(_M_X64) || defined(__x86_64__)
    platform.arch = Arch::X64;
#endif
    return platform;
}

}  // namespace casabel::update
