#include "casabel/update/curlHttpClient.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace casabel::update {
namespace {

constexpr std::size_t kFetchLimit = 16'777'216;
constexpr curl_off_t kDownloadLimit = 2'147'483'648;
// What a callback reports when it could not do its work; libcurl runs callbacks inside C code,
// where no exception may pass.
constexpr const char* kCallbackFailed = "transfer callback failed";

bool ensureCurlInitialized() {
    static const bool ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;  // once per process
    return ready;
}

std::string statusError(long status) { return "HTTP status " + std::to_string(status); }

bool isSuccess(long status) { return status >= 200 && status <= 299; }

// Adds the extra authorities to the store the TLS library already filled with the system's.
CURLcode addExtraCa(CURL*, void* sslContext, void* file) noexcept {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const auto* path = static_cast<const std::string*>(file);
    if (store == nullptr || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// Sets options one after another and keeps the first failure: a libcurl that lacks one (an older
// one without the HTTPS-only protocol list, say) must not run the transfer without it.
class Options {
public:
    explicit Options(CURL* handle) : handle_(handle) {}

    template <class Value>
    Options& set(CURLoption option, Value value) {
        if (result_ == CURLE_OK) result_ = curl_easy_setopt(handle_, option, value);
        return *this;
    }
    CURLcode result() const { return result_; }

private:
    CURL* handle_;
    CURLcode result_ = CURLE_OK;
};

void applyCommonOptions(Options& options, const std::string& url, const std::string* extraCa) {
    options.set(CURLOPT_URL, url.c_str())
        .set(CURLOPT_FOLLOWLOCATION, 1L)
        .set(CURLOPT_MAXREDIRS, 5L)
        .set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_CONNECTTIMEOUT, 30L)
        .set(CURLOPT_SSL_VERIFYPEER, 1L)
        .set(CURLOPT_SSL_VERIFYHOST, 2L)
        .set(CURLOPT_USERAGENT, "casabel-update/1")
        .set(CURLOPT_PROTOCOLS_STR, "https")
        .set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (extraCa != nullptr) {
        // A cached store would be shared beyond this handle; the extra authorities must not leak.
        options.set(CURLOPT_CA_CACHE_TIMEOUT, 0L)
            .set(CURLOPT_SSL_CTX_FUNCTION, &addExtraCa)
            .set(CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(extraCa));
    }
}

struct Handle {
    CURL* curl = curl_easy_init();
    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

struct BodySink {
    std::string* body;
    std::size_t limit;
    bool exceeded = false;
    bool failed = false;
};

std::size_t appendToBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t chunk = size * count;
    if (sink->body->size() + chunk > sink->limit) {
        sink->exceeded = true;
        return 0;
    }
    try {
        sink->body->append(data, chunk);
    } catch (...) {
        sink->failed = true;
        return 0;
    }
    return chunk;
}

struct FileSink {
    std::ofstream* file;
    CURL* handle;
    bool partialExpected;
    bool statusChecked = false;
    bool resumeIgnored = false;
    bool errorStatus = false;
    std::uint64_t written;
    std::uint64_t limit;
    bool exceeded = false;
    bool failed = false;
    std::string contentRange;  // of the latest response
};

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* sink = static_cast<FileSink*>(user);
    if (!sink->statusChecked) {
        sink->statusChecked = true;
        long status = 0;
        curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
        if (sink->partialExpected && status == 200) {
            sink->resumeIgnored = true;
            return 0;
        }
        // An error page is never data: the partial file must stay a prefix of the real one.
        if (!isSuccess(status)) {
            sink->errorStatus = true;
            return 0;
        }
    }
    const std::size_t chunk = size * count;
    if (sink->written + chunk > sink->limit) {
        sink->exceeded = true;
        return 0;
    }
    try {
        sink->file->write(data, static_cast<std::streamsize>(chunk));
    } catch (...) {
        sink->failed = true;
        return 0;
    }
    if (!sink->file->good()) return 0;
    sink->written += chunk;
    return chunk;
}

std::size_t recordHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* sink = static_cast<FileSink*>(user);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "content-range:";
    if (line.starts_with("HTTP/")) {
        sink->contentRange.clear();  // a new response (after a redirect) starts
    } else if (line.size() > kName.size()) {
        bool match = true;
        for (std::size_t i = 0; i < kName.size() && match; ++i) {
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == kName[i];
        }
        if (match) {
            try {
                sink->contentRange = std::string(line.substr(kName.size()));
            } catch (...) {
                sink->failed = true;
                return 0;
            }
        }
    }
    return size * count;
}

