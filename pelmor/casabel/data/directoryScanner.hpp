#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "pelmor/casabel/data/pathList.hpp"

namespace re2 {
class RE2;
}

namespace pelmor::casabel {

// Walks one folder (optionally its whole tree) and hands the regular files whose names pass the
// include and exclude patterns to a callback in batches, polling a stop token between entries.
class DirectoryScanner {
public:
    struct Options {
        bool recursive = false;
        // Recursive walks only: folders at this depth or deeper are listed but not entered.
        std::optional<std::uint64_t> maxDepth;
        // Accepted paths per batch; 0 behaves like 1.
        std::uint64_t batchSize = 1;
    };

    // The batch is the walk's own and filled again after the call: a callee that keeps its paths
    // appends them to a list of its own.
    using BatchCallback = std::function<void(const PathList&)>;

    struct Result {
        // Accepted files, the total size of the delivered batches.
        std::size_t accepted = 0;
        // Folders, the root included, whose entries could not be read (no permission, no
        // descriptor left, a failing listing); the walk went on without them.
        std::size_t unreadFolders = 0;
    };

    DirectoryScanner(Options options, std::vector<std::shared_ptr<re2::RE2>> includePatterns,
                     std::vector<std::shared_ptr<re2::RE2>> excludePatterns);

    // Returns the number of accepted files, which equals the total size of the delivered batches.
    // Exceptions thrown by onBatch are not caught.
    std::size_t scan(const std::filesystem::path& root, const BatchCallback& onBatch,
                     std::stop_token stop) const;
    // The same walk, telling also how many folders it had to leave out.
    Result walk(const std::filesystem::path& root, const BatchCallback& onBatch, std::stop_token stop) const;

private:
    class Walk;

    bool accepts(std::string_view name) const;

    Options options_;
    std::vector<std::shared_ptr<re2::RE2>> includePatterns_;
    std::vector<std::shared_ptr<re2::RE2>> excludePatterns_;
};

}  // namespace pelmor::casabel
