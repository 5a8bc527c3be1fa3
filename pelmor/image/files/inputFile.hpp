#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace pelmor::image {

// An input opened to be read, a regular file only: a FIFO, a device or a folder (or a link to
// one) would block a reader or feed it without end. The descriptor that was checked is the one
// that is read, so nothing swapped in after the check is ever read, and every read of the file
// through it is of that one file, whatever its name leads to meanwhile.
class InputFile {
public:
    // LoadFailed, with the reason in `reason`: "Not a regular file", or the system's text of a
    // failed open.
    static std::expected<InputFile, std::error_code> open(const std::filesystem::path& path, std::string& reason);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    int descriptor() const { return fd_; }
    // This opening's own number, never another's in the process: what its reads find is told to it.
    std::uint64_t serial() const { return serial_; }
    // The name it was opened by, for messages.
    const std::filesystem::path& path() const { return path_; }

private:
    InputFile(int fd, std::filesystem::path path);

    int fd_ = -1;
    std::filesystem::path path_;
    std::uint64_t serial_ = 0;
};

}  // namespace pelmor::image