// "bytes */N" of a 416 answer: the server's whole size N, when it can be read.
std::optional<std::uint64_t> unsatisfiedRangeTotal(std::string_view value) {
    const auto star = value.find("*/");
    if (value.find("bytes") == std::string_view::npos || star == std::string_view::npos) return std::nullopt;
    value.remove_prefix(star + 2);
    std::uint64_t total = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), total);
    if (ec != std::errc() || end == value.data()) return std::nullopt;
    return total;
}

struct ProgressSink {
    const std::function<void(DownloadProgress)>* progress;
    const std::shared_ptr<std::atomic<bool>>* cancel;
    std::uint64_t offset;
    bool failed = false;
};

int reportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) noexcept {
    auto* sink = static_cast<ProgressSink*>(user);
    if (*sink->cancel && (*sink->cancel)->load()) return 1;
    if (sink->progress == nullptr || !*sink->progress) return 0;
    DownloadProgress report;
    report.totalBytes = total <= 0 ? 0 : static_cast<std::uint64_t>(total) + sink->offset;
    report.bytesReceived = static_cast<std::uint64_t>(received) + sink->offset;
    try {
        (*sink->progress)(report);
    } catch (...) {
        // The caller's callback failed: the transfer ends with an error rather than unwinding
        // through libcurl.
        sink->failed = true;
        return 1;
    }
    return 0;
}

std::uint64_t existingFileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// What a download adds to the common options: the sinks, the bounds on size and time, and the
// resume offset the sinks start from.
void applyDownloadOptions(Options& options, FileSink& sink, ProgressSink& progress, std::chrono::milliseconds left) {
    options.set(CURLOPT_WRITEFUNCTION, &writeToFile)
        .set(CURLOPT_WRITEDATA, &sink)
        .set(CURLOPT_HEADERFUNCTION, &recordHeader)
        .set(CURLOPT_HEADERDATA, &sink)
        // A declared length above the whole file's bound fails at once; the sink holds the file to
        // it byte for byte, the resumed part included.
        .set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit))
        .set(CURLOPT_LOW_SPEED_LIMIT, 1L)
        .set(CURLOPT_LOW_SPEED_TIME, 60L)
        .set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()))
        .set(CURLOPT_NOPROGRESS, 0L)
        .set(CURLOPT_XFERINFOFUNCTION, &reportProgress)
        .set(CURLOPT_XFERINFODATA, &progress);
    if (progress.offset > 0) options.set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(progress.offset));
}

// Fills the result from what the finished transfer came to: libcurl's code, the last response's
// status and what the sinks saw; offset is what the file held before. True when the server would
// not continue the partial file.
bool readOutcome(DownloadResult& result, CURLcode code, long status, std::uint64_t offset, FileSink& sink,
                 bool progressFailed) {
    const bool resumed = offset > 0;
    // This libcurl refuses any answer to a range request that lacks the range (CURLE_RANGE_ERROR)
    // before its body arrives: a whole file is a refused resume, an error status stays an error.
    const bool rangeMissing = resumed && code == CURLE_RANGE_ERROR;
    if (rangeMissing && !isSuccess(status) && status != 416) sink.errorStatus = true;
    if (resumed && (sink.resumeIgnored || (rangeMissing && !sink.errorStatus))) {
        result.error = "server ignored resume request";
        return true;
    }
    if (resumed && status == 416 && (code == CURLE_OK || sink.errorStatus)) {
        // Nothing is left to fetch when the server's whole size is what the file already holds.
        if (unsatisfiedRangeTotal(sink.contentRange) == offset) {
            result.ok = true;
            result.status = static_cast<std::int32_t>(status);
            return false;
        }
        result.error = "server ignored resume request";
        return true;
    }
    if (sink.failed || progressFailed) {
        result.error = kCallbackFailed;
    } else if (sink.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "download exceeded the maximum allowed size";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "cancelled";
    } else if (sink.errorStatus) {
        result.status = static_cast<std::int32_t>(status);
        result.error = statusError(status);
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else {
        result.status = static_cast<std::int32_t>(status);
        result.ok = isSuccess(status);
        if (!result.ok) result.error = statusError(status);
    }
    return false;
}

}  // namespace

CurlHttpClient::CurlHttpClient() { ensureCurlInitialized(); }

