/*
 * Checks that the standard output streams are open and reopens streams on files, leaving a stream
 * untouched when it is asked for the console.
 */
#include "winport/console.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

BOOL AttachConsole(DWORD) {
    // Reading the descriptor flags changes nothing and fails on a closed descriptor, so it serves
    // as a probe.
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 || ::fcntl(STDERR_FILENO, F_GETFD) == -1) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

errno_t freopen_s(FILE** pFile, const char* filename, const char* mode, FILE* stream) {
    if (filename == nullptr || mode == nullptr || stream == nullptr) return EINVAL;
    if (std::strcmp(filename, "CONOUT$") == 0 || std::strcmp(filename, "CONIN$") == 0) {
        if (pFile != nullptr) *pFile = stream;
        return 0;
    }
    FILE* reopened = std::freopen(filename, mode, stream);
    if (pFile != nullptr) *pFile = reopened;
    return reopened != nullptr ? 0 : errno;
}
