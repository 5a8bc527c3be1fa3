/*
 * Takes an update from a signed appcast to a started installer. Fetching, signature checks and the
 * hash of a new download run on workExecutor; their outcomes are posted to uiExecutor, where the
 * handlers change the state, the current offer and the user's choice. A verified download is
 * stored in the settings as a PendingInstall, and installing works from that record rather than
 * from the offer, so it can also happen at exit or in a later run. The file is hashed again right
 * before it is handed to the installer.
 */
#include "casabel/update/updateController.hpp"

#include <cctype>
#include <chrono>
#include <system_error>
#include <utility>

#include <boost/asio/post.hpp>

#include "casabel/update/base64.hpp"
#include "casabel/update/checksums.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace casabel::update {
namespace {

// The query goes first, because it may hold slashes itself: "/dl/setup.msi?from=a/b" gives
// "setup.msi", not "b". An address ending in a slash leaves nothing, so the name is made from the
// kind. The result is still unchecked feed text; downloadPath decides whether it may be used.
std::string downloadFileName(std::string_view url, ArtifactKind kind) {
    if (const auto query = url.find('?'); query != std::string_view::npos) url = url.substr(0, query);
    if (const auto slash = url.rfind('/'); slash != std::string_view::npos) url = url.substr(slash + 1);
    if (url.empty()) return "update." + std::string(artifactKindName(kind));
    return std::string(url);
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices on Windows, with any extension.
bool isDeviceName(std::string_view name) {
    // Cutting at the first dot makes "aux.tar.gz" compare as AUX. Without a dot, find gives npos
    // and the whole name is kept.
    std::string base(name.substr(0, name.find('.')));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    // The size test lets COM10 through and the digit range lets COM0 through, as neither is in the
    // reserved set.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

// One folder or file name that stays where it is put: the version's pre-release text and the
// address's last segment come from the feed, and must never climb out of the download folder nor
// name something Windows cannot hold as a file.
bool isPlainComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, bytes of 0x80 and above are negative; without the cast each
        // non-ASCII UTF-8 name would be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::string_view("/\\:\"<>|?*").find(c) != std::string_view::npos) return false;
    }
    // Windows drops trailing dots and spaces, so the file would end up under another name than the
    // one recorded.
    if (name.back() == '.' || name.back() == ' ') return false;
    return !isDeviceName(name);
}

// A lookup that fails counts as absent instead of throwing.
bool entryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

// An empty optional equals neither value, so no answer yet means no install.
bool choosesInstall(std::optional<UpdateChoice> choice) {
    return choice == UpdateChoice::InstallNow || choice == UpdateChoice::InstallOnQuit;
}

}  // namespace

// The suffix belongs to the path, so it goes in front of a query or fragment: "feed.xml?c=beta"
// becomes "feed.xml.sig?c=beta".
std::string signatureUrl(std::string_view appcastUrl) {
    const auto pathEnd = appcastUrl.find_first_of("?#");
    if (pathEnd == std::string_view::npos) return std::string(appcastUrl) + ".sig";
    return std::string(appcastUrl.substr(0, pathEnd)) + ".sig" + std::string(appcastUrl.substr(pathEnd));
}

// The prompt is a plain pointer that the controller does not own and uses without a null test, so
// it must be valid for as long as the controller lives.
UpdateController::UpdateController(UpdateControllerConfig configIn, std::shared_ptr<IHttpClient> httpClientIn,
                                   std::shared_ptr<ISignatureVerifier> verifierIn,
                                   std::shared_ptr<IUpdateInstaller> installerIn,
                                   std::shared_ptr<IUpdateSettings> settingsIn, IUpdatePrompt* promptIn,
                                   boost::asio::any_io_executor workExecutorIn, boost::asio::any_io_executor uiExecutorIn)
    : config(std::move(configIn)),
      httpClient(std::move(httpClientIn)),
      verifier(std::move(verifierIn)),
      installer(std::move(installerIn)),
      settings(std::move(settingsIn)),
      prompt(promptIn),
      workExecutor(std::move(workExecutorIn)),
      uiExecutor(std::move(uiExecutorIn)) {}

// The flag is shared with the download job, so it can still be read there after the controller is
// gone. It is null until the first download begins.
UpdateController::~UpdateController() {
    if (cancelFlag) cancelFlag->store(true);
}