CurlHttpClient::CurlHttpClient(std::filesystem::path extraCaFile, std::chrono::milliseconds downloadDeadline)
    : extraCaFile_(std::move(extraCaFile)), downloadDeadline_(downloadDeadline) {
    ensureCurlInitialized();
}

FetchResult CurlHttpClient::fetch(const std::string& url) {
    FetchResult result;
    if (!ensureCurlInitialized()) {
        result.error = "curl global init failed";
        return result;
    }
    Handle handle;
    if (handle.curl == nullptr) {
        result.error = "curl handle allocation failed";
        return result;
    }
    const std::string extraCa = extraCaFile_ ? extraCaFile_->string() : std::string();
    BodySink sink{&result.body, kFetchLimit};
    Options options(handle.curl);
    applyCommonOptions(options, url, extraCaFile_ ? &extraCa : nullptr);
    options.set(CURLOPT_TIMEOUT, 120L).set(CURLOPT_WRITEFUNCTION, &appendToBody).set(CURLOPT_WRITEDATA, &sink);
    const CURLcode code = options.result() == CURLE_OK ? curl_easy_perform(handle.curl) : options.result();
    if (sink.failed) {
        result.error = kCallbackFailed;
    } else if (sink.exceeded) {
        result.error = "response exceeded the maximum allowed size";
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else {
        long status = 0;
        curl_easy_getinfo(handle.curl, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<std::int32_t>(status);
        result.ok = isSuccess(status);
        if (!result.ok) result.error = statusError(status);
    }
    if (!result.ok) result.body.clear();
    return result;
}

DownloadResult CurlHttpClient::download(const std::string& url, const std::filesystem::path& path,
                                        std::function<void(DownloadProgress)> progress,
                                        std::shared_ptr<std::atomic<bool>> cancel, std::uint64_t expectedSize) {
    const Transfer transfer{url,
                            path,
                            progress,
                            cancel,
                            expectedSize > 0 ? std::min(expectedSize, static_cast<std::uint64_t>(kDownloadLimit))
                                             : static_cast<std::uint64_t>(kDownloadLimit),
                            std::chrono::steady_clock::now() + downloadDeadline_};
    Attempt attempt = downloadAttempt(transfer, true);
    if (attempt.resumeRefused) {
        // The partial file cannot be continued: start over from zero, once.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        attempt = downloadAttempt(transfer, false);
    }
    if (!attempt.result.ok && attempt.fileOpened && existingFileSize(path) == 0) {
        // Nothing arrived, so there is nothing to resume; a partial file stays for the next
        // download, and the caller checks the checksum before it takes the file for the installer.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return attempt.result;
}

CurlHttpClient::Attempt CurlHttpClient::downloadAttempt(const Transfer& transfer, bool allowResume) {
    const std::filesystem::path& path = transfer.path;
    Attempt attempt;
    DownloadResult& result = attempt.result;
    if (!ensureCurlInitialized()) {
        result.error = "curl global init failed";
        return attempt;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        result.error = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
        return attempt;
    }
    const std::uint64_t offset = allowResume ? existingFileSize(path) : 0;
    std::ofstream file(path, std::ios::binary | (offset > 0 ? std::ios::app : std::ios::trunc));
    if (!file.is_open()) {
        result.error = "cannot open destination file";
        return attempt;
    }
    attempt.fileOpened = true;
    Handle handle;
    if (handle.curl == nullptr) {
        result.error = "curl handle allocation failed";
        return attempt;
    }
    const std::string extraCa = extraCaFile_ ? extraCaFile_->string() : std::string();
    FileSink sink{.file = &file, .handle = handle.curl, .partialExpected = offset > 0, .written = offset,
                  .limit = transfer.limit, .contentRange = {}};
    ProgressSink progressSink{&transfer.progress, &transfer.cancel, offset};
    Options options(handle.curl);
    applyCommonOptions(options, transfer.url, extraCaFile_ ? &extraCa : nullptr);
    applyDownloadOptions(options, sink, progressSink, left);

    const CURLcode code = options.result() == CURLE_OK ? curl_easy_perform(handle.curl) : options.result();
    file.flush();
    file.close();
    long status = 0;
    curl_easy_getinfo(handle.curl, CURLINFO_RESPONSE_CODE, &status);
    attempt.resumeRefused = readOutcome(result, code, status, offset, sink, progressSink.failed);
    return attempt;
}

}  // namespace casabel::update
