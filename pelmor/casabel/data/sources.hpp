#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/casabel/data/inputScan.hpp"

namespace pelmor::casabel {

// One source as the user chose it.
struct SourceEntry {
    std::filesystem::path path;  // as added: neither absolute nor canonical
    bool isFolder = false;
    bool recursive = false;
    std::string info;  // file entries: size text, empty when the size could not be read
};

enum class SourceUpdateKind : int {
    Batch = 0,
    Progress = 1,
    Done = 2,
    Size = 3,
};

struct SourcePreview {
    std::vector<std::filesystem::path> paths;
    std::size_t total = 0;
};

// "512 B", "1.5 KB", … base 1024 up to TB.
std::string formatSize(std::uint64_t bytes);

// The inputs of a batch run: folder sources, each scanned in the background, and single files.
// UI thread only. Neither copied nor moved: scans and size tasks hold its address.
class Sources {
public:
    Sources(boost::asio::any_io_executor workExecutor, boost::asio::any_io_executor uiExecutor);
    ~Sources();
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;

    const std::vector<SourceEntry>& entries() const { return entryList_; }

    void addFiles(std::vector<std::filesystem::path> paths);
    void addFolder(std::filesystem::path folder);
    void setRecursive(std::size_t index, bool recursive);
    void remove(std::size_t index);
    void clear();

    std::vector<std::filesystem::path> collectFiles() const;
    bool isScanning() const;
    bool containsPath(const std::filesystem::path& path) const;
    SourcePreview previewImages() const;
    std::string summaryText(std::size_t index) const;

    std::function<void()> onChanged;
    std::function<void(std::size_t, SourceUpdateKind)> onEntryUpdated;
    // Least time between two progress reports of a scan, for scans started from now on; zero
    // reports every batch of the walk. Set by the owner.
    std::chrono::nanoseconds scanProgressInterval{0};

private:
    struct SourceScanState {
        std::uint64_t id = 0;
        std::unique_ptr<InputScan> scan;
        std::vector<std::filesystem::path> preview;
        std::uint64_t imageCount = 0;
        std::optional<std::uint64_t> totalBytes;
    };

    void startScan(std::size_t index);
    std::size_t indexOf(std::uint64_t id) const;
    void notifyChanged();
    void notifyEntry(std::size_t index, SourceUpdateKind kind);

    void onScanFirstBatch(std::uint64_t id, std::vector<std::filesystem::path> paths);
    void onScanProgress(std::uint64_t id, std::size_t count);
    void onScanDone(std::uint64_t id, std::size_t count);
    void onSizesComputed(std::uint64_t id, std::uint64_t total);

    boost::asio::any_io_executor workExecutor_;
    boost::asio::any_io_executor uiExecutor_;
    std::vector<SourceEntry> entryList_;
    std::vector<SourceScanState> scanStates_;
    std::uint64_t nextId_ = 0;
};

}  // namespace pelmor::casabel
