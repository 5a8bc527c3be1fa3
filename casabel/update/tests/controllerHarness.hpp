#pragma once

#include <sodium.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "casabel/update/checksums.hpp"
#include "casabel/update/updateController.hpp"
#include "testing/tempDir.hpp"
#include "testing/uiQueue.hpp"
#include "trellin/async/threadPool.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace casabel::update::test {

// The test thread plays the UI thread; a wait runs every task queued before it asks again.
inline constexpr auto kUiTurn = testsupport::UiQueue::Turn::AllPending;

// A fresh Ed25519 key pair per object. Two objects therefore give a matching and a non-matching
// key for signature tests.
struct SigningKey {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};
    SigningKey() {
        // sodium_init returns 1 when the library is already initialised, so only a negative result
        // is a failure and several keys can be made in one process.
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }
    // The Base64 text of a detached signature, as a ".sig" file holds it.
    std::string signBase64(const std::string& message) const {
        std::array<std::uint8_t, crypto_sign_BYTES> signature{};
        // The length output may be null because a detached signature always has crypto_sign_BYTES
        // bytes.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), secretKey.data());
        return base64(signature.data(), signature.size());
    }
    // The public key as an application supplies it.
    std::string publicKeyBase64() const { return base64(publicKey.data(), publicKey.size()); }

    static std::string base64(const std::uint8_t* data, std::size_t size) {
        // The encoded length includes a terminating zero: a public key of 32 bytes needs 44
        // characters plus 1, so 45. The zero is written into the string and then removed by
        // pop_back, since it would otherwise count as part of the text.
        std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
        text.pop_back();
        return text;
    }
};

// Answers fetches from a table and downloads by writing the configured bytes.
class FakeHttpClient : public IHttpClient {
public:
    // The URL is recorded before the lookup, so fetchCount also counts requests that end in the
    // 404 answer.
    FetchResult fetch(const std::string& url) override {
        std::lock_guard lock(mutex);
        fetched.push_back(url);
        const auto it = resources.find(url);
        if (it == resources.end()) return FetchResult{false, 404, "", "HTTP status 404"};
        return it->second;
    }

    DownloadResult download(const std::string& url, const std::filesystem::path& path,
                            std::function<void(DownloadProgress)> progress,
                            std::shared_ptr<std::atomic<bool>> cancel, std::uint64_t expectedSize) override {
        // The settings are copied under the lock and used after it is released. A hook may then
        // block until it is cancelled, or call downloadCount, without a deadlock on this
        // non-recursive mutex.
        std::function<DownloadResult(std::shared_ptr<std::atomic<bool>>)> hook;
        DownloadResult result;
        std::string bytes;
        {
            std::lock_guard lock(mutex);
            downloaded.push_back({url, path});
            expectedSizes.push_back(expectedSize);
            hook = downloadHook;
            result = downloadResult;
            bytes = downloadBytes;
        }
        // A hook replaces the whole download: no file is written and no progress is reported
        // unless the hook does it itself. It receives the cancel flag so that it can wait for it.
        if (hook) return hook(cancel);
        // Only a successful result writes the file, followed by a single report with received
        // equal to total. A configured failure leaves the path untouched.
        if (result.ok) {
            testsupport::writeFile(path, bytes);
            if (progress) progress({bytes.size(), bytes.size()});
        }
        return result;
    }

    std::size_t downloadCount() {
        std::lock_guard lock(mutex);
        return downloaded.size();
    }
    std::size_t fetchCount() {
        std::lock_guard lock(mutex);
        return fetched.size();
    }

    // Guards the fields below. They are public, so a test that reads or changes them while a
    // download may be running has to take this lock itself.
    std::mutex mutex;
    std::map<std::string, FetchResult> resources;
    std::vector<std::string> fetched;
    std::vector<std::pair<std::string, std::filesystem::path>> downloaded;
    std::vector<std::uint64_t> expectedSizes;
    std::string downloadBytes = "installer bytes";
    DownloadResult downloadResult{true, 200, ""};
    std::function<DownloadResult(std::shared_ptr<std::atomic<bool>>)> downloadHook;
};

// Keeps the settings in plain fields, so a test can set a starting state and later see what was
// stored. Nothing is written to disk.
class FakeSettings : public IUpdateSettings {
public:
    bool automaticChecksEnabled() const override { return autoChecks; }
    bool automaticDownloadEnabled() const override { return autoDownload; }
    std::chrono::seconds checkInterval() const override { return interval; }
    std::optional<std::chrono::system_clock::time_point> lastCheckTime() const override { return lastCheck; }
    void setLastCheckTime(std::chrono::system_clock::time_point time) override { lastCheck = time; }
    std::optional<SemanticVersion> skippedVersion() const override { return skipped; }
    void setSkippedVersion(SemanticVersion version) override { skipped = std::move(version); }
    std::optional<PendingInstall> pendingInstall() const override { return pending; }
    void setPendingInstall(std::optional<PendingInstall> install) override { pending = std::move(install); }

    bool autoChecks = true;
    bool autoDownload = false;
    std::chrono::seconds interval{3600};
    std::optional<std::chrono::system_clock::time_point> lastCheck;
    std::optional<SemanticVersion> skipped;
    std::optional<PendingInstall> pending;
};

// Builds the real MSI command on every platform but runs nothing: install only records the request
// and returns `result`.
class FakeInstaller : public IUpdateInstaller {
public:
    ArtifactKind preferredKind() const override { return ArtifactKind::Msi; }
    InstallerCommand command(const InstallRequest& request) const override {
        return installerCommand(ArtifactKind::Msi, request.installerPath);
    }
    std::error_code install(const InstallRequest& request) override {
        requests.push_back(request);
        return result;
    }

    std::vector<InstallRequest> requests;
    // A default error_code means success; set another value to simulate an installer that fails to
    // start.
    std::error_code result;
};

// Records what the user would see; answers offers with `answer`, or keeps the callback when empty.
class FakePrompt : public IUpdatePrompt {
public:
    void promptAvailable(const AppcastEntry& entry, bool mandatory, std::function<void(UpdateChoice)> onChoice) override {
        offers.push_back(entry.version.toString());
        offeredMandatory.push_back(mandatory);
        // With an answer set, onChoice runs before promptAvailable returns, so the caller must be
        // ready to be re-entered. Otherwise the test calls pendingChoice later, and a further
        // offer replaces the callback kept from the one before.
        if (answer) {
            onChoice(*answer);
        } else {
            pendingChoice = std::move(onChoice);
        }
    }
    void showProgress(const DownloadProgress& progress) override { progressReports.push_back(progress); }
    void showError(const std::string& message) override { errors.push_back(message); }
    void showUpToDate() override { ++upToDate; }

    std::optional<UpdateChoice> answer;
    std::function<void(UpdateChoice)> pendingChoice;
    std::vector<std::string> offers;
    // Filled together with `offers`, so the same index in both describes one prompt.
    std::vector<bool> offeredMandatory;
    std::vector<DownloadProgress> progressReports;
    std::vector<std::string> errors;
    int upToDate = 0;
};

inline std::string platformOsText() {
    switch (currentPlatform().os) {
        case Os::Windows: return "windows";
        case Os::MacOS: return "macos";
        case Os::Linux: return "linux";
        default: return "none";
    }
}

// Uses the same sha256Hex as the updater, so it gives the right digest for test data but is no
// independent check of the hash.
inline std::string sha256Of(const std::string& data) {
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

}  // namespace casabel::update::test
