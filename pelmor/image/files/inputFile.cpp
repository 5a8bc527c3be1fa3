/*
 * Opens an input once, checks the open descriptor itself with fstat, and hands it over in a
 * movable InputFile that closes it at its end. A process-wide counter gives each opening its
 * serial, which a move carries along.
 */
#include "pelmor/image/files/inputFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "pelmor/image/imageError.hpp"

namespace pelmor::image {

std::expected<InputFile, std::error_code> InputFile::open(const std::filesystem::path& path, std::string& reason) {
    // Without O_NONBLOCK opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::error_code(errno, std::system_category()).message();
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    // Owns the descriptor from here, so that the failing returns below close it.
    InputFile file(fd, path);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = std::error_code(errno, std::system_category()).message();
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    if (!S_ISREG(status.st_mode)) {
        reason = "Not a regular file";
        return std::unexpected(make_error_code(ErrorCode::LoadFailed));
    }
    return file;
}

InputFile::InputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {
    // Relaxed order is enough, as the numbers need only differ. The first opening gets 1, so 0 is
    // not the first number given.
    static std::atomic<std::uint64_t> opened = 0;
    serial_ = opened.fetch_add(1, std::memory_order_relaxed) + 1;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), serial_(other.serial_) {}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace pelmor::image
