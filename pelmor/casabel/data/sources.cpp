/*
 * Keeps the user's list of input files and folders and the results of scanning the folders.
 * entryList_ holds what the user chose and scanStates_ what is known about it; both must have the
 * same length and order, since an index addresses the two together. A folder gets an InputScan,
 * whose callbacks carry the state's id and look up its current index before they store a result
 * and notify. Changes to the list are reported through onChanged, scan results through
 * onEntryUpdated.
 */
#include "pelmor/casabel/data/sources.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "pelmor/casabel/data/fileSize.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

constexpr std::uint64_t kBatchSize = 12;
constexpr std::size_t kPreviewLimit = 12;

// Element-wise prefix test: "pics" contains "pics/a" but not "pics2".
bool isPrefixOf(const fs::path& folder, const fs::path& path) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || !(*f == *p)) {
            return false;
        }
    }
    return true;
}

// File entries contain nothing. A recursive folder matches itself and what lies beneath it; a
// non-recursive one matches only itself, so "pics" does not match "pics/a".
bool entryContains(const SourceEntry& entry, const fs::path& canonicalPath) {
    if (!entry.isFolder) {
        return false;
    }
    std::error_code ec;
    // Resolved like the path it is compared with, so that links and ".." do not hide a match. A
    // folder that cannot be resolved counts as no match.
    const fs::path folder = fs::weakly_canonical(entry.path, ec);
    if (ec) {
        return false;
    }
    return entry.recursive ? isPrefixOf(folder, canonicalPath) : folder == canonicalPath;
}

}  // namespace

// Divides by 1024 until the value is below it: 1536 becomes 1.5 and gives "1.5 KB", while 1023
// stays "1023 B". The unit stops at TB, so larger sizes only get a larger number.
std::string formatSize(std::uint64_t bytes) {
    static constexpr const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    if (unit == 0) {
        return fmt::format("{} {}", bytes, units[0]);
    }
    return fmt::format("{:.1f} {}", value, units[unit]);
}

Sources::Sources(boost::asio::any_io_executor workExecutor, boost::asio::any_io_executor uiExecutor)
    : workExecutor_(std::move(workExecutor)), uiExecutor_(std::move(uiExecutor)) {}

Sources::~Sources() {
    // Scans and size flags die before the executors are released.
    scanStates_.clear();
    entryList_.clear();
}

void Sources::addFiles(std::vector<fs::path> paths) {
    for (fs::path& path : paths) {
        SourceEntry entry;
        // The size has to be read before the path is moved into the entry below. Without a size
        // the info text stays empty.
        if (const auto size = regularFileSize(path.c_str())) {
            entry.info = formatSize(*size);
        }
        entry.path = std::move(path);
        entryList_.push_back(std::move(entry));
        // A file is never scanned here, but it still gets a state so that the two lists stay
        // aligned.
        SourceScanState state;
        state.id = nextId_++;
        scanStates_.push_back(std::move(state));
    }
    notifyChanged();
}

void Sources::addFolder(fs::path folder) {
    SourceEntry entry;
    entry.path = std::move(folder);
    entry.isFolder = true;
    entry.recursive = true;
    entryList_.push_back(std::move(entry));
    SourceScanState state;
    state.id = nextId_++;
    scanStates_.push_back(std::move(state));
    // The listeners hear of the new entry before its scan can report on it. startScan does not
    // check the index, so an onChanged handler must not remove entries.
    const std::size_t index = entryList_.size() - 1;
    notifyChanged();
    startScan(index);
}

void Sources::setRecursive(std::size_t index, bool recursive) {
    if (index >= entryList_.size()) {
        return;
    }
    entryList_[index].recursive = recursive;
    // Starts afresh even when the flag has not changed, dropping the earlier count, preview and
    // size.
    startScan(index);
}

void Sources::remove(std::size_t index) {
    if (index >= entryList_.size()) {
        return;
    }
    // Both lists lose the same index, which also destroys the entry's scan. Later entries move
    // down but keep their ids: without the first of ids 7, 8 and 9, id 8 is found at index 0.
    entryList_.erase(entryList_.begin() + static_cast<std::ptrdiff_t>(index));
    scanStates_.erase(scanStates_.begin() + static_cast<std::ptrdiff_t>(index));
    notifyChanged();
}

void Sources::clear() {
    if (entryList_.empty()) {
        return;
    }
    entryList_.clear();
    scanStates_.clear();
    notifyChanged();
}

// Follows the order of the list and does not filter duplicates: a file that was added by itself
// and also found in a folder appears twice. A folder without a scan adds nothing.
std::vector<fs::path> Sources::collectFiles() const {
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < entryList_.size(); ++i) {
        if (!entryList_[i].isFolder) {
            files.push_back(entryList_[i].path);
        } else if (scanStates_[i].scan) {
            const PathList& found = scanStates_[i].scan->paths();
            files.insert(files.end(), found.begin(), found.end());
        }
    }
    return files;
}

bool Sources::isScanning() const {
    // File entries have no scan, hence the null test.
    return std::any_of(scanStates_.begin(), scanStates_.end(),
                       [](const SourceScanState& state) { return state.scan && state.scan->isRunning(); });
}

