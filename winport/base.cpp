/*
 * Keeps a Windows error number for each thread and translates C library errno values into such
 * numbers.
 */
#include "winport/base.hpp"

#include <cerrno>

namespace {
// One value per thread, so a failing call on one thread cannot overwrite what another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

namespace winport {

DWORD win32ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EPIPE: return ERROR_BROKEN_PIPE;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOSYS:
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        // Any errno not listed ends up here, so callers get a nonzero error for every nonzero
        // errno.
        default: return ERROR_GEN_FAILURE;
    }
}

void setLastErrorFromErrno(int error) {
    SetLastError(win32ErrorFromErrno(error));
}

}  // namespace winport
