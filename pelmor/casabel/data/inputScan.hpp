#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/casabel/data/pathList.hpp"
#include "trellin/async/lifetime.hpp"

namespace pelmor::casabel {

struct InputScanOptions {
    bool recursive = true;
    // Size of the first batch, and of the batches in which the walk reports its progress.
    std::uint64_t batchSize = 12;
    // Least time between two progress reports: a count that changes faster than the window
    // draws is only work for the UI thread. Zero reports after every batch. The count of the
    // walk's last batch is always reported, so the last report is the exact total.
    std::chrono::nanoseconds progressInterval{0};
    // The clock the interval is measured with, called on the worker; empty: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// One frame at 60 Hz: what the window sets for its folder scans.
inline constexpr std::chrono::milliseconds kScanProgressInterval{16};

// One background scan of a folder source for image files. The walk runs on the work executor;
// every result is posted to the UI executor and dropped there once the scan was cancelled,
// relaunched or destroyed. Everything but the walk belongs to the UI thread. Never copied or
// moved: posted tasks hold its address.
class InputScan {
public:
    using FirstBatchCallback = std::function<void(std::vector<std::filesystem::path>)>;
    using CountCallback = std::function<void(std::size_t)>;
    using SizeCallback = std::function<void(std::uint64_t)>;

    InputScan(InputScanOptions options, boost::asio::any_io_executor workExecutor,
              boost::asio::any_io_executor uiExecutor);
    ~InputScan();
    InputScan(const InputScan&) = delete;
    InputScan& operator=(const InputScan&) = delete;

    // With onSized, the found files' sizes are summed while the walk goes on and their total,
    // following links and counting what cannot be read as empty, arrives after onDone.
    void launch(std::filesystem::path root, FirstBatchCallback onFirstBatch, CountCallback onDone,
                CountCallback onProgress, SizeCallback onSized = {});
    void cancel();

    bool isRunning() const { return running_; }
    const PathList& paths() const { return *paths_; }
    // The same list, shared: work on another thread reads the paths without copying them.
    std::shared_ptr<const PathList> sharedPaths() const { return paths_; }
    // Once done: some folders below the root could not be read and their images are missing.
    bool someFoldersUnread() const { return someFoldersUnread_; }

private:
    friend struct InputScanAccess;

    InputScanOptions options_;
    boost::asio::any_io_executor workExecutor_;
    boost::asio::any_io_executor uiExecutor_;
    // Renewed by every launch: a walk's results reach only the launch that started it.
    trellin::Lifetime alive_;
    std::stop_source stopSource_;
    // Never null. Replaced, not changed, by a finished scan: a holder of the old list keeps it.
    std::shared_ptr<const PathList> paths_;
    bool running_ = false;
    bool someFoldersUnread_ = false;
};

}  // namespace pelmor::casabel
