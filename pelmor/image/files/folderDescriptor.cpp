/*
 * Identifies files by device, inode, size and time of change, and wraps an open folder in
 * FolderDescriptor so that later lookups start from its descriptor and not from a path. open()
 * resolves a path once and holds the folder by an O_PATH descriptor, which openBelow() and
 * identity() hand to the system's *at calls. A FolderDescriptor owns its descriptor: a move leaves
 * -1 behind, and the destructor closes what is left.
 */
#include "pelmor/image/files/folderDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace pelmor::image {
namespace {

FileIdentity identityFrom(const struct stat& status) {
    // The time is one count of nanoseconds: 2 s and 5 ns become 2'000'000'005.
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::int64_t>(status.st_size),
                        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? std::optional(identityFrom(status)) : std::nullopt;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? std::optional(identityFrom(status)) : std::nullopt;
}

std::optional<FileIdentity> identityAt(int folder, const std::filesystem::path& relative) {
    struct stat status {};
    if (::fstatat(folder, relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return identityFrom(status);
}

std::optional<std::filesystem::path> currentPath(int fd) {
    struct stat status {};
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    // readlink cuts a long path off silently and adds no terminator, so a completely filled buffer
    // counts as cut off. A pipe or socket links to text without a leading slash, and a removed
    // file has no links left.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path || path[0] != '/' || ::fstat(fd, &status) != 0 ||
        status.st_nlink == 0) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(path, static_cast<std::size_t>(length)));
}

std::expected<FolderDescriptor, std::error_code> FolderDescriptor::open(const std::filesystem::path& folder) {
    std::error_code error;
    // canonical() leaves no link in the path, so O_NOFOLLOW below refuses only a link put in the
    // last place since then.
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error) {
        return std::unexpected(error);
    }
    // Only a path: a folder that may be written but not listed is still an output folder.
    const int fd = ::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return FolderDescriptor(fd);
}

FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
    // Assigning to itself must not close the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderDescriptor::~FolderDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<FolderDescriptor, std::error_code> FolderDescriptor::openBelow(
    const std::filesystem::path& relative) const {
    const int fd = ::openat(fd_, relative.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return FolderDescriptor(fd);
}

std::optional<FileIdentity> FolderDescriptor::identity(const std::filesystem::path& relative) const {
    return identityAt(fd_, relative);
}

void forEachName(int folder, const std::function<void(const char* name)>& each) {
    // The folder may be held by an O_PATH descriptor, which cannot be listed; opening "." from it
    // gives a readable one.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        return;
    }
    // On success the listing owns the descriptor and closedir() closes it; only a failure leaves
    // it to be closed here.
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            each(entry->d_name);
        }
    }
    ::closedir(listing);
}

bool stillNamed(int fd, int folder, const char* name) {
    struct stat open {};
    struct stat named {};
    // Device and inode alone decide, so a file written to since it was opened still counts as the
    // same.
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace pelmor::image