void UpdateController::checkIfDue() {
    if (!settings->automaticChecksEnabled()) return;
    // With no recorded check the controller checks at once. With a last check at 10:00 and an
    // interval of one hour, 10:59 is too early and 11:00 is due.
    if (const auto last = settings->lastCheckTime()) {
        if (std::chrono::system_clock::now() < *last + settings->checkInterval()) return;
    }
    check(false);
}

void UpdateController::check(bool userInitiated) {
    // A call during running work is dropped, even one from the user, so a second check cannot
    // replace the offer under a download. ReadyToInstall does not block a new check.
    if (state == UpdateState::Checking || state == UpdateState::Downloading || state == UpdateState::Installing) {
        return;
    }
    setState(UpdateState::Checking);
    // The job works on copies and shared pointers taken here, on the calling thread. It carries
    // self only to pass it on to the guarded handler, because the controller may be destroyed
    // while the fetch is running.
    boost::asio::post(workExecutor, [client = httpClient, verifier = verifier, url = config.appcastUrl,
                                     channel = config.channel, running = config.currentVersion,
                                     platform = currentPlatform(), kind = installer->preferredKind(),
                                     alive = trellin::Lifetime::Observer(aliveToken), ui = uiExecutor,
                                     userInitiated, self = this] {
        CheckOutcome outcome = checkForUpdates(client, verifier, url, channel, running, platform, kind);
        boost::asio::post(ui, alive.guard([self, userInitiated, outcome = std::move(outcome)] {
            self->onCheckFinished(outcome, userInitiated);
        }));
    });
}

// Runs on the worker without touching any controller state. A set ok means that the feed was
// fetched, verified and parsed, not that there is an update; each early return leaves ok unset and
// gives the reason in error.
CheckOutcome UpdateController::checkForUpdates(const std::shared_ptr<IHttpClient>& httpClient,
                                               const std::shared_ptr<ISignatureVerifier>& verifier,
                                               const std::string& url, const std::string& channel,
                                               const SemanticVersion& running, Platform platform,
                                               ArtifactKind preferredKind) {
    CheckOutcome outcome;
    const FetchResult appcast = httpClient->fetch(url);
    if (!appcast.ok) {
        outcome.error = "could not fetch appcast: " + appcast.error;
        return outcome;
    }
    const FetchResult signature = httpClient->fetch(signatureUrl(url));
    if (!signature.ok) {
        outcome.error = "could not fetch appcast signature: " + signature.error;
        return outcome;
    }
    // Whitespace around the text, such as a final newline in the signature file, is not part of
    // the encoding.
    const auto signatureBytes = decodeBase64(trimWhitespace(signature.body));
    if (!signatureBytes) {
        outcome.error = "malformed appcast signature";
        return outcome;
    }
    // The signature covers the bytes exactly as served.
    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(appcast.body.data()),
                                                appcast.body.size());
    // Verification comes before parsing, so the parser sees only bytes whose signature matched.
    if (!verifier->verify(message, *signatureBytes)) {
        outcome.error = "appcast signature verification failed";
        return outcome;
    }
    const auto parsed = Appcast::parse(appcast.body);
    if (!parsed) {
        outcome.error = "malformed appcast";
        return outcome;
    }
    // Set before the channel lookup: a channel without an entry is a successful check that found
    // nothing, and ends as up to date.
    outcome.ok = true;
    auto entry = parsed->latestForChannel(channel);
    if (!entry) return outcome;
    // The comparison is strict: running 1.4.0 against an entry of 1.4.0 is no update, against
    // 1.5.0 it is. A newer entry may still lack an artifact for this platform, which
    // onCheckFinished also treats as up to date.
    outcome.updateAvailable = running < entry->version;
    if (outcome.updateAvailable) outcome.artifact = entry->findArtifact(platform, preferredKind);
    outcome.entry = std::move(entry);
    return outcome;
}

