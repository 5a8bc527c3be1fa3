#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace pelmor::casabel {

struct InputScanOptions {
    bool recursive = true;
    // Size of the first batch, and of the batches in which the walk reports its progress.
    std::uint64_t batchSize = 12;
};

// One background scan of a folder source for image files. The walk runs on the work executor;
// every result is posted to the UI executor and dropped there once the scan was cancelled,
// relaunched or destroyed. Everything but the walk belongs to the UI thread. Never copied or
// moved: posted tasks hold its address.
class InputScan {
public:
    using FirstBatchCallback = std::function<void(std::vector<std::filesystem::path>)>;
    using CountCallback = std::function<void(std::size_t)>;

    InputScan(InputScanOptions options, boost::asio::any_io_executor workExecutor,
              boost::asio::any_io_executor uiExecutor);
    ~InputScan();
    InputScan(const InputScan&) = delete;
    InputScan& operator=(const InputScan&) = delete;

    void launch(std::filesystem::path root, FirstBatchCallback onFirstBatch, CountCallback onDone,
                CountCallback onProgress);
    void cancel();

    bool isRunning() const { return running_; }
    const std::vector<std::filesystem::path>& paths() const { return paths_; }
    // Once done: some folders below the root could not be read and their images are missing.
    bool someFoldersUnread() const { return someFoldersUnread_; }

private:
    friend struct InputScanAccess;

    InputScanOptions options_;
    boost::asio::any_io_executor workExecutor_;
    boost::asio::any_io_executor uiExecutor_;
    std::shared_ptr<bool> alive_;
    std::stop_source stopSource_;
    std::vector<std::filesystem::path> paths_;
    bool running_ = false;
    bool someFoldersUnread_ = false;
};

}  // namespace pelmor::casabel
