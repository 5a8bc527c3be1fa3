#include "pelmor/casabel/data/directoryScanner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <re2/re2.h>

#include "trellin/common/logging.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// Folders up to this depth stay open while their subfolders are walked, so that their entries
// stream and their status is read relative to the open folder. Deeper folders are read whole and
// closed at once: however deep the tree, the walk holds a bounded number of descriptors.
constexpr std::size_t kHeldFolders = 32;

// Room for one listing call: a folder of several hundred entries comes in one call.
constexpr std::size_t kListingBytes = 32 * 1024;

// The listing's records are read field by field: a record is shorter than a whole dirent64.
std::uint16_t recordLength(const char* record) {
    std::uint16_t length = 0;
    std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
    return length;
}

// One folder of the walk: open and listed in batches of records, or read whole (fd closed) with
// its records kept. An open folder's entries are addressed relative to its descriptor, which
// saves building and resolving a full path per entry; a folder read whole addresses them by path.
struct OpenFolder {
    int fd = -1;
    // The folder's text followed by a separator, so an entry's path is this and its name.
    std::string prefix;
    // The length of the folder's own text at the start of prefix.
    std::size_t pathLength = 0;
    // Set once the folder has been found removed: the entries the listing still hands out are
    // then checked one by one, so that they are skipped as vanished.
    bool removed = false;
    // Listing records, those from next to end not yet visited.
    std::unique_ptr<char[]> records;
    std::size_t capacity = 0;
    std::size_t next = 0;
    std::size_t end = 0;

    OpenFolder(int descriptor, std::string text, std::size_t length)
        : fd(descriptor),
          prefix(std::move(text)),
          pathLength(length),
          records(std::make_unique_for_overwrite<char[]>(kListingBytes)),
          capacity(kListingBytes) {}
    OpenFolder(OpenFolder&& other) noexcept
        : fd(std::exchange(other.fd, -1)),
          prefix(std::move(other.prefix)),
          pathLength(other.pathLength),
          removed(other.removed),
          records(std::move(other.records)),
          capacity(other.capacity),
          next(other.next),
          end(other.end) {}
    OpenFolder& operator=(OpenFolder&&) = delete;
    ~OpenFolder() { close(); }

    std::string_view text() const { return std::string_view(prefix).substr(0, pathLength); }
    fs::path path() const { return fs::path(text()); }
    int dirFd() const { return fd >= 0 ? fd : AT_FDCWD; }
    // The entry as the *at calls take it together with dirFd(); scratch holds a built path.
    const char* at(const char* name, std::string& scratch) const {
        if (fd >= 0) {
            return name;
        }
        scratch.assign(prefix).append(name);
        return scratch.c_str();
    }
    void close() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

std::error_code lastError() { return {errno, std::generic_category()}; }

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the rest of an open folder's records and closes it; false when the listing failed, with
// the records read until then kept. The records it had not visited yet stay first.
bool readWhole(OpenFolder& folder, std::error_code& ec) {
    std::size_t kept = folder.end - folder.next;
    std::size_t capacity = kept + kListingBytes;
    auto records = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(records.get(), folder.records.get() + folder.next, kept);
    bool complete = true;
    for (;;) {
        if (capacity - kept < kListingBytes) {
            capacity *= 2;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(larger.get(), records.get(), kept);
            records = std::move(larger);
        }
        const ssize_t read = ::getdents64(folder.fd, records.get() + kept, capacity - kept);
        if (read <= 0) {
            if (read < 0) {
                ec = lastError();
                complete = false;
            }
            break;
        }
        kept += static_cast<std::size_t>(read);
    }
    // Only what was listed is kept: a deep tree has many folders read whole at once.
    folder.records = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(kept, 1));
    std::memcpy(folder.records.get(), records.get(), kept);
    folder.capacity = kept;
    folder.next = 0;
    folder.end = kept;
    folder.close();
    return complete;
}