void UpdateController::onCheckFinished(const CheckOutcome& outcome, bool userInitiated) {
    if (!outcome.ok) {
        setState(UpdateState::Failed);
        errorOccurred.emit(outcome.error);
        TRELLIN_LOG_WARNING << "update check failed: " << outcome.error;
        // Failures of scheduled checks reach only the signal and the log; a dialog is for a user
        // who is waiting for an answer.
        if (userInitiated) prompt->showError("Update check failed: " + outcome.error);
        return;
    }
    // Reached only after a successful check, so a failed one does not push back the next scheduled
    // check.
    settings->setLastCheckTime(std::chrono::system_clock::now());
    if (outcome.entry && outcome.updateAvailable && outcome.artifact) {
        // Skipping silences scheduled checks for exactly that version: after skipping 1.5.0, 1.5.1
        // is offered again. A check started by the user or a mandatory entry ignores the skip.
        if (!userInitiated && !outcome.entry->mandatory) {
            const auto skipped = settings->skippedVersion();
            if (skipped && *skipped == outcome.entry->version) {
                setState(UpdateState::Idle);
                return;
            }
        }
        offer = UpdateOffer{*outcome.entry, *outcome.artifact};
        updateAvailable.emit(offer->entry);
        offerUpdate(userInitiated);
        return;
    }
    setState(UpdateState::UpToDate);
    if (userInitiated) prompt->showUpToDate();
}

void UpdateController::offerUpdate(bool /*userInitiated*/) {
    if (settings->automaticDownloadEnabled()) {
        // An answer given to an earlier offer must not count for this one; the user is asked once
        // the background download is done.
        choice.reset();
        beginDownload(true);
    } else {
        promptAvailability();
    }
}

void UpdateController::promptAvailability() {
    if (!offer) return;
    // After a background download this replaces ReadyToInstall, so handleChoice cannot tell from
    // the state alone that a file is ready and also asks readyPendingForOffer. The callback is
    // guarded because the prompt may answer after the controller is gone.
    setState(UpdateState::UpdateAvailable);
    prompt->promptAvailable(offer->entry, offer->entry.mandatory,
                            aliveToken.guard([self = this](UpdateChoice c) { self->handleChoice(c); }));
}

// The version alone is not enough: a feed may publish the same version with another file, and then
// the stored hash or path no longer matches and a new download is needed. Only the file's presence
// is tested here; install checks its contents.
bool UpdateController::readyPendingForOffer() const {
    if (!offer) return false;
    const auto pending = settings->pendingInstall();
    if (!pending || !pending->verified || !(pending->version == offer->entry.version)) return false;
    if (pending->sha256 != offer->artifact.sha256) return false;
    const auto path = downloadPath(offer->entry, offer->artifact);
    return path && pending->installerPath == *path && entryExists(*path);
}

void UpdateController::handleChoice(UpdateChoice answer) {
    switch (answer) {
        case UpdateChoice::InstallNow:
        case UpdateChoice::InstallOnQuit:
            choice = answer;
            // A verified download of this offer (the automatic one made before asking) is used
            // as it is rather than fetched again.
            if (state == UpdateState::ReadyToInstall || readyPendingForOffer()) {
                // The mark is what installPendingOnExit looks for. The record is a local copy, so
                // the change counts only once it is stored again.
                if (auto pending = settings->pendingInstall(); pending && !pending->installOnQuit) {
                    pending->installOnQuit = true;
                    settings->setPendingInstall(std::move(pending));
                }
                setState(UpdateState::ReadyToInstall);
                // Starts the installer for InstallNow only; for InstallOnQuit the stored mark is
                // all that is needed.
                installIfRequested();
            } else {
                // The answer stays in choice, where onDownloadFinished reads it to mark the record
                // and to decide whether to install at once.
                beginDownload(false);
            }
            return;
        case UpdateChoice::SkipVersion:
            if (offer) {
                settings->setSkippedVersion(offer->entry.version);
                // A skipped version is never installed, whatever was answered before.
                if (auto pending = settings->pendingInstall();
                    pending && pending->installOnQuit && pending->version == offer->entry.version) {
                    // Only the mark is cleared. The file and its record stay, so choosing this
                    // version later needs no second download.
                    pending->installOnQuit = false;
                    settings->setPendingInstall(std::move(pending));
                }
            }
            setState(UpdateState::Idle);
            return;
        case UpdateChoice::Later:
            // A verified download already made for this offer goes in when the program quits.
            if (readyPendingForOffer()) {
                if (auto pending = settings->pendingInstall(); pending && !pending->installOnQuit) {
                    pending->installOnQuit = true;
                    settings->setPendingInstall(std::move(pending));
                }
            }
            setState(UpdateState::Idle);
            return;
    }
}

std::optional<std::filesystem::path> UpdateController::downloadPath(const AppcastEntry& entry,
                                                                    const Artifact& artifact) const {
    return downloadPath(entry.version, downloadFileName(artifact.url, artifact.kind));
}

