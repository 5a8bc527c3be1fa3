#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace casabel::update {

struct FetchResult {
    bool ok = false;
    std::int32_t status = 0;  // 0 when the transfer did not complete
    std::string body;
    std::string error;
};

struct DownloadResult {
    bool ok = false;
    std::int32_t status = 0;
    std::string error;
};

struct DownloadProgress {
    std::uint64_t bytesReceived = 0;  // the resumed part included
    std::uint64_t totalBytes = 0;     // whole file; 0 while unknown
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // A small resource into memory.
    virtual FetchResult fetch(const std::string& url) = 0;
    // Streams into the file, resuming a partial one; a file found already complete is ok with the
    // server's status 416. Only a success body is ever written; a failed or cancelled download
    // keeps what it wrote, so that the next one resumes it (an empty file is removed). Progress runs on the calling thread inside the transfer; a set cancel flag ends it
    // with "cancelled". `expectedSize` is the size the signed feed announces (0: none): a file
    // that grows past it fails as too large.
    virtual DownloadResult download(const std::string& url, const std::filesystem::path& path,
                                    std::function<void(DownloadProgress)> progress,
                                    std::shared_ptr<std::atomic<bool>> cancel, std::uint64_t expectedSize) = 0;
};

}  // namespace casabel::update
