/*
 * Joins two lists by copying the bytes in one piece and moving the offsets, and turns a list into
 * path objects.
 */
#include "pelmor/casabel/data/pathList.hpp"

namespace pelmor::casabel {

void PathList::append(const PathList& other) {
    const std::size_t shift = bytes_.size();
    bytes_.append(other.bytes_);
    for (const std::size_t end : other.ends_) {
        // Behind 10 bytes, the other list's end at 4 becomes 14.
        ends_.push_back(shift + end);
    }
}

std::vector<std::filesystem::path> PathList::paths() const {
    std::vector<std::filesystem::path> out;
    out.reserve(size());
    for (const std::string_view path : *this) {
        out.emplace_back(path);
    }
    return out;
}

}  // namespace pelmor::casabel
