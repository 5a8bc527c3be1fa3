// Preloaded (LD_PRELOAD) into a test's child: records every change of the locale and of the
// environment, and each opening of an X input method, with the number of threads the process had
// at that moment. A test in the process reads the record through winportShimChanges, found by
// name; one outside names a descriptor to write each line to in WINPORT_SHIM_RECORD_FD.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed storage: a library's start may change the environment before this one's constructors ran.
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
char changes[1 << 16];
std::size_t used = 0;

template <class Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// The "Threads:" line of the process's status.
long threads() {
    char status[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t length = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    if (length <= 0) return -1;
    status[length] = '\0';
    const char* line = std::strstr(status, "\nThreads:");
    return line != nullptr ? std::strtol(line + 9, nullptr, 10) : -1;
}

// The descriptor named in WINPORT_SHIM_RECORD_FD, -1 without one; read before the first change.
int recordDescriptor() {
    static int fd = -2;
    if (fd == -2) {
        const char* named = std::getenv("WINPORT_SHIM_RECORD_FD");
        fd = named != nullptr ? std::atoi(named) : -1;
    }
    return fd;
}

// One line: the process, the call, what it named (a variable's name only), and "threads=N".
void record(const char* call, const char* named) {
    const long count = threads();
    char line[512];
    const int length = std::snprintf(line, sizeof line, "%d %s %.*s threads=%ld\n", static_cast<int>(::getpid()),
                                     call, static_cast<int>(std::strcspn(named != nullptr ? named : "", "=")),
                                     named != nullptr ? named : "", count);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) return;
    pthread_mutex_lock(&mutex);
    if (static_cast<std::size_t>(length) < sizeof changes - used) {
        std::memcpy(changes + used, line, static_cast<std::size_t>(length));
        used += static_cast<std::size_t>(length);
    }
    if (const int fd = recordDescriptor(); fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
    }
    pthread_mutex_unlock(&mutex);
}

}  // namespace

extern "C" {

char* setlocale(int category, const char* locale) {
    static auto* const next = real<char*(int, const char*)>("setlocale");
    // A question only (no locale given) changes nothing.
    if (locale != nullptr) {
        char call[32];
        std::snprintf(call, sizeof call, "setlocale(%d)", category);
        record(call, locale);
    }
    return next(category, locale);
}

int setenv(const char* name, const char* value, int overwrite) {
    static auto* const next = real<int(const char*, const char*, int)>("setenv");
    record("setenv", name);
    return next(name, value, overwrite);
}

int unsetenv(const char* name) {
    static auto* const next = real<int(const char*)>("unsetenv");
    record("unsetenv", name);
    return next(name);
}

int putenv(char* text) {
    static auto* const next = real<int(char*)>("putenv");
    record("putenv", text);
    return next(text);
}

int clearenv() {
    static auto* const next = real<int()>("clearenv");
    record("clearenv", "");
    return next();
}

// Not a change: libX11 opening an input method ("XOpenIM opened", or "failed" where there is
// none to open), for a test to know when it happened.
void* XOpenIM(void* display, void* database, char* name, char* className) {
    static auto* const next = real<void*(void*, void*, char*, char*)>("XOpenIM");
    void* const method = next(display, database, name, className);
    record("XOpenIM", method != nullptr ? "opened" : "failed");
    return method;
}

// Copies the record into the buffer (cut to its size) and returns its whole length.
size_t winportShimChanges(char* buffer, size_t size) {
    pthread_mutex_lock(&mutex);
    if (size > 0) {
        const std::size_t copied = std::min(size - 1, used);
        std::memcpy(buffer, changes, copied);
        buffer[copied] = '\0';
    }
    const std::size_t length = used;
    pthread_mutex_unlock(&mutex);
    return length;
}

}  // extern "C"
