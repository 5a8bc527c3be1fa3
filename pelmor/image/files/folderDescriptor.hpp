#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace pelmor::image {

// A file as the file system tells it apart. Where names lead to nodes of their own (a FUSE
// driver numbers each name it was asked for), two names of one file still show one size and one
// time of change, which two files written apart hardly ever share.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds

    // Whether both may be one file: never false for one file under two names.
    bool maybeSame(const FileIdentity& other) const {
        return device == other.device && (inode == other.inode || (size == other.size && modified == other.modified));
    }
};

// The open file's identity, or the one a path leads to (its links followed).
std::optional<FileIdentity> identityOf(int fd);
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
// What is there under the name in the open folder, as FolderDescriptor::identity tells it.
std::optional<FileIdentity> identityAt(int folder, const std::filesystem::path& relative);
// Where the open file or folder is now, whatever it was moved to since it was opened; nothing when
// it was removed or the system cannot tell.
std::optional<std::filesystem::path> currentPath(int fd);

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

    // What is there under the name: a file, a folder or a link (itself, even a broken one);
    // nothing when nothing is there.
    std::optional<FileIdentity> identity(const std::filesystem::path& relative) const;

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
