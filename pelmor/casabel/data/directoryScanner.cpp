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

DirectoryScanner::Result DirectoryScanner::walk(const fs::path& root, const BatchCallback& onBatch,
                                                std::stop_token stop) const {
    const std::size_t batchSize = std::max<std::uint64_t>(options_.batchSize, 1);

    std::vector<fs::path> batch;
    batch.reserve(batchSize);
    Result result;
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
    const auto unreadFolder = [&result](const fs::path& path, const std::error_code& ec) {
        ++result.unreadFolders;
        if (ec != std::errc::permission_denied) {
            TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << path << ": " << ec.message();
        }
    };

    // A root that may not be read gives no entries and no log line, as with skipped subfolders.
    // The root itself may be a link to a folder; only links below it are not entered.
    std::vector<OpenFolder> folders;
    {
        DIR* dir = ::opendir(root.c_str());
        if (dir == nullptr) {
            const std::error_code ec = lastError();
            if (ec != std::errc::permission_denied) {
                walkError(ec);
            }
            // A missing root is the caller's to tell; one that is there but cannot be read is
            // an unread folder.
            if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
                ++result.unreadFolders;
            }
            return result;
        }
        folders.emplace_back(dir, root);
    }

    // Opens a subfolder, closing held folders from the root down (their entries read whole) as
    // long as the process has no descriptor left.
    const auto openSubfolder = [&](OpenFolder& parent, const char* name, std::error_code& ec) -> DIR* {
        for (std::size_t released = 0;;) {
            ec.clear();
            DIR* sub = openFolder(parent.fd(), parent.at(name).c_str(), ec);
            if (sub != nullptr || !outOfDescriptors(ec)) {
                return sub;
            }
            while (released < folders.size() && folders[released].dir == nullptr) {
                ++released;
            }
            if (released == folders.size()) {
                return nullptr;
            }
            std::error_code listError;
            if (!readWhole(folders[released], listError)) {
                unreadFolder(folders[released].path, listError);
            }
        }
    };

    while (!folders.empty()) {
        OpenFolder& folder = folders.back();
        const char* name = nullptr;
        unsigned char listedType = DT_UNKNOWN;
        if (folder.dir != nullptr) {
            errno = 0;
            const dirent* entry = ::readdir(folder.dir);
            if (entry == nullptr && errno != 0) {
                // The rest of this folder is lost; the walk goes on with the next one.
                unreadFolder(folder.path, lastError());
            }
            if (entry != nullptr) {
                name = entry->d_name;
                listedType = entry->d_type;
            }
        } else if (folder.next < folder.listed.size()) {
            const Listed& entry = folder.listed[folder.next++];
            name = entry.name.c_str();
            listedType = entry.type;
        }
        if (name == nullptr) {
            const bool wasRemoved = folder.removed;
            folders.pop_back();
            if (wasRemoved && !folders.empty()) {
                folders.back().removed = folderRemoved(folders.back());
            }
            continue;
        }
        if (isDotOrDotDot(name)) {
            continue;
        }
        if (stop.stop_requested()) {
            break;
        }

        // The listing's type of an entry that is not a link is the type its status would give;
        // only links, unknown types and the entries of a removed folder need the status query.
        unsigned char type = listedType;
        if (type == DT_LNK || type == DT_UNKNOWN || folder.removed) {
            struct stat status {};
            if (::fstatat(folder.fd(), folder.at(name).c_str(), &status, 0) != 0) {
                const std::error_code statusError = lastError();
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / name) << ": "
                                    << statusError.message();
                continue;
            }
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
            // A link's target is never entered; the open below refuses links anyway.
            if (listedType == DT_LNK && type == DT_DIR) {
                continue;
            }
        }

        if (type == DT_REG) {
            if (accepts(name)) {
                batch.push_back(folder.entryPath(name));
                ++result.accepted;
                if (batch.size() >= batchSize) {
                    deliver();
                    // The callee may have changed the tree; a folder it removed lists entries
                    // that are gone.
                    folder.removed = folder.removed || folderRemoved(folder);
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
        // Links to folders are listed but not entered: O_NOFOLLOW refuses them on open. The name
        // is copied first: making room for the open may read on in this very folder.
        const std::string subName = name;
        std::error_code openError;
        DIR* sub = openSubfolder(folder, subName.c_str(), openError);
        if (sub == nullptr) {
            if (openError == std::errc::too_many_symbolic_link_levels || openError == std::errc::not_a_directory) {
                continue;
            }
            // A folder that vanished since it was listed is skipped like any vanished entry.
            if (openError == std::errc::no_such_file_or_directory) {
                TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << (folder.path / subName) << ": "
                                    << openError.message();
                continue;
            }
            // Any other failure leaves this branch out, never the rest of the walk.
            unreadFolder(folder.path / subName, openError);
            continue;
        }
        fs::path subPath = folder.path / subName;
        folders.emplace_back(sub, std::move(subPath));
        if (folders.size() > kHeldFolders) {
            std::error_code listError;
            if (!readWhole(folders.back(), listError)) {
                unreadFolder(folders.back().path, listError);
            }
        }
    }

    deliver();
    return result;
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
