/*
 * One exclusive open both tests for the name and creates the file, with mode 0600 from the start.
 */
#include "trellin/common/privateFile.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace trellin {

void createPrivateFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace trellin
