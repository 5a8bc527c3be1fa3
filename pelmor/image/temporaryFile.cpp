#include "pelmor/image/temporaryFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "pelmor/image/files/folderDescriptor.hpp"

namespace pelmor::image {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::uint64_t unpredictable() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    thread_local std::mt19937_64 fallback{std::random_device{}()};
    return fallback();
}

// The mode a file created the ordinary way gets; the umask is read without changing it, which
// umask() cannot do safely while other threads create files.
mode_t ordinaryMode() {
    static const mode_t mode = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("Umask:")) {
                return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
            }
        }
        return static_cast<mode_t>(0644);
    }();
    return mode;
}

// The errors of flock on a file system that keeps no locks.
bool hasNoLocks(int error) { return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP; }

// Writes the file's data and size to the disk. Some file systems (network shares) report a failed
// write only when a descriptor is closed: a duplicate is closed for that, the file staying open
// and locked.
std::error_code flushFile(int fd) {
    if (::fsync(fd) != 0) {
        return lastError();
    }
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return lastError();
    }
    if (::close(duplicate) != 0 && errno != EINTR) {
        return lastError();
    }
    return {};
}

// Writes the folder's entries to the disk, so that a name moved in survives a power loss. A folder
// that may be written but not read cannot be opened to flush; one whose file system does not
// flush folders has nothing to flush.
std::error_code flushFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES || errno == EPERM ? std::error_code{} : lastError();
    }
    const std::error_code error = ::fsync(fd) == 0 || errno == EINVAL ? std::error_code{} : lastError();
    ::close(fd);
    return error;
}

// The errors of a file system that has no such call, or no such flag to it.
bool lacksCall(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// A claim's record begins so, the claimed name follows, and a line end closes it.
constexpr std::string_view kClaimMark = "pelmor claim\n";

// The words of a claim of the name, which both its record and the claim itself hold.
std::string claimText(const char* to) { return std::string(kClaimMark) + to + "\n"; }

// Ends once the whole text is written, or at a write that fails or writes nothing.
std::error_code writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// The record of a claim about to be made: a temporary of its own beside it (locked while this run
// lives, swept with the leftovers once it is gone) that names the claimed file. A run killed
// between its claim and its move leaves a file under the output's name that holds the claim's
// words, which the next run's sweep tells by the record from a picture and takes back; a run
// killed before its claim was made leaves its record alone, and the name to whoever makes it
// then. The record is on the disk before the claim; nothing is made where it cannot be.
std::error_code recordClaim(TemporaryFile& record, const char* to) {
    if (const std::error_code error = writeAll(record.descriptor(), claimText(to))) {
        return error;
    }
    return flushFile(record.descriptor());
}

// The name a leftover's record claimed; empty when it is no record of a claim, or one cut short.
std::string claimedBy(int fd) {
    std::string text(kClaimMark.size() + 256 + 2, '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!text.starts_with(kClaimMark) || !text.ends_with('\n')) {
        return {};
    }
    text = text.substr(kClaimMark.size(), text.size() - kClaimMark.size() - 1);
    return text.find_first_of("/\n") == std::string::npos ? text : std::string();
}

// A claim is made with no permission at all, which its creation gives it in the same step as the
// name: nothing else a user keeps is so. A run killed before the claim held its words left it
// empty, with that mark alone to tell it from a user's empty file of the name.
constexpr mode_t kClaimMode = 0;

// Whether the file of that name in the folder is a claim that no move went over: one of ours with
// a claim's mode, empty or as long as the claim's words (which that mode may keep from being read
// back), or one that holds the claim's words and nothing else. A file of the same name that
// anyone else made is not.
bool isUnmovedClaim(int folder, const std::string& name) {
    const std::string words = claimText(name.c_str());
    struct stat marked {};
    if (::fstatat(folder, name.c_str(), &marked, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marked.st_mode) &&
        (marked.st_mode & 07777) == kClaimMode && marked.st_uid == ::geteuid() &&
        (marked.st_size == 0 || static_cast<std::size_t>(marked.st_size) == words.size())) {
        return true;
    }
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string& expected = words;
    std::string held(expected.size() + 1, '\0');
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                         static_cast<std::size_t>(status.st_size) == expected.size();
    const ssize_t got = regular ? ::pread(fd, held.data(), held.size(), 0) : -1;
    ::close(fd);
    return got == static_cast<ssize_t>(expected.size()) && held.compare(0, expected.size(), expected) == 0;
}

// Where neither a move that must not replace nor a hard link exists (FUSE file systems of
// removable disks, shares): the target is claimed by an exclusive creation, refused where the
// name exists, and the file moves over the claim, only while the claim is still there. The claim
// is recorded first (recordClaim), the record going once the move is over.
int claimAndMove(int folder, const char* from, const char* to) {
    const std::string_view source(from);
    auto record = TemporaryFile::create(folder, source.substr(source.rfind(".part") + 5));
    if (!record) {
        return record.error().value();
    }
    if (const std::error_code error = recordClaim(*record, to)) {
        return error.value();
    }
    const int claim = ::openat(folder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kClaimMode);
    if (claim < 0) {
        return errno;
    }
    // What tells the sweep that the claim is ours where the file system keeps no modes; one
    // there that cannot hold it is only never swept.
    static_cast<void>(writeAll(claim, claimText(to)));
    // Whoever may write the folder may have put something of theirs over the claim: that stays.
    int error = stillNamed(claim, folder, to) ? 0 : EEXIST;
    if (error == 0 && ::renameat(folder, from, folder, to) != 0) {
        error = errno;
        if (stillNamed(claim, folder, to)) {
            ::unlinkat(folder, to, 0);
        }
    }
    ::close(claim);
    return error;
}

// Moves the name in the folder to the target, replacing what is there only when asked; 0 or the
// system's error. `inSteps` tells whether a move without replacing went through a claim.
int renameWithin(int folder, const char* from, const char* to, bool replace, bool& inSteps) {
    inSteps = false;
    if (replace) {
        return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
    }
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (!lacksCall(errno)) {
        return errno;
    }
    // A file system without the flag: a hard link is refused where the name exists.
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return 0;
    }
    // EPERM is how file systems without hard links refuse them.
    if (errno != EPERM && !lacksCall(errno)) {
        return errno;
    }
    inSteps = true;
    return claimAndMove(folder, from, to);
}

