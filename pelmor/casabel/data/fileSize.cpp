/*
 * One stat call decides both existence and type; an empty regular file gives 0, not none.
 */
#include "pelmor/casabel/data/fileSize.hpp"

#include <sys/stat.h>

namespace pelmor::casabel {

std::optional<std::uint64_t> regularFileSize(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace pelmor::casabel
