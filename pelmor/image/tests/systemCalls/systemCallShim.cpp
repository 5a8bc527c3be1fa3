// Loaded before the C library (LD_PRELOAD) into the engine's tests of what reaches the disk: it
// records the flushes, moves and links of files as they happen, and fails flushes, locks, one
// write (or kills the process at it, between a claim of a name and the move onto it, or between
// the record of a claim and the claim) or
// unnamed files, refuses links and moves that must not replace, slows flushes down, removes a
// folder just before a flush or its open, calls the test just before a flush, swaps a name just
// before its move, holds a claim of a name between the steps of a move, has a folder compare
// names whatever their letter case (as FAT and exFAT do) or refuses names with characters a
// disk's file system cannot store (as FAT, exFAT and NTFS do, each with an error of its own)
// where a test asks it to. The tests reach its
// controls by name (systemCallShim.hpp).

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace {

std::mutex mutex;
std::string log;
int fileFsyncError = 0;
int folderFsyncError = 0;
int flockError = 0;
bool refuseUnnamed = false;
// A mount without hard links or RENAME_NOREPLACE, as FUSE file systems of removable disks are.
bool refuseLinks = false;
// Writes to regular files in the folder (a full path) are counted, each writes at most so many
// bytes (0: all it is given), and the one of this number (from 1; 0: none) fails with the error.
std::string writeFolder;
long writesSeen = 0;
std::size_t writePiece = 0;
long failingWrite = 0;
int writeError = 0;
// Instead of failing, that write kills the process, as kill -9 would in the middle of it.
bool killAtWrite = false;
int slowFsyncMs = 0;
std::string swapLink;
std::string foldingFolder;
// Held from the look at a folding folder's names to the end of the call that the look folded
// for, as a file system finds and makes a name in one step.
std::recursive_mutex foldingMutex;
// A folder removed with all it holds just before the next flush of a file.
std::string removedBeforeFlush;
// Called once just before the next flush of a file, as another program or the user acts then.
void (*beforeFlush)(void*) = nullptr;
void* beforeFlushWith = nullptr;
// The process is killed at the next move of a temporary onto a claim of the name (a file that
// holds the claim's words).
bool killAtClaimMove = false;
// The process is killed at the next exclusive creation of a name that is no temporary's: after
// the claim of that name was recorded, before it was made.
bool killAtClaim = false;
// The process is killed just after its next exclusive creation of a name that is no temporary's:
// the claim made, before its words were written into it.
bool killAfterClaim = false;
// The next folder opened by a path that begins so is removed just before, once (another start's
// sweep).
std::string removedBeforeOpen;
// The next name created exclusively in the folding folder (a claim) is held: its creator's move
// over it waits until another thread moved something onto it, at most so long, as a slow disk
// lets others look at the name in the midst of a move in steps.
int holdClaimMs = 0;
std::string heldClaim;
std::thread::id heldClaimOwner;
bool heldClaimMovedOnto = false;
std::condition_variable heldClaimMoved;
// A name (its last element) with any of these characters is refused with the error where it
// would be made: a file created, a move or a link onto it.
std::string refusedCharacters;
int refusedNameError = 0;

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

// A slow disk, as slow as a swapper needs: the flush of a file that has a name lasts until the
// file has lost it or the time is up, watched through its folder's events.
void lastWhileNamed(int fd, int milliseconds) {
    const std::string path = pathOf(fd);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) {
        return;
    }
    ::inotify_add_watch(watch, path.substr(0, path.rfind('/')).c_str(),
                        IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        struct stat status {};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (::fstat(fd, &status) != 0 || status.st_nlink == 0 || left.count() <= 0) {
            break;
        }
        pollfd events{watch, POLLIN, 0};
        if (::poll(&events, 1, static_cast<int>(left.count())) > 0) {
            alignas(inotify_event) char drained[4096];
            while (::read(watch, drained, sizeof drained) > 0) {
            }
        }
    }
    ::close(watch);
}

int flushed(int fd, int (*call)(int)) {
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    const std::string path = pathOf(fd);
    int error = 0;
    int slow = 0;
    std::string removed;
    {
        std::lock_guard lock(mutex);
        if (S_ISREG(status.st_mode)) {
            removed = std::exchange(removedBeforeFlush, std::string());
        }
        log += folder ? "fsync-folder " + path + '\n' : "fsync #" + std::to_string(status.st_ino) + " " + path + '\n';
        error = folder ? folderFsyncError : S_ISREG(status.st_mode) ? fileFsyncError : 0;
        slow = S_ISREG(status.st_mode) && status.st_nlink > 0 ? slowFsyncMs : 0;
    }
    if (!removed.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(removed, ignored);
        record("removed " + removed);
    }
    void (*test)(void*) = nullptr;
    void* with = nullptr;
    if (S_ISREG(status.st_mode)) {
        std::lock_guard lock(mutex);
        test = std::exchange(beforeFlush, nullptr);
        with = beforeFlushWith;
    }
    if (test != nullptr) {
        test(with);
    }
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (slow > 0) {
        lastWhileNamed(fd, slow);
    }
    return call(fd);
}

