/*
 * Finds which file of a run already holds a given file on disk, even when it is reached under
 * another name. Held files are grouped by size, so a lookup compares identities only within one
 * size. Equal inodes settle a match; differing ones rule it out only where the caller's probe says
 * that inodes tell, and otherwise both files are read and compared.
 */
#include "pelmor/image/job/heldFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <fstream>
#include <string>

#include "pelmor/image/temporaryFile.hpp"

namespace pelmor::image {
namespace {

bool sameContents(const std::filesystem::path& one, const std::filesystem::path& other) {
    std::ifstream first(one, std::ios::binary);
    std::ifstream second(other, std::ios::binary);
    if (!first || !second) {
        return false;
    }
    std::array<char, 65536> a{};
    std::array<char, 65536> b{};
    for (;;) {
        first.read(a.data(), a.size());
        second.read(b.data(), b.size());
        if (first.gcount() != second.gcount() ||
            !std::equal(a.begin(), a.begin() + first.gcount(), b.begin())) {
            return false;
        }
        // A short read sets the fail state, so files of 70000 bytes end on their second read of
        // 4464; one of exactly 65536 needs a further read of 0 bytes.
        if (first.gcount() == 0 || !first || !second) {
            return !first && !second;
        }
    }
}

}  // namespace

bool namesShareInodes(int folder) {
    auto probe = TemporaryFile::create(folder, ".png");
    if (!probe) {
        return false;
    }
    struct stat own {};
    struct stat other {};
    if (::fstat(probe->descriptor(), &own) != 0) {
        return false;
    }
    // Another name of the temporaries' form, so that a run killed meanwhile leaves a leftover.
    std::string linked = probe->name();
    const std::size_t digit = std::string_view(".pelmor-").size();
    // Index 8, the first character after the prefix, becomes '1' if it was '0' and '0' otherwise,
    // so the link's name differs from the probe's.
    linked[digit] = linked[digit] == '0' ? '1' : '0';
    if (::linkat(folder, probe->name().c_str(), folder, linked.c_str(), 0) == 0) {
        const bool same = ::fstatat(folder, linked.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 && other.st_ino == own.st_ino;
        ::unlinkat(folder, linked.c_str(), 0);
        return same;
    }
    // Reached only when linking failed; where letter case matters, the lookup normally finds
    // nothing and the answer is false.
    std::string upper = probe->name();
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return ::fstatat(folder, upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 && other.st_ino == own.st_ino;
}

void HeldFiles::add(const FileIdentity& identity, std::filesystem::path opens, std::uint64_t index) {
    bySize_.emplace(identity.size, Held{identity, std::move(opens), index});
}

std::optional<std::uint64_t> HeldFiles::owner(const FileIdentity& identity, const std::filesystem::path& path,
                                              std::uint64_t index, const std::function<bool()>& inodesTell) const {
    std::optional<std::uint64_t> found;
    const auto [first, last] = bySize_.equal_range(identity.size);
    for (auto held = first; held != last; ++held) {
        const FileIdentity& known = held->second.identity;
        // The probe and the costly read of contents run only for a candidate whose inode differs.
        if (!known.maybeSame(identity) ||
            (known.inode != identity.inode && (inodesTell() || !sameContents(held->second.opens, path)))) {
            continue;
        }
        found = held->second.index;
        // Held by 3 and 7 and asked for 3, the search passes over 3 and ends at 7.
        if (*found != index) {
            break;
        }
    }
    return found;
}

}  // namespace pelmor::image
