/*
 * Creates, writes and copies files through POSIX calls that set owner-only modes and refuse a link
 * as the last part of a path. Errors are errno values in the generic category, so callers can
 * compare them with std::errc. Descriptor closes files on early returns, while the paths that
 * finish writing call its close() to learn the result.
 */
#include "casabel/crash/privateFiles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace casabel::crash {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Sole owner of a file descriptor; a copy would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // The error of closing counts: a full disk may show only there.
    std::error_code close() {
        // Cleared before closing, so the destructor does not close the number again, even after an
        // error.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code() : lastError();
    }

private:
    int fd_;
};

// write may take less than asked: of 10 bytes with 4 written, the next round starts at data + 4
// with 6 left.
std::error_code writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::error_code createPrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return lastError();
    return {};
}

std::error_code writePrivateFile(const std::filesystem::path& file, std::string_view text) {
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return lastError();
    // An existing file keeps the mode it was created with.
    if (::fchmod(out.get(), 0600) != 0) return lastError();
    if (const auto ec = writeAll(out.get(), text.data(), text.size())) return ec;
    return out.close();
}

std::error_code copyToPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type check below then
    // refuses it.
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) return lastError();
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    // An existing target fails here, before the unlink below could remove it.
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return lastError();
    std::error_code ec;
    char buffer[65536];
    while (!ec) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ec = lastError();
        if (n <= 0) break;
        ec = writeAll(out.get(), buffer, static_cast<std::size_t>(n));
    }
    // Closing runs after a failed copy too, but the earlier error is the one kept.
    if (const auto closed = out.close(); !ec) ec = closed;
    // Half a copy is no copy.
    if (ec) ::unlink(to.c_str());
    return ec;
}

}  // namespace casabel::crash
