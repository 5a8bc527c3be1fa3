#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "casabel/update/appcast.hpp"
#include "casabel/update/httpClient.hpp"
#include "casabel/update/signatureVerifier.hpp"
#include "casabel/update/updateInstaller.hpp"
#include "casabel/update/updatePrompt.hpp"
#include "casabel/update/updateSettings.hpp"
#include "trellin/async/lifetime.hpp"
#include "vistral/ui/signal.hpp"

namespace casabel::update {

struct UpdateControllerConfig {
    SemanticVersion currentVersion;
    std::string appcastUrl;  // its signature lives at the same address with ".sig" on the path
    std::string channel = "stable";
    std::filesystem::path downloadDir;
    std::filesystem::path relaunchPath;
    std::function<void()> quit;  // may be empty
};

enum class UpdateState : std::int32_t {
    Idle = 0,
    Checking = 1,
    UpToDate = 2,
    UpdateAvailable = 3,
    Downloading = 4,
    ReadyToInstall = 5,
    Installing = 6,
    Failed = 7,
};

struct UpdateOffer {
    AppcastEntry entry;
    Artifact artifact;
};

struct CheckOutcome {
    bool ok = false;
    std::string error;
    std::optional<AppcastEntry> entry;
    std::optional<Artifact> artifact;
    bool updateAvailable = false;
};

struct DownloadOutcome {
    bool ok = false;
    bool verified = false;
    std::string error;
    std::filesystem::path path;
};

// The address of the detached signature: ".sig" goes onto the path, before any query or fragment.
std::string signatureUrl(std::string_view appcastUrl);

// The self-update's state machine. Every operation, callback, signal and call of the prompt,
// settings and installer happens on the UI thread; fetching, downloading and hashing run on the
// work executor.
class UpdateController {
public:
    UpdateController(UpdateControllerConfig config, std::shared_ptr<IHttpClient> httpClient,
                     std::shared_ptr<ISignatureVerifier> verifier, std::shared_ptr<IUpdateInstaller> installer,
                     std::shared_ptr<IUpdateSettings> settings, IUpdatePrompt* prompt,
                     boost::asio::any_io_executor workExecutor, boost::asio::any_io_executor uiExecutor);
    ~UpdateController();
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    void check(bool userInitiated);
    void checkIfDue();
    void install();
    void installPendingOnExit();
    bool hasPendingInstall() const;

    UpdateState currentState() const { return state; }

private:
    static CheckOutcome checkForUpdates(const std::shared_ptr<IHttpClient>& httpClient,
                                        const std::shared_ptr<ISignatureVerifier>& verifier, const std::string& url,
                                        const std::string& channel, const SemanticVersion& running,
                                        Platform platform, ArtifactKind preferredKind);
    void onCheckFinished(const CheckOutcome& outcome, bool userInitiated);
    void offerUpdate(bool userInitiated);
    void promptAvailability();
    void handleChoice(UpdateChoice choice);
    void beginDownload(bool background);
    void onDownloadProgress(DownloadProgress progress);
    void onDownloadFinished(const DownloadOutcome& outcome, bool background);
    void failDownload(const std::string& error);
    void installIfRequested();
    bool readyPendingForOffer() const;
    void setState(UpdateState next);
    std::optional<std::filesystem::path> downloadPath(const AppcastEntry& entry, const Artifact& artifact) const;
    std::optional<std::filesystem::path> downloadPath(const SemanticVersion& version, const std::string& file) const;

    // A stored pending install is trusted only where a download of its version would have been put,
    // for the kind this platform installs, and while it is newer than the running build.
    enum class PendingStanding { Usable, Foreign, NotNewer };
    PendingStanding standingOf(const PendingInstall& pending) const;
    // The stored record when usable; any other is cleared, and a not newer one's file removed.
    std::optional<PendingInstall> usablePendingInstall();

    UpdateControllerConfig config;
    std::shared_ptr<IHttpClient> httpClient;
    std::shared_ptr<ISignatureVerifier> verifier;
    std::shared_ptr<IUpdateInstaller> installer;
    std::shared_ptr<IUpdateSettings> settings;
    IUpdatePrompt* prompt;
    boost::asio::any_io_executor workExecutor;
    boost::asio::any_io_executor uiExecutor;
    UpdateState state = UpdateState::Idle;
    std::optional<UpdateOffer> offer;
    std::optional<UpdateChoice> choice;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    trellin::Lifetime aliveToken;

public:
    // Declared last so that they go first when the controller is destroyed.
    vistral::ui::Signal<UpdateState> stateChanged;
    vistral::ui::Signal<const AppcastEntry&> updateAvailable;
    vistral::ui::Signal<DownloadProgress> downloadProgress;
    vistral::ui::Signal<const std::string&> errorOccurred;
};

}  // namespace casabel::update