// The link a test asked to swap in, taken once, over a temporary about to move.
void swapBeforeMove(int folder, const char* from) {
    if (std::strncmp(from, ".pelmor-", 8) != 0) {
        return;
    }
    std::string link;
    {
        std::lock_guard lock(mutex);
        link = std::exchange(swapLink, std::string());
    }
    static auto* const next = real<int(int, const char*, int, const char*)>("renameat");
    if (!link.empty() && next(AT_FDCWD, link.c_str(), folder, from) == 0) {
        record(std::string("swapped ") + from);
    }
}

// The name that a folder comparing names whatever their letter case finds for the one given: an
// entry's own whose name differs from it in letter case alone, else the name itself. Only plain
// names in the folder and the folders below it fold; the folder is listed past this shim.
std::string folded(int folder, const char* name) {
    std::string folding;
    {
        std::lock_guard lock(mutex);
        folding = foldingFolder;
    }
    if (name == nullptr) {
        return std::string();
    }
    const std::string path = folding.empty() ? std::string() : pathOf(folder);
    if (folding.empty() || std::strchr(name, '/') != nullptr ||
        (path != folding && !path.starts_with(folding + "/"))) {
        return name;
    }
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) {
        return name;
    }
    std::string found = name;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, name) == 0) {
            found = name;
            break;
        }
        if (::strcasecmp(entry->d_name, name) == 0) {
            found = entry->d_name;
        }
    }
    ::closedir(listing);
    return found;
}

// The folder asked for, removed just before its open by a full path, once.
void removeBeforeOpen(const char* path, int flags) {
    if ((flags & O_DIRECTORY) == 0 || path == nullptr) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        if (removedBeforeOpen.empty() || !std::string_view(path).starts_with(removedBeforeOpen)) {
            return;
        }
        removedBeforeOpen.clear();
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    record(std::string("removed ") + path);
}

// Whether a name made by the call is refused, with errno set.
bool nameRefused(const char* path) {
    std::lock_guard lock(mutex);
    if (refusedCharacters.empty() || path == nullptr) {
        return false;
    }
    const std::string_view whole(path);
    const std::string_view name = whole.substr(whole.rfind('/') == std::string_view::npos ? 0 : whole.rfind('/') + 1);
    if (name.find_first_of(refusedCharacters) == std::string_view::npos) {
        return false;
    }
    errno = refusedNameError;
    return true;
}

int opened(int (*next)(int, const char*, int, ...), int folder, const char* path, int flags, va_list modes) {
    const mode_t mode = __OPEN_NEEDS_MODE(flags) ? static_cast<mode_t>(va_arg(modes, unsigned int)) : 0;
    bool refuse = false;
    {
        std::lock_guard lock(mutex);
        refuse = refuseUnnamed;
    }
    if (refuse && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    removeBeforeOpen(path, flags);
    if ((flags & O_CREAT) != 0 && nameRefused(path)) {
        return -1;
    }
    const std::lock_guard folding(foldingMutex);
    const std::string name = folded(folder, path);
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !name.starts_with(".pelmor-") &&
        !std::filesystem::path(name).filename().string().starts_with(".pelmor-")) {
        std::lock_guard lock(mutex);
        if (killAtClaim) {
            ::raise(SIGKILL);
        }
    }
    const int fd = next(folder, name.c_str(), flags, mode);
    if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !name.starts_with(".pelmor-")) {
        const std::string made = pathOf(folder) + "/" + name;
        std::lock_guard lock(mutex);
        if (killAfterClaim && !std::filesystem::path(name).filename().string().starts_with(".pelmor-")) {
            ::raise(SIGKILL);
        }
        if (holdClaimMs > 0 && heldClaim.empty() && !foldingFolder.empty() && made.starts_with(foldingFolder + "/")) {
            heldClaim = made;
            heldClaimOwner = std::this_thread::get_id();
        }
    }
    return fd;
}

// A move over the held claim: its creator's waits for another's, which it then lets go on.
void moveOverHeldClaim(int folder, const char* to) {
    std::string target;
    {
        const std::lock_guard folding(foldingMutex);
        target = pathOf(folder) + "/" + folded(folder, to);
    }
    std::unique_lock lock(mutex);
    if (heldClaim.empty() || target != heldClaim) {
        return;
    }
    if (heldClaimOwner != std::this_thread::get_id()) {
        heldClaimMovedOnto = true;
        heldClaimMoved.notify_all();
        return;
    }
    heldClaimMoved.wait_for(lock, std::chrono::milliseconds(holdClaimMs), [] { return heldClaimMovedOnto; });
    heldClaim.clear();
    holdClaimMs = 0;
}

