#include "pelmor/image/files/decodeFolder.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <glib.h>

#include "pelmor/image/files/folderDescriptor.hpp"

namespace pelmor::image {
namespace {

constexpr std::string_view kPrefix = "pelmor-decode-";
// mkdtemp's random part.
constexpr std::size_t kRandomLength = 6;

std::error_code lastError() { return {errno, std::generic_category()}; }

// The process's own folder, made by the first whole decode that needs it and removed at exit
// (what a picture still held then keeps it, until the next start). One gone meanwhile (a sweep of
// another start that took it for a leftover before it was locked, a cleaner of the temporary
// folder) is made again for the next decode.
class OwnFolder {
public:
    ~OwnFolder() {
        if (fd_ >= 0) {
            ::rmdir(path_.c_str());
            ::close(fd_);
        }
    }

    std::expected<std::string, std::error_code> newFile(std::string_view suffix) {
        const std::lock_guard lock(mutex_);
        if (fd_ < 0 || isGone()) {
            if (const std::error_code error = make()) {
                return std::unexpected(error);
            }
        }
        return fmt::format("{}/decode-{}{}", path_, next_++, suffix);
    }

private:
    bool isGone() const {
        struct stat status {};
        return ::fstat(fd_, &status) != 0 || status.st_nlink == 0 || !stillNamed(fd_, AT_FDCWD, path_.c_str());
    }

    std::error_code make() {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
        const std::string parent = g_get_tmp_dir();
        // Ends once a folder is made and locked under its name, at the first failure to make one,
        // or after as many sweeps of other starts as it takes to be sure.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = fmt::format("{}/{}XXXXXX", parent, kPrefix);
            if (::mkdtemp(path.data()) == nullptr) {
                return lastError();
            }
            // A sweep of another process may take the folder for a leftover between its making and
            // its lock: then it is gone, or going, and another one is made.
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT) {
                    continue;
                }
                const std::error_code error = lastError();
                ::rmdir(path.c_str());
                return error;
            }
            // Where the file system keeps no locks a sweep cannot lock the folder either, and
            // leaves it be.
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (!taken && stillNamed(fd, AT_FDCWD, path.c_str())) {
                path_ = std::move(path);
                fd_ = fd;
                return {};
            }
            ::close(fd);
        }
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }

    std::mutex mutex_;
    std::string path_;
    int fd_ = -1;
    std::uint64_t next_ = 1;
};

bool isDecodeFolderName(std::string_view name) {
    return name.size() == kPrefix.size() + kRandomLength && name.starts_with(kPrefix);
}

}  // namespace

std::expected<std::string, std::error_code> newDecodeFile(std::string_view suffix) {
    static OwnFolder folder;
    return folder.newFile(suffix);
}

void removeLeftoverDecodeFolders() {
    const int parent = ::open(g_get_tmp_dir(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        return;
    }
    forEachName(parent, [parent](const char* name) {
        if (!isDecodeFolderName(name)) {
            return;
        }
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Only the user's own folders, and only those no running process holds locked.
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(fd, parent, name)) {
            forEachName(fd, [fd](const char* file) { ::unlinkat(fd, file, 0); });
            ::unlinkat(parent, name, AT_REMOVEDIR);
        }
        ::close(fd);
    });
    ::close(parent);
}

}  // namespace pelmor::image