// Version 1.4.0 and "setup.msi" give 1.4.0/setup.msi under the download folder; if either part is
// not a plain name there is no path. Downloading and the later checks of a stored record build
// their paths here, which is what lets them be compared for equality.
std::optional<std::filesystem::path> UpdateController::downloadPath(const SemanticVersion& version,
                                                                    const std::string& file) const {
    const std::string folder = version.toString();
    if (!isPlainComponent(folder) || !isPlainComponent(file)) return std::nullopt;
    return config.downloadDir / trellin::pathFromUtf8(folder) / trellin::pathFromUtf8(file);
}

void UpdateController::beginDownload(bool background) {
    if (!offer) return;
    setState(UpdateState::Downloading);
    // Each download gets a flag of its own, so a cancelled one cannot stop its successor.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    const auto destination = downloadPath(offer->entry, offer->artifact);
    if (!destination) {
        failDownload("unsafe download file name");
        return;
    }
    const trellin::Lifetime::Observer alive = aliveToken;
    // The client calls this during the download on the worker, so each report is posted to the UI
    // executor before it touches the prompt.
    auto progress = [alive, self = this, ui = uiExecutor](DownloadProgress report) {
        boost::asio::post(ui, alive.guard([self, report] { self->onDownloadProgress(report); }));
    };
    // The artifact's data is copied because the offer belongs to the UI side and may change while
    // the job runs.
    boost::asio::post(workExecutor, [url = offer->artifact.url, path = *destination, sha256 = offer->artifact.sha256,
                                     size = offer->artifact.size, client = httpClient, cancel = cancelFlag, alive,
                                     background, progress = std::move(progress), ui = uiExecutor, self = this] {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        const DownloadResult result = client->download(url, path, progress, cancel, size);
        DownloadOutcome outcome;
        outcome.ok = result.ok;
        if (result.ok) {
            // The hash is taken from the file on disk. It is kept apart from ok because a finished
            // file with the wrong hash must be deleted, while a failed transfer is only reported.
            outcome.verified = verifySha256(path, sha256);
            if (!outcome.verified) outcome.error = "checksum verification failed";
        } else {
            outcome.error = result.error;
        }
        outcome.path = path;
        boost::asio::post(ui, alive.guard([self, background, outcome = std::move(outcome)] {
            self->onDownloadFinished(outcome, background);
        }));
    });
}

void UpdateController::onDownloadProgress(DownloadProgress progress) {
    prompt->showProgress(progress);
    downloadProgress.emit(progress);
}

// Shows the error for background downloads too, unlike a failed scheduled check.
void UpdateController::failDownload(const std::string& error) {
    setState(UpdateState::Failed);
    errorOccurred.emit(error);
    TRELLIN_LOG_WARNING << "update download failed: " << error;
    prompt->showError("Update download failed: " + error);
}

void UpdateController::onDownloadFinished(const DownloadOutcome& outcome, bool background) {
    if (!outcome.ok) {
        failDownload(outcome.error);
        return;
    }
    if (!outcome.verified) {
        std::error_code ignored;
        std::filesystem::remove(outcome.path, ignored);
        setState(UpdateState::Failed);
        errorOccurred.emit(outcome.error);
        TRELLIN_LOG_ERROR << "update verification failed for " << trellin::pathToUtf8(outcome.path);
        prompt->showError("Downloaded update failed verification and was discarded.");
        return;
    }
    // The record is stored before the state changes and before any prompt, since the steps that
    // follow read it back from the settings.
    if (offer) {
        PendingInstall pending;
        pending.version = offer->entry.version;
        pending.installerPath = outcome.path;
        pending.kind = offer->artifact.kind;
        pending.verified = true;
        pending.sha256 = offer->artifact.sha256;
        // A download made before asking is installed only once the user says so.
        pending.installOnQuit = !background && choosesInstall(choice);
        settings->setPendingInstall(std::move(pending));
    }
    setState(UpdateState::ReadyToInstall);
    if (background) {
        promptAvailability();
    } else {
        installIfRequested();
    }
}

void UpdateController::installIfRequested() {
    if (choice == UpdateChoice::InstallNow) install();
}

