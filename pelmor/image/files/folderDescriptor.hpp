#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <system_error>

namespace pelmor::image {

// An open folder that names are looked up in, created in and moved within, so that a link or a
// folder swapped in on the way after it was opened leads nothing elsewhere.
class FolderDescriptor {
public:
    // The folder as it resolves now, its links followed once; never a link itself when opened.
    static std::expected<FolderDescriptor, std::error_code> open(const std::filesystem::path& folder);

    FolderDescriptor(FolderDescriptor&& other) noexcept;
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    ~FolderDescriptor();

    // A folder below this one, reached from it.
    std::expected<FolderDescriptor, std::error_code> openBelow(const std::filesystem::path& relative) const;

    // Whether anything is there under the name: a file, a folder or a link, even a broken one.
    bool holds(const std::filesystem::path& relative) const;

    int get() const { return fd_; }

private:
    explicit FolderDescriptor(int fd) : fd_(fd) {}

    int fd_ = -1;
};

// Calls `each` with every name in the open folder ("." and ".." aside), read through a listing of
// its own: the folder's descriptor stays where it was. Nothing where the folder cannot be read.
void forEachName(int folder, const std::function<void(const char* name)>& each);

// True while the name in the open folder still leads to the open file or folder: not removed, not
// replaced by another.
bool stillNamed(int fd, int folder, const char* name);

}  // namespace pelmor::image