// The open file's path through this process's descriptors, which leads to the file itself
// whatever its names are.
std::string throughDescriptor(int fd) { return fmt::format("/proc/self/fd/{}", fd); }

// Whether this process reaches its open files through its descriptors' paths (a /proc of its
// own), which a link from a descriptor needs. The same for every descriptor: asked once, of the
// first one given.
bool reachesDescriptors(int fd) {
    static const bool reached = [fd] {
        char path[4096];
        return ::readlink(throughDescriptor(fd).c_str(), path, sizeof path) >= 0;
    }();
    return reached;
}

// Whether files made in the folder take their mode from its default ACL, where the kernel ignores
// the umask; asked through the descriptor's path, which an O_PATH descriptor has no call for.
bool hasDefaultAcl(int folder) {
    return ::getxattr(throughDescriptor(folder).c_str(), "system.posix_acl_default", nullptr, 0) > 0;
}

// Under a default ACL a file gets its mode as any other program's file there would, from its
// creation with the ordinary 0666 (a mode set later would narrow what the ACL grants to the
// umask's); elsewhere it is its owner's alone until it is finished.
mode_t creationMode(bool modeFromAcl) { return modeFromAcl ? 0666 : 0600; }

constexpr std::string_view kPrefix = ".pelmor-";
constexpr std::size_t kRandomDigits = 16;
// Without the dot; compared whatever their letter case.
constexpr std::array<std::string_view, 10> kSaverSuffixes{"jpg",  "jpeg", "png",  "webp", "tif",
                                                           "tiff", "gif",  "heic", "heif", "avif"};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isDecimalDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each letter as a class of both its cases: std::regex has no inline flag for that.
