#include "pelmor/casabel/data/directoryScanner.hpp"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <utility>

#include <re2/re2.h>

#include "trellin/common/logging.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

DirectoryScanner::DirectoryScanner(Options options, std::vector<std::shared_ptr<re2::RE2>> includePatterns,
                                   std::vector<std::shared_ptr<re2::RE2>> excludePatterns)
    : options_(options),
      includePatterns_(std::move(includePatterns)),
      excludePatterns_(std::move(excludePatterns)) {}

std::size_t DirectoryScanner::scan(const fs::path& root, const BatchCallback& onBatch,
                                   std::stop_token stop) const {
    if (options_.recursive) {
        return walk<fs::recursive_directory_iterator>(root, onBatch, stop);
    }
    return walk<fs::directory_iterator>(root, onBatch, stop);
}

template <class Iterator>
std::size_t DirectoryScanner::walk(const fs::path& root, const BatchCallback& onBatch,
                                   const std::stop_token& stop) const {
    constexpr bool isRecursive = std::is_same_v<Iterator, fs::recursive_directory_iterator>;
    const std::size_t batchSize = std::max<std::uint64_t>(options_.batchSize, 1);

    std::vector<fs::path> batch;
    std::size_t count = 0;
    const auto deliver = [&] {
        if (batch.empty()) {
            return;
        }
        std::vector<fs::path> out = std::move(batch);
        batch = {};
        onBatch(std::move(out));
    };

    std::error_code ec;
    Iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        TRELLIN_LOG_ERROR << "DirectoryScanner::scan: " << root << ": " << ec.message();
        return 0;
    }

    const Iterator end;
    while (it != end) {
        if (stop.stop_requested()) {
            break;
        }
        if constexpr (isRecursive) {
            if (options_.maxDepth && static_cast<std::uint64_t>(it.depth()) >= *options_.maxDepth) {
                it.disable_recursion_pending();
            }
        }

        const fs::directory_entry& entry = *it;
        std::error_code statusError;
        const fs::file_status status = entry.status(statusError);
        if (statusError) {
            TRELLIN_LOG_WARNING << "DirectoryScanner::scan: " << entry.path() << ": " << statusError.message();
        } else if (fs::is_regular_file(status) && accepts(entry.path())) {
            batch.push_back(entry.path());
            ++count;
            if (batch.size() >= batchSize) {
                deliver();
            }
        }

        it.increment(ec);
        if (ec) {
            TRELLIN_LOG_ERROR << "DirectoryScanner::scan: " << root << ": " << ec.message();
            break;
        }
    }

    deliver();
    return count;
}

bool DirectoryScanner::accepts(const fs::path& path) const {
    const std::string name = path.filename().string();
    const auto matches = [&name](const std::shared_ptr<re2::RE2>& pattern) {
        return re2::RE2::PartialMatch(name, *pattern);
    };
    if (!includePatterns_.empty() && std::none_of(includePatterns_.begin(), includePatterns_.end(), matches)) {
        return false;
    }
    return std::none_of(excludePatterns_.begin(), excludePatterns_.end(), matches);
}

}  // namespace pelmor::casabel