bool folderRemoved(const OpenFolder& folder) {
    struct stat status {};
    if (folder.fd >= 0) {
        return ::fstat(folder.fd, &status) == 0 && status.st_nlink == 0;
    }
    const std::string text(folder.text());
    return ::stat(text.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool outOfDescriptors(const std::error_code& ec) {
    return ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system;
}

}  // namespace

DirectoryScanner::DirectoryScanner(Options options, std::vector<std::shared_ptr<re2::RE2>> includePatterns,
                                   std::vector<std::shared_ptr<re2::RE2>> excludePatterns)
    : options_(options),
      includePatterns_(std::move(includePatterns)),
      excludePatterns_(std::move(excludePatterns)) {}

std::size_t DirectoryScanner::scan(const fs::path& root, const BatchCallback& onBatch,
                                   std::stop_token stop) const {
    return walk(root, onBatch, std::move(stop)).accepted;
}

// One walk: the folders open on the way down from the root, the batch being filled and the counts.
class DirectoryScanner::Walk {
public:
    Walk(const DirectoryScanner& scanner, const fs::path& root, const BatchCallback& onBatch, std::stop_token stop)
        : scanner_(scanner),
          root_(root),
          onBatch_(onBatch),
          stop_(std::move(stop)),
          batchSize_(std::max<std::uint64_t>(scanner.options_.batchSize, 1)) {
        batch_.reserve(batchSize_, batchSize_ * 64);
        folders_.reserve(kHeldFolders + 1);
    }

    Result run() {
        if (!openRoot()) {
            return result_;
        }
        while (!folders_.empty()) {
            OpenFolder& folder = folders_.back();
            const std::optional<Entry> entry = nextEntry(folder);
            if (!entry) {
                leaveFolder();
                continue;
            }
            if (isDotOrDotDot(entry->name)) {
                continue;
            }
            if (stop_.stop_requested()) {
                break;
            }
            visit(folder, entry->name, entry->type);
        }
        deliver();
        return result_;
    }

private:
    // An entry as the listing handed it out: the name lives until the folder is read on or closed.
    struct Entry {
        const char* name = nullptr;
        unsigned char type = DT_UNKNOWN;
    };

    // A root that may not be read gives no entries and no log line, as with skipped subfolders.
    // The root itself may be a link to a folder; only links below it are not entered.
    bool openRoot() {
        const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            const std::error_code ec = lastError();
            if (ec != std::errc::permission_denied) {
                TRELLIN_LOG_ERROR << "DirectoryScanner::scan: " << root_ << ": " << ec.message();
            }
            // A missing root is the caller's to tell; one that is there but cannot be read is
            // an unread folder.
            if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
                ++result_.unreadFolders;
            }
            return false;
        }
        // As path / name joins them.
        std::string prefix = root_.native();
        const std::size_t length = prefix.size();
        if (!prefix.empty() && prefix.back() != fs::path::preferred_separator) {
            prefix += fs::path::preferred_separator;
        }
        folders_.emplace_back(fd, std::move(prefix), length);
        return true;
    }

    // The folder's next entry; none once it has no more.
    std::optional<Entry> nextEntry(OpenFolder& folder) {
        if (folder.next == folder.end) {
            if (folder.fd < 0) {
                return std::nullopt;
            }
            const ssize_t read = ::getdents64(folder.fd, folder.records.get(), folder.capacity);
            if (read <= 0) {
                if (read < 0) {
                    // The rest of this folder is lost; the walk goes on with the next one.
                    unreadFolder(folder.path(), lastError());
                }
                return std::nullopt;
            }
            folder.next = 0;
            folder.end = static_cast<std::size_t>(read);
        }
        const char* record = folder.records.get() + folder.next;
        folder.next += recordLength(record);
        return Entry{record + offsetof(struct dirent64, d_name),
                     static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)])};
    }

    void leaveFolder() {
        const bool wasRemoved = folders_.back().removed;
        folders_.pop_back();
        if (wasRemoved && !folders_.empty()) {
            folders_.back().removed = folderRemoved(folders_.back());
        }
    }

    void visit(OpenFolder& folder, const char* name, unsigned char listedType) {
        const std::optional<unsigned char> type = entryType(folder, name, listedType);
        if (type == DT_REG) {
            visitFile(folder, name);
        } else if (type == DT_DIR && scanner_.options_.recursive) {
            visitFolder(folder, name);
        }
    }

    // The entry's type as its status gives it, or none for an entry the walk skips.
    // The listing's type of an entry that is not a link is the type its status would give; only
    // links, unknown types and the entries of a removed folder need the status query.
    std::optional<unsigned char> entryType(const OpenFolder& folder, const char* name, unsigned char listedType) {
        if (listedType != DT_LNK && listedType != DT_UNKNOWN && !folder.removed) {
            return listedType;
        }
        struct stat status {};
        if (::fstatat(folder.dirFd(), folder.at(name, scratch_), &status, 0) != 0) {
            const std::error_code statusError = lastError();
            TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path() / name) << ": "
                                << statusError.message();
            return std::nullopt;
        }
        const unsigned char type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
        // A link's target is never entered; the open below refuses links anyway.
        if (listedType == DT_LNK && type == DT_DIR) {
            return std::nullopt;
        }
        return type;
    }

    // The name is matched as the listing's bytes; only an accepted one is copied, into the batch.
    void visitFile(OpenFolder& folder, const char* name) {
        const std::string_view text(name, std::strlen(name));
        if (!scanner_.accepts(text)) {
            return;
        }
        batch_.append(folder.prefix, text);
        ++result_.accepted;
        if (batch_.size() >= batchSize_) {
            deliver();
            // The callee may have changed the tree; a folder it removed lists entries that are gone.
            folder.removed = folder.removed || folderRemoved(folder);
        }
    }

    void visitFolder(OpenFolder& folder, const char* name) {
        // The root's entries have depth 0.
        const std::size_t depth = folders_.size() - 1;
        if (scanner_.options_.maxDepth && depth >= *scanner_.options_.maxDepth) {
            return;
        }
        // Links to folders are listed but not entered: O_NOFOLLOW refuses them on open. The name
        // is copied first: making room for the open may read this very folder whole.
        std::string prefix;
        prefix.reserve(folder.prefix.size() + std::strlen(name) + 1);
        prefix.append(folder.prefix).append(name);
        const std::size_t length = prefix.size();
        const char* subName = prefix.c_str() + folder.prefix.size();
        std::error_code openError;
        const int sub = openSubfolder(folder, subName, openError);
        if (sub < 0) {
            if (openError == std::errc::too_many_symbolic_link_levels || openError == std::errc::not_a_directory) {
                return;
            }
            // A folder that vanished since it was listed is skipped like any vanished entry.
            if (openError == std::errc::no_such_file_or_directory) {
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << fs::path(prefix) << ": " << openError.message();
                return;
            }
            // Any other failure leaves this branch out, never the rest of the walk.
            unreadFolder(fs::path(prefix), openError);
            return;
        }
        prefix += fs::path::preferred_separator;
        // Invalidates `folder`: nothing of it is touched from here on.
        folders_.emplace_back(sub, std::move(prefix), length);
        if (folders_.size() > kHeldFolders) {
            readWholeOrCount(folders_.back());
        }
    }

    // Opens a subfolder without following a link in its place, closing held folders from the
    // root down (their entries read whole) as long as the process has no descriptor left.
    int openSubfolder(const OpenFolder& parent, const char* name, std::error_code& ec) {
        for (std::size_t released = 0;;) {
            const int fd = ::openat(parent.dirFd(), parent.at(name, scratch_),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                return fd;
            }
            ec = lastError();
            if (!outOfDescriptors(ec)) {
                return -1;
            }
            while (released < folders_.size() && folders_[released].fd < 0) {
                ++released;
            }
            if (released == folders_.size()) {
                return -1;
            }
            readWholeOrCount(folders_[released]);
        }
    }

    void readWholeOrCount(OpenFolder& folder) {
        std::error_code listError;
        if (!readWhole(folder, listError)) {
            unreadFolder(folder.path(), listError);
        }
    }

    void unreadFolder(const fs::path& path, const std::error_code& ec) {
        ++result_.unreadFolders;
        if (ec != std::errc::permission_denied) {
            TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << path << ": " << ec.message();
        }
    }

    void deliver() {
        if (batch_.empty()) {
            return;
        }
        onBatch_(batch_);
        batch_.clear();
    }

    const DirectoryScanner& scanner_;
    const fs::path& root_;
    const BatchCallback& onBatch_;
    std::stop_token stop_;
    const std::size_t batchSize_;
    PathList batch_;
    std::vector<OpenFolder> folders_;
    // An entry's full path for the *at calls of a folder read whole.
    std::string scratch_;
    Result result_;
};

DirectoryScanner::Result DirectoryScanner::walk(const fs::path& root, const BatchCallback& onBatch,
                                                std::stop_token stop) const {
    return Walk(*this, root, onBatch, std::move(stop)).run();
}

bool DirectoryScanner::accepts(std::string_view name) const {
    const re2::StringPiece text(name.data(), name.size());
    const auto matches = [&text](const std::shared_ptr<re2::RE2>& pattern) {
        return pattern->Match(text, 0, text.size(), re2::RE2::UNANCHORED, nullptr, 0);
    };
    if (!includePatterns_.empty() && std::none_of(includePatterns_.begin(), includePatterns_.end(), matches)) {
        return false;
    }
    return std::none_of(excludePatterns_.begin(), excludePatterns_.end(), matches);
}

}  // namespace pelmor::casabel
