/*
 * Answers which module the program is and where its file lies. The one module known is the
 * executable, whose handle is the address of a static object; its path is read anew from /proc at
 * each request, converted from UTF-8 and copied into the caller's buffer.
 */
#include "winport/module.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <unistd.h>

#include "winport/text.hpp"

namespace {

// The executable's handle: any stable non-null value that no other call hands out.
char g_executableModule;

HMODULE executableModule() {
    return reinterpret_cast<HMODULE>(&g_executableModule);
}

bool readExecutablePath(std::string& out) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            winport::setLastErrorFromErrno(errno);
            return false;
        }
        // readlink cuts a long path without an error and adds no terminator, so a full buffer may
        // hold only a part. A path of 256 bytes fills the first buffer and is read again with 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            out.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (lpModuleName == nullptr) return executableModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    if (hModule != nullptr && hModule != executableModule()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string narrow;
    if (!readExecutablePath(narrow)) return 0;

    std::wstring wide;
    if (!narrow.empty()) {
        // The first call measures and the second converts. The length is given, so no terminator
        // is counted.
        const int size = MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
        wide.resize(static_cast<std::size_t>(size));
        MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(), size);
    }
    // Must come before the copy, where nSize - 1 would wrap around.
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (lpFilename == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The terminator needs room too: a path of 10 characters with nSize 10 is cut to 9 and returns
    // 10 with the error set, while nSize 11 holds it whole.
    if (wide.size() >= nSize) {
        wide.copy(lpFilename, nSize - 1);
        lpFilename[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    wide.copy(lpFilename, wide.size());
    lpFilename[wide.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}
