#include "pelmor/image/temporaryFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::uint64_t unpredictable() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    thread_local std::mt19937_64 fallback{std::random_device{}()};
    return fallback();
}

// The mode a file created the ordinary way gets; the umask is read without changing it, which
// umask() cannot do safely while other threads create files.
mode_t ordinaryMode() {
    static const mode_t mode = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("Umask:")) {
                return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
            }
        }
        return static_cast<mode_t>(0644);
    }();
    return mode;
}

// True while the name still leads to the open file: not removed, not replaced by another.
bool stillNamed(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

std::string_view temporaryNamePattern() { return R"(^\.pelmor-[0-9a-f]+(-[0-9]+)?\.part)"; }

bool isTemporaryName(std::string_view name) {
    static const std::regex pattern{std::string(temporaryNamePattern())};
    return name.starts_with(".pelmor-") && std::regex_search(name.begin(), name.end(), pattern);
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(const std::filesystem::path& folder,
                                                                   std::string_view suffix,
                                                                   const RandomSource& random) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t value = random ? random() : unpredictable();
        std::filesystem::path path = folder / fromUtf8(fmt::format(".pelmor-{:016x}.part{}", value, suffix));
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return std::unexpected(lastError());
        }
        // A run cleaning up may have taken the file for a leftover between the open and the
        // lock; then it is gone, or going, and another name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        return TemporaryFile(std::move(path), fd);
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), moved_(other.moved_) {}

TemporaryFile::~TemporaryFile() {
    if (fd_ < 0) {
        return;
    }
    if (!moved_ && stillNamed(fd_, path_)) {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
}

std::error_code TemporaryFile::moveTo(const std::filesystem::path& target, bool replace) {
    ::fchmod(fd_, ordinaryMode());
    if (replace) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            return lastError();
        }
        moved_ = true;
        return {};
    }
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        moved_ = true;
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return lastError();
    }
    // A file system without the flag: a hard link is refused where the name exists.
    if (::link(path_.c_str(), target.c_str()) != 0) {
        return lastError();
    }
    moved_ = true;
    ::unlink(path_.c_str());
    return {};
}

void removeLeftoverTemporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!isTemporaryName(path.filename().native())) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A save in progress, of this program or another, holds its file locked.
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(fd, path)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

}  // namespace pelmor::image