// What becomes of a write: -1 when it is the one to fail, else how much of it is written; each
// write to a file in the folder counts.
ssize_t writeOutcome(int fd, size_t size) {
    std::lock_guard lock(mutex);
    if (writeFolder.empty()) {
        return static_cast<ssize_t>(size);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !pathOf(fd).starts_with(writeFolder + "/")) {
        return static_cast<ssize_t>(size);
    }
    if (++writesSeen == failingWrite) {
        return -1;
    }
    return static_cast<ssize_t>(writePiece > 0 ? std::min(size, writePiece) : size);
}

bool linksRefused() {
    std::lock_guard lock(mutex);
    return refuseLinks;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto* const next = real<ssize_t(int, const void*, size_t)>("write");
    const ssize_t outcome = writeOutcome(fd, size);
    if (outcome < 0) {
        int error = 0;
        long number = 0;
        bool kill = false;
        {
            std::lock_guard lock(mutex);
            error = writeError;
            number = writesSeen;
            kill = killAtWrite;
        }
        if (kill) {
            ::raise(SIGKILL);
        }
        record("failed write " + std::to_string(number));
        errno = error;
        return -1;
    }
    return next(fd, data, static_cast<size_t>(outcome));
}

int fsync(int fd) {
    static auto* const next = real<int(int)>("fsync");
    return flushed(fd, next);
}

int fdatasync(int fd) {
    static auto* const next = real<int(int)>("fdatasync");
    return flushed(fd, next);
}

// Named like fcntl.h's lock record, which nothing here uses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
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
#pragma GCC diagnostic pop

int openat(int folder, const char* path, int flags, ...) {
    static auto* const next = real<int(int, const char*, int, ...)>("openat");
    va_list modes;
    va_start(modes, flags);
    const int fd = opened(next, folder, path, flags, modes);
    va_end(modes);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...) {
    static auto* const next = real<int(int, const char*, int, ...)>("openat64");
    va_list modes;
    va_start(modes, flags);
    const int fd = opened(next, folder, path, flags, modes);
    va_end(modes);
    return fd;
}

// By a path, as openat from the working folder.
int open(const char* path, int flags, ...) {
    static auto* const next = real<int(int, const char*, int, ...)>("openat");
    va_list modes;
    va_start(modes, flags);
    const int fd = opened(next, AT_FDCWD, path, flags, modes);
    va_end(modes);
    return fd;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static auto* const next = real<int(int, const char*, int, const char*, int)>("linkat");
    if (nameRefused(to)) {
        return -1;
    }
    if (linksRefused()) {
        errno = EPERM;
        return -1;
    }
    std::unique_lock folding(foldingMutex);
    const int result = next(fromFolder, from, toFolder, folded(toFolder, to).c_str(), flags);
    folding.unlock();
    if (result == 0) {
        record(std::string("link ") + from + " " + to);
    }
    return result;
}

// Whether the file holds the words the engine's claims of names begin with.
bool holdsClaim(int folder, const char* name) {
    static auto* const open = real<int(int, const char*, int, ...)>("openat");
    const int fd = open(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    constexpr std::string_view kClaimWords = "pelmor claim\n";
    char held[kClaimWords.size()] = {};
    const bool holds = ::pread(fd, held, sizeof held, 0) == static_cast<ssize_t>(sizeof held) &&
                       std::string_view(held, sizeof held) == kClaimWords;
    ::close(fd);
    return holds;
}

// A temporary about to move onto a claim of its name (a file that holds the claim's words): where
// asked, the process dies there, between the claim and the move.
void killBeforeMoveOntoClaim(int fromFolder, const char* from, int toFolder, const char* to) {
    {
        std::lock_guard lock(mutex);
        if (!killAtClaimMove) {
            return;
        }
    }
    struct stat source {};
    struct stat target {};
    static auto* const stat = real<int(int, const char*, struct stat*, int)>("fstatat");
    if (std::strncmp(from, ".pelmor-", 8) == 0 && stat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) == 0 &&
        stat(toFolder, to, &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode) && holdsClaim(toFolder, to)) {
        ::raise(SIGKILL);
    }
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static auto* const next = real<int(int, const char*, int, const char*)>("renameat");
    if (nameRefused(to)) {
        return -1;
    }
    swapBeforeMove(fromFolder, from);
    killBeforeMoveOntoClaim(fromFolder, from, toFolder, to);
    moveOverHeldClaim(toFolder, to);
    std::unique_lock folding(foldingMutex);
    const int result = next(fromFolder, folded(fromFolder, from).c_str(), toFolder, folded(toFolder, to).c_str());
    folding.unlock();
    if (result == 0) {
        record(std::string("rename ") + from + " " + to);
    }
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    static auto* const next = real<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (nameRefused(to)) {
        return -1;
    }
    swapBeforeMove(fromFolder, from);
    if ((flags & RENAME_NOREPLACE) != 0 && linksRefused()) {
        errno = EINVAL;
        return -1;
    }
    std::unique_lock folding(foldingMutex);
    const int result =
        next(fromFolder, folded(fromFolder, from).c_str(), toFolder, folded(toFolder, to).c_str(), flags);
    folding.unlock();
    if (result == 0) {
        record(std::string("rename ") + from + " " + to);
    }
    return result;
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    static auto* const next = real<int(int, const char*, struct stat*, int)>("fstatat");
    const std::lock_guard folding(foldingMutex);
    return next(folder, folded(folder, path).c_str(), status, flags);
}

