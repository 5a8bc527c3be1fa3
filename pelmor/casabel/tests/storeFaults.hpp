#pragma once

// Settings files that fail, as users meet them: a file that is read-only, a disk that is full (each
// for the object's lifetime), and a file with damaged pages.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "testing/tempDir.hpp"

namespace pelmor::casabel::test {

// Read-only for its owner; for root, whom file modes do not stop, also immutable. `active()` is
// false where neither holds (root without the right to set the flag).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
        if (::geteuid() == 0) immutable_ = setImmutable(true);
    }
    ~ReadOnlyFile() {
        if (immutable_) setImmutable(false);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool active() const { return ::geteuid() != 0 || immutable_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::filesystem::path path_;
    bool immutable_ = false;
};

// No file of this process may grow, as on a full disk: writes fail instead of raising SIGXFSZ.
class FullDisk {
public:
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// Zeroes the SQLite file's pages `first` to `last` (counted from 1) and returns what the file then
// holds.
inline std::string zeroPages(const std::filesystem::path& file, std::size_t first, std::size_t last) {
    std::string bytes = testsupport::readFile(file);
    const std::size_t field = (std::size_t{static_cast<unsigned char>(bytes.at(16))} << 8) | static_cast<unsigned char>(bytes.at(17));
    const std::size_t pageSize = field == 1 ? 65536 : field;
    for (std::size_t at = (first - 1) * pageSize; at < last * pageSize && at < bytes.size(); ++at) bytes[at] = '\0';
    testsupport::writeFile(file, bytes);
    return bytes;
}

}  // namespace pelmor::casabel::test