std::string eitherCase(std::string_view word) {
    std::string text;
    for (const char c : word) {
        text += fmt::format("[{}{}]", c, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return text;
}

std::string temporaryName(const TemporaryFile::RandomSource& random, std::string_view suffix) {
    const std::uint64_t value = random ? random() : unpredictable();
    return fmt::format("{}{:0{}x}.part{}", kPrefix, value, kRandomDigits, suffix);
}

}  // namespace

bool isSaverSuffix(std::string_view suffix) {
    if (!suffix.starts_with('.')) {
        return false;
    }
    suffix.remove_prefix(1);
    return std::any_of(kSaverSuffixes.begin(), kSaverSuffixes.end(),
                       [&](std::string_view known) { return equalIgnoringCase(suffix, known); });
}

// The name of this engine's temporaries, and the form an earlier one gave them (eight hex digits
// of the process and a counter), whose leftovers are as much the engine's.
std::string_view temporaryNamePattern() {
    static const std::string pattern = [] {
        std::string suffixes;
        for (const std::string_view suffix : kSaverSuffixes) {
            suffixes += (suffixes.empty() ? "" : "|") + eitherCase(suffix);
        }
        return fmt::format(R"(^\.pelmor-([0-9a-f]{{{}}}|[0-9a-f]{{8}}-[0-9]+)\.part\.({})$)", kRandomDigits, suffixes);
    }();
    return pattern;
}

bool isRemovedFolder(int folder) {
    struct stat status {};
    return ::fstat(folder, &status) == 0 && status.st_nlink == 0;
}

bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(kPrefix)) {
        return false;
    }
    name.remove_prefix(kPrefix.size());
    const std::size_t part = name.find(".part.");
    if (part == std::string_view::npos) {
        return false;
    }
    const std::string_view random = name.substr(0, part);
    const bool current = random.size() == kRandomDigits && isHexDigits(random);
    const bool earlier = random.size() > 9 && random[8] == '-' && isHexDigits(random.substr(0, 8)) &&
                         isDecimalDigits(random.substr(9));
    return (current || earlier) && isSaverSuffix(name.substr(part + 5));
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(int folder, std::string_view suffix,
                                                                   const RandomSource& random) {
    const int ownFolder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (ownFolder < 0) {
        return std::unexpected(lastError());
    }
    return createNamed(ownFolder, suffix, random);
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::createNamed(int ownFolder, std::string_view suffix,
                                                                        const RandomSource& random) {
    const bool modeFromAcl = hasDefaultAcl(ownFolder);
    // Why the last attempt failed: its name was taken, or the file lost it right after.
    std::errc failed = std::errc::file_exists;
    // Ends at a file made and locked under its name, at a failure other than a name taken, or
    // after as many attempts as it takes to be sure.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(random, suffix);
        const int fd = ::openat(ownFolder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                creationMode(modeFromAcl));
        if (fd < 0) {
            if (errno == EEXIST) {
                failed = std::errc::file_exists;
                continue;
            }
            const std::error_code error = lastError();
            ::close(ownFolder);
            return std::unexpected(error);
        }
        // A run cleaning up may have taken the file for a leftover between the open and the
        // lock; then it is gone, or going, and another name is tried. Where the file system has
        // no locks (a share without its lock service) the file is saved unlocked: the exclusive
        // creation alone makes it ours, and a sweep cannot lock it either, so leaves it be.
        const int lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        const bool named = stillNamed(fd, ownFolder, name.c_str());
        if (lockError != 0 && !hasNoLocks(lockError)) {
            if (named) {
                ::unlinkat(ownFolder, name.c_str(), 0);
            }
            ::close(fd);
            continue;
        }
        if (!named) {
            ::close(fd);
            failed = std::errc::no_such_file_or_directory;
            continue;
        }
        return TemporaryFile(ownFolder, std::move(name), fd, true, modeFromAcl, random);
    }
    ::close(ownFolder);
    return std::unexpected(std::make_error_code(failed));
}