bool Sources::containsPath(const fs::path& path) const {
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet. A path that cannot be
    // resolved counts as not contained.
    const fs::path canonicalPath = fs::weakly_canonical(path, ec);
    if (ec) {
        return false;
    }
    return std::any_of(entryList_.begin(), entryList_.end(),
                       [&](const SourceEntry& entry) { return entryContains(entry, canonicalPath); });
}

// The total counts all entries while the paths stop at kPreviewLimit: a folder with 30 images and
// 12 preview paths, followed by two files, gives a total of 32 and 12 paths.
SourcePreview Sources::previewImages() const {
    SourcePreview preview;
    for (std::size_t i = 0; i < entryList_.size(); ++i) {
        if (entryList_[i].isFolder) {
            preview.total += scanStates_[i].imageCount;
            for (const fs::path& path : scanStates_[i].preview) {
                if (preview.paths.size() >= kPreviewLimit) {
                    // Leaves only the inner loop, so later entries still add to the total.
                    break;
                }
                preview.paths.push_back(path);
            }
        } else {
            preview.total += 1;
            if (preview.paths.size() < kPreviewLimit) {
                preview.paths.push_back(entryList_[i].path);
            }
        }
    }
    return preview;
}

std::string Sources::summaryText(std::size_t index) const {
    if (index >= entryList_.size()) {
        return {};
    }
    const SourceEntry& entry = entryList_[index];
    if (!entry.isFolder) {
        return entry.info;
    }
    const SourceScanState& state = scanStates_[index];
    // Happens while onChanged runs for a new folder, since addFolder starts the scan afterwards.
    if (!state.scan) {
        return {};
    }
    std::string text = fmt::format("{} image{}", state.imageCount, state.imageCount == 1 ? "" : "s");
    // The size comes in a callback of its own, so a finished scan may still lack it. Three images
    // of 1536 bytes together read "3 images · 1.5 KB".
    if (!state.scan->isRunning() && state.totalBytes) {
        text += fmt::format(" \u00B7 {}", formatSize(*state.totalBytes));
    }
    if (!state.scan->isRunning() && state.scan->someFoldersUnread()) {
        text += " \u00B7 some folders could not be read";
    }
    return text;
}

void Sources::startScan(std::size_t index) {
    SourceScanState& state = scanStates_[index];
    InputScanOptions options;
    options.recursive = entryList_[index].recursive;
    options.batchSize = kBatchSize;
    options.progressInterval = scanProgressInterval;
    // Replaces, and thereby destroys, an earlier scan of this entry. The results below are cleared
    // so that its numbers are not shown for the new one.
    state.scan = std::make_unique<InputScan>(options, workExecutor_, uiExecutor_);
    state.preview.clear();
    state.imageCount = 0;
    state.totalBytes.reset();

    // The callbacks get the id and not the index, which would point to another entry once an
    // earlier one is removed.
    const std::uint64_t id = state.id;
    state.scan->launch(
        entryList_[index].path,
        [this, id](std::vector<fs::path> paths) { onScanFirstBatch(id, std::move(paths)); },
        [this, id](std::size_t count) { onScanDone(id, count); },
        [this, id](std::size_t count) { onScanProgress(id, count); },
        [this, id](std::uint64_t total) { onSizesComputed(id, total); });
}

// Gives the size of the list for an id that is gone; the callbacks then drop their result.
std::size_t Sources::indexOf(std::uint64_t id) const {
    const auto it = std::find_if(scanStates_.begin(), scanStates_.end(),
                                 [id](const SourceScanState& state) { return state.id == id; });
    return static_cast<std::size_t>(it - scanStates_.begin());
}

void Sources::onScanFirstBatch(std::uint64_t id, std::vector<fs::path> paths) {
    const std::size_t index = indexOf(id);
    if (index >= scanStates_.size()) {
        return;
    }
    scanStates_[index].preview = std::move(paths);
    notifyEntry(index, SourceUpdateKind::Batch);
}

void Sources::onScanProgress(std::uint64_t id, std::size_t count) {
    const std::size_t index = indexOf(id);
    if (index >= scanStates_.size()) {
        return;
    }
    // The count is a running total and replaces the earlier one; it is not added to it.
    scanStates_[index].imageCount = count;
    notifyEntry(index, SourceUpdateKind::Progress);
}

void Sources::onScanDone(std::uint64_t id, std::size_t count) {
    const std::size_t index = indexOf(id);
    if (index >= scanStates_.size()) {
        return;
    }
    scanStates_[index].imageCount = count;
    notifyEntry(index, SourceUpdateKind::Done);
}

void Sources::onSizesComputed(std::uint64_t id, std::uint64_t total) {
    const std::size_t index = indexOf(id);
    if (index >= scanStates_.size()) {
        return;
    }
    scanStates_[index].totalBytes = total;
    notifyEntry(index, SourceUpdateKind::Size);
}

void Sources::notifyChanged() {
    if (onChanged) {
        onChanged();
    }
}

void Sources::notifyEntry(std::size_t index, SourceUpdateKind kind) {
    if (onEntryUpdated) {
        onEntryUpdated(index, kind);
    }
}

}  // namespace pelmor::casabel
