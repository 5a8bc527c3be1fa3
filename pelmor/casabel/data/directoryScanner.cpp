#include "pelmor/casabel/data/directoryScanner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <re2/re2.h>

#include "trellin/common/logging.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// One open folder of the walk. Entries are read with readdir and their status with fstatat
// relative to the folder's descriptor, which saves building and resolving a full path per entry.
struct OpenFolder {
    DIR* dir = nullptr;
    fs::path path;
    // The path's text ready for an entry's name, so an accepted path is built in one go.
    std::string prefix;
    // Set once the folder has been found removed: the entries the listing still hands out are
    // then checked one by one, so that they are skipped as vanished.
    bool removed = false;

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
          removed(other.removed) {}

    fs::path entryPath(std::string_view name) const {
        std::string text;
        text.reserve(prefix.size() + name.size());
        text.append(prefix).append(name);
        return fs::path(std::move(text));
    }
    OpenFolder& operator=(OpenFolder&&) = delete;
    ~OpenFolder() {
        if (dir != nullptr) {
            ::closedir(dir);
        }
    }
};

std::error_code lastError() { return {errno, std::generic_category()}; }

// Opens a folder without following a link in its place. parentFd < 0 opens by path.
DIR* openFolder(int parentFd, const char* name, std::error_code& ec) {
    const int fd = ::openat(parentFd < 0 ? AT_FDCWD : parentFd, name,
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

bool folderRemoved(DIR* dir) {
    struct stat status {};
    return ::fstat(::dirfd(dir), &status) == 0 && status.st_nlink == 0;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirectoryScanner::DirectoryScanner(Options options, std::vector<std::shared_ptr<re2::RE2>> includePatterns,
                                   std::vector<std::shared_ptr<re2::RE2>> excludePatterns)
    : options_(options),
      includePatterns_(std::move(includePatterns)),
      excludePatterns_(std::move(excludePatterns)) {}

std::size_t DirectoryScanner::scan(const fs::path& root, const BatchCallback& onBatch,
                                   std::stop_token stop) const {
    const std::size_t batchSize = std::max<std::uint64_t>(options_.batchSize, 1);

    std::vector<fs::path> batch;
    batch.reserve(batchSize);
    std::size_t count = 0;
    const auto deliver = [&] {
        if (batch.empty()) {
            return;
        }
        std::vector<fs::path> out = std::move(batch);
        batch = {};
        batch.reserve(batchSize);
        onBatch(std::move(out));
    };
    const auto walkError = [&root](const std::error_code& ec) {
        TRELLIN_LOG_ERROR << "DirectoryScanner::scan: " << root << ": " << ec.message();
    };

    // A root that may not be read gives no entries and no log line, as with skipped subfolders.
    // The root itself may be a link to a folder; only links below it are not entered.
    std::error_code ec;
    std::vector<OpenFolder> folders;
    {
        DIR* dir = ::opendir(root.c_str());
        if (dir == nullptr) {
            ec = lastError();
            if (ec != std::errc::permission_denied) {
                walkError(ec);
            }
            return 0;
        }
        folders.emplace_back(dir, root);
    }

    while (!folders.empty()) {
        OpenFolder& folder = folders.back();
        errno = 0;
        const dirent* entry = ::readdir(folder.dir);
        if (entry == nullptr) {
            if (errno != 0) {
                walkError(lastError());
                break;
            }
            const bool wasRemoved = folder.removed;
            folders.pop_back();
            if (wasRemoved && !folders.empty()) {
                folders.back().removed = folderRemoved(folders.back().dir);
            }
            continue;
        }
        const char* name = entry->d_name;
        if (isDotOrDotDot(name)) {
            continue;
        }
        if (stop.stop_requested()) {
            break;
        }
        const int folderFd = ::dirfd(folder.dir);

        // The listing's type of an entry that is not a link is the type its status would give;
        // only links, unknown types and the entries of a removed folder need the status query.
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN || folder.removed) {
            struct stat status {};
            if (::fstatat(folderFd, name, &status, 0) != 0) {
                const std::error_code statusError = lastError();
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / name) << ": "
                                    << statusError.message();
                continue;
            }
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
            // A link's target is never entered; the open below refuses links anyway.
            if (entry->d_type == DT_LNK && type == DT_DIR) {
                continue;
            }
        }

        if (type == DT_REG) {
            if (accepts(name)) {
                batch.push_back(folder.entryPath(name));
                ++count;
                if (batch.size() >= batchSize) {
                    deliver();
                    // The callee may have changed the tree; a folder it removed lists entries
                    // that are gone.
                    folder.removed = folder.removed || folderRemoved(folder.dir);
                }
            }
            continue;
        }
        if (type != DT_DIR || !options_.recursive) {
            continue;
        }
        // The root's entries have depth 0.
        const std::size_t depth = folders.size() - 1;
        if (options_.maxDepth && depth >= *options_.maxDepth) {
            continue;
        }
        // Links to folders are listed but not entered: O_NOFOLLOW refuses them on open.
        std::error_code openError;
        DIR* sub = openFolder(folderFd, name, openError);
        if (sub == nullptr) {
            if (openError == std::errc::permission_denied || openError == std::errc::too_many_symbolic_link_levels ||
                openError == std::errc::not_a_directory) {
                continue;
            }
            // A folder that vanished since it was listed is skipped like any vanished entry.
            if (openError == std::errc::no_such_file_or_directory) {
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / name) << ": "
                                    << openError.message();
                continue;
            }
            walkError(openError);
            break;
        }
        fs::path subPath = folder.path / name;
        folders.emplace_back(sub, std::move(subPath));
    }

    deliver();
    return count;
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