// Foreign is decided first, because usablePendingInstall deletes the file of a NotNewer record and
// may do so only at a path this class would have built. When 1.5.0 is running, a pending 1.4.0 or
// 1.5.0 is NotNewer and 1.6.0 is Usable.
UpdateController::PendingStanding UpdateController::standingOf(const PendingInstall& pending) const {
    // The path is rebuilt from the download folder, the version and the file name, and must be
    // the stored one.
    const auto path = downloadPath(pending.version, trellin::pathToUtf8(pending.installerPath.filename()));
    if (!path || *path != pending.installerPath || pending.kind != installer->preferredKind())
        return PendingStanding::Foreign;
    if (!(config.currentVersion < pending.version)) return PendingStanding::NotNewer;
    return PendingStanding::Usable;
}

// Reading has a side effect: a record that is not Usable is dropped from the settings, so the next
// call finds none.
std::optional<PendingInstall> UpdateController::usablePendingInstall() {
    auto pending = settings->pendingInstall();
    if (!pending) return std::nullopt;
    switch (standingOf(*pending)) {
        case PendingStanding::Usable: return pending;
        case PendingStanding::NotNewer: {
            // Left by an older build, or by this version before it was installed some other way.
            std::error_code ignored;
            std::filesystem::remove(pending->installerPath, ignored);
            break;
        }
        case PendingStanding::Foreign:
            // Not where a download of ours would be: neither installed nor deleted.
            break;
    }
    settings->setPendingInstall(std::nullopt);
    return std::nullopt;
}

void UpdateController::install() {
    auto pending = usablePendingInstall();
    if (!pending || !pending->verified) return;
    if (!entryExists(pending->installerPath)) {
        setState(UpdateState::Failed);
        prompt->showError("The downloaded update is missing.");
        return;
    }
    // The file waited on disk since its check; what is handed over must still be what was checked.
    if (!verifySha256(pending->installerPath, pending->sha256)) {
        std::error_code ignored;
        std::filesystem::remove(pending->installerPath, ignored);
        settings->setPendingInstall(std::nullopt);
        setState(UpdateState::Failed);
        TRELLIN_LOG_ERROR << "update verification failed for " << trellin::pathToUtf8(pending->installerPath);
        prompt->showError("Downloaded update failed verification and was discarded.");
        return;
    }
    setState(UpdateState::Installing);
    // The request comes from the stored record, not the offer, so it needs no check to have run in
    // this session.
    const InstallRequest request{pending->installerPath, pending->kind, config.relaunchPath};
    if (const std::error_code ec = installer->install(request)) {
        // The user asked for this install: it stays for the one at quit.
        if (!pending->installOnQuit) {
            pending->installOnQuit = true;
            settings->setPendingInstall(pending);
        }
        setState(UpdateState::Failed);
        prompt->showError("Failed to start the installer: " + ec.message());
        return;
    }
    // Cleared before quitting, or installPendingOnExit would find the record and start the
    // installer a second time.
    settings->setPendingInstall(std::nullopt);
    if (config.quit) config.quit();
}

// Works without prompts or state changes, as the program is closing. Unless the download is left
// in place for lack of the mark, the record is cleared at the end, even when the file is missing
// or fails its hash.
void UpdateController::installPendingOnExit() {
    const auto pending = usablePendingInstall();
    if (!pending || !pending->verified) return;
    // A download the user skipped or has not yet been asked about stays put.
    if (!pending->installOnQuit) return;
    if (entryExists(pending->installerPath)) {
        if (verifySha256(pending->installerPath, pending->sha256)) {
            installer->install(InstallRequest{pending->installerPath, pending->kind, config.relaunchPath});
        } else {
            std::error_code ignored;
            std::filesystem::remove(pending->installerPath, ignored);
        }
    }
    settings->setPendingInstall(std::nullopt);
}

// Calls standingOf directly, so that asking changes nothing in the settings. It neither hashes the
// file nor looks at installOnQuit, so true does not promise that an install will follow.
bool UpdateController::hasPendingInstall() const {
    const auto pending = settings->pendingInstall();
    return pending && pending->verified && standingOf(*pending) == PendingStanding::Usable &&
           entryExists(pending->installerPath);
}

// Setting the current state again is silent. The field changes before the signal, so a listener
// that reads the state sees the new one.
void UpdateController::setState(UpdateState next) {
    if (next == state) return;
    state = next;
    stateChanged.emit(next);
}

}  // namespace casabel::update
