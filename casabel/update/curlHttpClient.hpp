#pragma once

#include <filesystem>
#include <optional>

#include "casabel/update/httpClient.hpp"

namespace casabel::update {

// HTTPS only, with the peer's certificate and host name verified, bounded sizes, redirects and
// stalls. Each call has its own easy handle, so one object serves any number of threads.
class CurlHttpClient : public IHttpClient {
public:
    CurlHttpClient();
    // Trusts the certificate authorities of this PEM file in addition to the system's.
    explicit CurlHttpClient(std::filesystem::path extraCaFile);

    FetchResult fetch(const std::string& url) override;
    DownloadResult download(const std::string& url, const std::filesystem::path& path,
                            std::function<void(DownloadProgress)> progress,
                            std::shared_ptr<std::atomic<bool>> cancel) override;

private:
    struct Attempt {
        DownloadResult result;
        bool resumeRefused = false;
    };
    Attempt downloadAttempt(const std::string& url, const std::filesystem::path& path,
                            const std::function<void(DownloadProgress)>& progress,
                            const std::shared_ptr<std::atomic<bool>>& cancel, bool allowResume);

    std::optional<std::filesystem::path> extraCaFile_;
};

}  // namespace casabel::update