std::expected<TemporaryFile, std::error_code> TemporaryFile::createUnnamed(int folder, std::string_view suffix,
                                                                          const RandomSource& random) {
    const int ownFolder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (ownFolder < 0) {
        return std::unexpected(lastError());
    }
    // Without O_EXCL, so that it may be given a name. A file system without such files, or a
    // process that cannot reach its own descriptors' paths, makes the file the named way; that
    // way reports the errors both ways share (no permission, a full disk).
    const bool modeFromAcl = hasDefaultAcl(ownFolder);
    const int fd = ::openat(ownFolder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, creationMode(modeFromAcl));
    if (fd < 0 || !reachesDescriptors(fd)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return createNamed(ownFolder, suffix, random);
    }
    // Nobody else can open it before it has a name, which a move that replaces gives it for a
    // moment: locked from the start, a sweep of another run leaves it be then.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return TemporaryFile(ownFolder, temporaryName(random, suffix), fd, false, modeFromAcl, random);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      named_(other.named_),
      modeFromAcl_(other.modeFromAcl_),
      random_(std::move(other.random_)),
      moved_(other.moved_),
      flushed_(other.flushed_),
      movesInSteps_(other.movesInSteps_) {}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) {
        if (named_ && !moved_ && stillNamed(fd_, folder_, name_.c_str())) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
        ::close(fd_);
    }
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

std::error_code TemporaryFile::moveTo(const std::filesystem::path& target, bool replace) {
    // On the disk before it takes the name: a power loss never leaves a name, least of all a
    // replaced one, to a file whose data never got there.
    if (!flushed_) {
        if (!modeFromAcl_) {
            ::fchmod(fd_, ordinaryMode());
        }
        if (const std::error_code error = flushFile(fd_)) {
            return error;
        }
        flushed_ = true;
    }
    if (!named_ && !replace) {
        // Linked from its descriptor: the name can lead to nothing but this file, and a link is
        // refused where the name exists.
        if (const std::error_code error = linkInto(target.c_str())) {
            return error;
        }
        movesInSteps_ = false;
        moved_ = true;
        return flushFolder(folder_);
    }
    // Nothing replaces a file in one step from a descriptor: the file takes a name of its own
    // first, whose move replaces the target.
    if (!named_) {
        if (const std::error_code error = giveName()) {
            return error;
        }
    }
    // Whoever may write the folder may have put something else under the name meanwhile, while
    // the file was written or flushed; that is not moved into place.
    if (!stillNamed(fd_, folder_, name_.c_str())) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    bool inSteps = false;
    const int error = renameWithin(folder_, name_.c_str(), target.c_str(), replace, inSteps);
    // A move refused for a name that exists told how the folder moves as well as one that
    // succeeded; any other failure may have ended before it could tell.
    if (!replace && (error == 0 || error == EEXIST)) {
        movesInSteps_ = inSteps;
    }
    if (error) {
        return {error, std::generic_category()};
    }
    moved_ = true;
    // A swap between the look above and the move moved the other thing into place: it is taken
    // off the target, which it must never keep.
    if (!stillNamed(fd_, folder_, target.c_str())) {
        ::unlinkat(folder_, target.c_str(), 0);
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return flushFolder(folder_);
}

std::error_code TemporaryFile::linkInto(const char* target) {
    if (::linkat(AT_FDCWD, throughDescriptor(fd_).c_str(), folder_, target, AT_SYMLINK_FOLLOW) != 0) {
        return lastError();
    }
    return {};
}

// A fresh unpredictable name for a file that had none, never one that exists.
std::error_code TemporaryFile::giveName() {
    // Ends at the first free name, at a failure other than a name taken, or after 100 names.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::error_code error = linkInto(name_.c_str());
        if (!error) {
            named_ = true;
            return {};
        }
        if (error != std::errc::file_exists) {
            return error;
        }
        name_ = temporaryName(random_, name_.substr(name_.rfind(".part") + 5));
    }
    return std::make_error_code(std::errc::file_exists);
}

void removeLeftoverTemporaries(int folder) {
    forEachName(folder, [folder](const char* name) {
        if (!isTemporaryName(name)) {
            return;
        }
        const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // A save in progress, of this program or another, holds its file locked. Where locks
        // fail (a file system without them) nothing tells a leftover from a save: it stays.
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(fd, folder, name)) {
            // A killed run's claim that its file never moved over goes too.
            if (const std::string claimed = claimedBy(fd); !claimed.empty() && isUnmovedClaim(folder, claimed)) {
                ::unlinkat(folder, claimed.c_str(), 0);
            }
            ::unlinkat(folder, name, 0);
        }
        ::close(fd);
    });
}

}  // namespace pelmor::image
