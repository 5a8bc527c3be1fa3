/*
 * Reads with pread from offset 0, starting again when a signal interrupts, and cuts the string to
 * the bytes that arrived.
 */
#include "pelmor/image/files/fileStart.hpp"

#include <unistd.h>

#include <cerrno>

namespace pelmor::image {

std::string fileStart(int descriptor, std::size_t most) {
    std::string bytes(most, '\0');
    ssize_t got = 0;
    do {
        got = ::pread(descriptor, bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

}  // namespace pelmor::image
