#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "casabel/update/httpClient.hpp"

namespace casabel::update {

// HTTPS only, with the peer's certificate and host name verified, bounded sizes, redirects and
// stalls. Each call has its own easy handle, so one object serves any number of threads.
class CurlHttpClient : public IHttpClient {
public:
    // A whole download, resumed part and restart included, ends with libcurl's time-out text
    // once this has passed: a server that trickles bytes cannot keep it running for the session.
    static constexpr std::chrono::milliseconds kDownloadDeadline = std::chrono::hours(1);

    CurlHttpClient();
    // Trusts the certificate authorities of this PEM file in addition to the system's.
    explicit CurlHttpClient(std::filesystem::path extraCaFile,
                            std::chrono::milliseconds downloadDeadline = kDownloadDeadline);

    FetchResult fetch(const std::string& url) override;
    DownloadResult download(const std::string& url, const std::filesystem::path& path,
                            std::function<void(DownloadProgress)> progress, std::shared_ptr<std::atomic<bool>> cancel,
                            std::uint64_t expectedSize) override;

private:
    struct Transfer {
        const std::string& url;
        const std::filesystem::path& path;
        const std::function<void(DownloadProgress)>& progress;
        const std::shared_ptr<std::atomic<bool>>& cancel;
        std::uint64_t limit;  // bytes of the whole file
        std::chrono::steady_clock::time_point deadline;
    };
    struct Attempt {
        DownloadResult result;
        bool resumeRefused = false;
        bool fileOpened = false;
    };
    Attempt downloadAttempt(const Transfer& transfer, bool allowResume);

    std::optional<std::filesystem::path> extraCaFile_;
    std::chrono::milliseconds downloadDeadline_ = kDownloadDeadline;
};

}  // namespace casabel::update
