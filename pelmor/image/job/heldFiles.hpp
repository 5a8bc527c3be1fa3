#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "pelmor/image/files/folderDescriptor.hpp"

namespace pelmor::image {

// Whether two names of one file in the open folder show one inode, as the folder answers for a
// file of its own under two names: a link, else (no links) its name in other letter case where
// the folder takes that for the same. False where it cannot tell.
bool namesShareInodes(int folder);

// Files that belong to one file of a run each, found again by identity: whatever name the folder
// gives them.
class HeldFiles {
public:
    // `opens` is a path that opens the file (where it will be, for an output not yet moved there).
    void add(const FileIdentity& identity, std::filesystem::path opens, std::uint64_t index);
    // The index of the file whose one the file that `path` opens is; with several, another than
    // `index` when there is one. Where inodes tell files apart they decide; otherwise (a driver
    // that numbers names) size and time do, and then the contents.
    std::optional<std::uint64_t> owner(const FileIdentity& identity, const std::filesystem::path& path,
                                       std::uint64_t index, const std::function<bool()>& inodesTell) const;

private:
    struct Held {
        FileIdentity identity;
        std::filesystem::path opens;
        std::uint64_t index = 0;
    };
    // By size, which both ways of telling files apart share.
    std::multimap<std::int64_t, Held> bySize_;
};

}  // namespace pelmor::image
