// Loaded before the C library (LD_PRELOAD) into the engine's tests of what reaches the disk: it
// records the flushes and moves of files as they happen, and fails flushes or locks where a test
// asks it to. The tests reach its controls by name (systemCallShim.hpp).

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex mutex;
std::string log;
int fileFsyncError = 0;
int folderFsyncError = 0;
int flockError = 0;

template <class Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string("?");
}

void record(const std::string& line) {
    std::lock_guard lock(mutex);
    log += line;
    log += '\n';
}

int flushed(int fd, int (*call)(int)) {
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    const std::string path = pathOf(fd);
    int error = 0;
    {
        std::lock_guard lock(mutex);
        log += (folder ? "fsync-folder " : "fsync ") + path + '\n';
        error = folder ? folderFsyncError : S_ISREG(status.st_mode) ? fileFsyncError : 0;
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    return call(fd);
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static auto* const next = real<int(int)>("fsync");
    return flushed(fd, next);
}

int fdatasync(int fd) {
    static auto* const next = real<int(int)>("fdatasync");
    return flushed(fd, next);
}

int flock(int fd, int operation) {
    static auto* const next = real<int(int, int)>("flock");
    int error = 0;
    {
        std::lock_guard lock(mutex);
        error = flockError;
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    return next(fd, operation);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static auto* const next = real<int(int, const char*, int, const char*)>("renameat");
    const int result = next(fromFolder, from, toFolder, to);
    if (result == 0) {
        record(std::string("rename ") + from + " " + to);
    }
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    static auto* const next = real<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = next(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        record(std::string("rename ") + from + " " + to);
    }
    return result;
}

// The controls.
void pelmorShimReset() {
    std::lock_guard lock(mutex);
    log.clear();
    fileFsyncError = 0;
    folderFsyncError = 0;
    flockError = 0;
}

void pelmorShimFailFsync(int fileError, int folderError) {
    std::lock_guard lock(mutex);
    fileFsyncError = fileError;
    folderFsyncError = folderError;
}

void pelmorShimFailFlock(int error) {
    std::lock_guard lock(mutex);
    flockError = error;
}

void pelmorShimNote(const char* line) { record(line); }

// Copies the log into the buffer (cut to its size) and returns its whole length.
size_t pelmorShimLog(char* buffer, size_t size) {
    std::lock_guard lock(mutex);
    if (size > 0) {
        const std::size_t copied = std::min(size - 1, log.size());
        std::memcpy(buffer, log.data(), copied);
        buffer[copied] = '\0';
    }
    return log.size();
}

}  // extern "C"