int unlinkat(int folder, const char* path, int flags) {
    static auto* const next = real<int(int, const char*, int)>("unlinkat");
    const std::lock_guard folding(foldingMutex);
    return next(folder, folded(folder, path).c_str(), flags);
}

// The controls.
void pelmorShimReset() {
    std::lock_guard lock(mutex);
    log.clear();
    fileFsyncError = 0;
    folderFsyncError = 0;
    flockError = 0;
    refuseUnnamed = false;
    foldingFolder.clear();
    refuseLinks = false;
    writeFolder.clear();
    writesSeen = 0;
    writePiece = 0;
    failingWrite = 0;
    writeError = 0;
    killAtWrite = false;
    slowFsyncMs = 0;
    swapLink.clear();
    removedBeforeFlush.clear();
    beforeFlush = nullptr;
    beforeFlushWith = nullptr;
    killAtClaimMove = false;
    killAtClaim = false;
    killAfterClaim = false;
    removedBeforeOpen.clear();
    holdClaimMs = 0;
    heldClaim.clear();
    heldClaimMovedOnto = false;
    refusedCharacters.clear();
    refusedNameError = 0;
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

void pelmorShimRefuseUnnamedFiles(int refuse) {
    std::lock_guard lock(mutex);
    refuseUnnamed = refuse != 0;
}

void pelmorShimRefuseLinks(int refuse) {
    std::lock_guard lock(mutex);
    refuseLinks = refuse != 0;
}

void pelmorShimFailWrite(const char* folder, size_t piece, long number, int error) {
    std::lock_guard lock(mutex);
    writeFolder = folder;
    writesSeen = 0;
    writePiece = piece;
    failingWrite = number;
    writeError = error;
    killAtWrite = false;
}

void pelmorShimKillAtWrite(const char* folder, long number) {
    std::lock_guard lock(mutex);
    writeFolder = folder;
    writesSeen = 0;
    writePiece = 0;
    failingWrite = number;
    killAtWrite = true;
}

long pelmorShimWrites() {
    std::lock_guard lock(mutex);
    return writesSeen;
}

void pelmorShimSlowFileFsync(int milliseconds) {
    std::lock_guard lock(mutex);
    slowFsyncMs = milliseconds;
}

void pelmorShimRemoveBeforeFlush(const char* folder) {
    std::lock_guard lock(mutex);
    removedBeforeFlush = folder;
}

void pelmorShimCallBeforeFlush(void (*call)(void*), void* with) {
    std::lock_guard lock(mutex);
    beforeFlush = call;
    beforeFlushWith = with;
}

void pelmorShimKillAtClaimMove() {
    std::lock_guard lock(mutex);
    killAtClaimMove = true;
}

void pelmorShimKillAtClaim() {
    std::lock_guard lock(mutex);
    killAtClaim = true;
}

void pelmorShimKillAfterClaim() {
    std::lock_guard lock(mutex);
    killAfterClaim = true;
}

void pelmorShimRemoveBeforeOpen(const char* prefix) {
    std::lock_guard lock(mutex);
    removedBeforeOpen = prefix;
}

void pelmorShimSwapBeforeMove(const char* link) {
    std::lock_guard lock(mutex);
    swapLink = link;
}

void pelmorShimHoldClaim(int milliseconds) {
    std::lock_guard lock(mutex);
    holdClaimMs = milliseconds;
    heldClaim.clear();
    heldClaimMovedOnto = false;
}

void pelmorShimRefuseNameCharacters(const char* characters, int error) {
    std::lock_guard lock(mutex);
    refusedCharacters = characters;
    refusedNameError = error;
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

// The folder (its full path as it resolves) and those below it compare names whatever their
// letter case; empty: no folder does.
void pelmorShimFoldLetterCase(const char* folder) {
    std::lock_guard lock(mutex);
    foldingFolder = folder;
}

}  // extern "C"
