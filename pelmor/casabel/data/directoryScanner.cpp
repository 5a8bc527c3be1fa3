#include "pelmor/casabel/data/directoryScanner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

struct Listed {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// One folder of the walk: open and read entry by entry, or read whole (dir null) with its
// entries kept. An open folder's entries are addressed relative to its descriptor, which saves
// building and resolving a full path per entry; a folder read whole addresses them by path.
struct OpenFolder {
    DIR* dir = nullptr;
    fs::path path;
    // The path's text ready for an entry's name, so an accepted path is built in one go.
    std::string prefix;
    // Set once the folder has been found removed: the entries the listing still hands out are
    // then checked one by one, so that they are skipped as vanished.
    bool removed = false;
    std::vector<Listed> listed;
    std::size_t next = 0;

    OpenFolder(DIR* d, fs::path p) : dir(d), path(std::move(p)), prefix(path.native()) {
        // As path / name joins them.
        if (!prefix.empty() && prefix.back() != fs::path::preferred_separator) {
            prefix += fs::path::preferred_separator;
        }
    }
    OpenFolder(OpenFolder&& other) noexcept
        : dir(std::exchange(other.dir, nullptr)),
          path(std::move(other.path)),
          prefix(std::move(other.prefix)),
          removed(other.removed),
          listed(std::move(other.listed)),
          next(other.next) {}

    fs::path entryPath(std::string_view name) const {
        std::string text;
        text.reserve(prefix.size() + name.size());
        text.append(prefix).append(name);
        return fs::path(std::move(text));
    }
    int fd() const { return dir != nullptr ? ::dirfd(dir) : AT_FDCWD; }
    // The entry as the *at calls take it together with fd().
    std::string at(std::string_view name) const { return dir != nullptr ? std::string(name) : entryPath(name).native(); }

    OpenFolder& operator=(OpenFolder&&) = delete;
    ~OpenFolder() { close(); }
    void close() {
        if (dir != nullptr) {
            ::closedir(dir);
            dir = nullptr;
        }
    }
};

std::error_code lastError() { return {errno, std::generic_category()}; }

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the rest of an open folder's entries and closes it; false when the listing failed, with
// the entries read until then kept.
bool readWhole(OpenFolder& folder, std::error_code& ec) {
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.dir);
        if (entry == nullptr) {
            if (errno != 0) {
                ec = lastError();
                complete = false;
            }
            break;
        }
        if (!isDotOrDotDot(entry->d_name)) {
            folder.listed.push_back({entry->d_name, entry->d_type});
        }
    }
    folder.close();
    return complete;
}

// Opens a folder without following a link in its place.
DIR* openFolder(int parentFd, const char* name, std::error_code& ec) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ec = lastError();
        return nullptr;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ec = lastError();
        ::close(fd);
    }
    return dir;
}

bool folderRemoved(const OpenFolder& folder) {
    struct stat status {};
    if (folder.dir != nullptr) {
        return ::fstat(::dirfd(folder.dir), &status) == 0 && status.st_nlink == 0;
    }
    return ::stat(folder.path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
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
        batch_.reserve(batchSize_);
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
        DIR* dir = ::opendir(root_.c_str());
        if (dir == nullptr) {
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
        folders_.emplace_back(dir, root_);
        return true;
    }

    // The folder's next entry; none once it has no more.
    std::optional<Entry> nextEntry(OpenFolder& folder) {
        if (folder.dir != nullptr) {
            errno = 0;
            const dirent* entry = ::readdir(folder.dir);
            if (entry == nullptr) {
                if (errno != 0) {
                    // The rest of this folder is lost; the walk goes on with the next one.
                    unreadFolder(folder.path, lastError());
                }
                return std::nullopt;
            }
            return Entry{entry->d_name, entry->d_type};
        }
        if (folder.next < folder.listed.size()) {
            const Listed& entry = folder.listed[folder.next++];
            return Entry{entry.name.c_str(), entry.type};
        }
        return std::nullopt;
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
        if (::fstatat(folder.fd(), folder.at(name).c_str(), &status, 0) != 0) {
            const std::error_code statusError = lastError();
            TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / name) << ": " << statusError.message();
            return std::nullopt;
        }
        const unsigned char type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
        // A link's target is never entered; the open below refuses links anyway.
        if (listedType == DT_LNK && type == DT_DIR) {
            return std::nullopt;
        }
        return type;
    }

    void visitFile(OpenFolder& folder, const char* name) {
        if (!scanner_.accepts(name)) {
            return;
        }
        batch_.push_back(folder.entryPath(name));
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
        // is copied first: making room for the open may read on in this very folder.
        const std::string subName = name;
        std::error_code openError;
        DIR* sub = openSubfolder(folder, subName.c_str(), openError);
        if (sub == nullptr) {
            if (openError == std::errc::too_many_symbolic_link_levels || openError == std::errc::not_a_directory) {
                return;
            }
            // A folder that vanished since it was listed is skipped like any vanished entry.
            if (openError == std::errc::no_such_file_or_directory) {
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / subName) << ": "
                                    << openError.message();
                return;
            }
            // Any other failure leaves this branch out, never the rest of the walk.
            unreadFolder(folder.path / subName, openError);
            return;
        }
        fs::path subPath = folder.path / subName;
        // Invalidates `folder`: nothing of it is touched from here on.
        folders_.emplace_back(sub, std::move(subPath));
        if (folders_.size() > kHeldFolders) {
            readWholeOrCount(folders_.back());
        }
    }

    // Opens a subfolder, closing held folders from the root down (their entries read whole) as
    // long as the process has no descriptor left.
    DIR* openSubfolder(OpenFolder& parent, const char* name, std::error_code& ec) {
        for (std::size_t released = 0;;) {
            ec.clear();
            DIR* sub = openFolder(parent.fd(), parent.at(name).c_str(), ec);
            if (sub != nullptr || !outOfDescriptors(ec)) {
                return sub;
            }
            while (released < folders_.size() && folders_[released].dir == nullptr) {
                ++released;
            }
            if (released == folders_.size()) {
                return nullptr;
            }
            readWholeOrCount(folders_[released]);
        }
    }

    void readWholeOrCount(OpenFolder& folder) {
        std::error_code listError;
        if (!readWhole(folder, listError)) {
            unreadFolder(folder.path, listError);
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
        std::vector<fs::path> out = std::move(batch_);
        batch_ = {};
        batch_.reserve(batchSize_);
        onBatch_(std::move(out));
    }

    const DirectoryScanner& scanner_;
    const fs::path& root_;
    const BatchCallback& onBatch_;
    std::stop_token stop_;
    const std::size_t batchSize_;
    std::vector<fs::path> batch_;
    std::vector<OpenFolder> folders_;
    Result result_;
};

DirectoryScanner::Result DirectoryScanner::walk(const fs::path& root, const BatchCallback& onBatch,
                                                std::stop_token stop) const {
    return Walk(*this, root, onBatch, std::move(stop)).run();
}

bool DirectoryScanner::accepts(std::string_view name) const {
    const re2::StringPiece text(name.data(), name.size());
    const auto matches = [&text](const std::shared_ptr<re2::RE2>& pattern) {
        return re2::RE2::PartialMatch(text, *pattern);
    };
    if (!includePatterns_.empty() && std::none_of(includePatterns_.begin(), includePatterns_.end(), matches)) {
        return false;
    }
    return std::none_of(excludePatterns_.begin(), excludePatterns_.end(), matches);
}

}  // namespace pelmor::casabel
