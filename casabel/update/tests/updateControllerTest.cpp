/*
 * Drives the update controller through complete checks with a fake HTTP client, settings, prompt
 * and installer, but with the real signature verifier and a real thread pool. A test publishes a
 * signed feed, starts a check, and runs the UI queue until the expected number of state changes
 * has arrived. It then compares the recorded states, messages, downloads and installer requests.
 * Work done on the pool reports back through the UI queue, so its outcome is not seen until the
 * queue is run. The fakes and records belong to the fixture and outlast a controller, so loops
 * over several cases clear them by hand.
 */
#include "casabel/update/updateController.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "casabel/update/ed25519Verifier.hpp"
#include "controllerHarness.hpp"

namespace casabel::update {
namespace {

using namespace test;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using S = UpdateState;
using States = std::vector<UpdateState>;

const std::string kAppcastUrl = "https://updates.test/appcast.json";
const std::string kInstaller = "MSI installer bytes";

// Doubles backslashes for use in a JSON string: a\b becomes a\\b. The search goes on two
// characters later, past the inserted backslash and the original one. Quotes and control
// characters are not escaped.
std::string jsonText(std::string text) {
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) text.insert(at, 1, '\\');
    return text;
}

// Builds a feed with one entry and one msi artifact for this platform. Version and address are
// escaped, but entryExtra is pasted in as it stands after the release notes, so it must begin with
// a comma, as in ,"channel":"beta".
std::string feed(const std::string& version = "1.4.0", const std::string& entryExtra = "",
                 const std::string& url = "https://updates.test/files/setup.msi?sig=1",
                 const std::string& sha256 = sha256Of(kInstaller)) {
    return R"({"entries":[{"version":")" + jsonText(version) + R"(","releaseNotes":"Fixes.")" + entryExtra +
           R"(,"artifacts":[{"os":")" + platformOsText() + R"(","kind":"msi","url":")" + jsonText(url) + R"(","sha256":")" +
           sha256 + R"("}]}]})";
}

class UpdateControllerTest : public ::testing::Test {
public:
    // These bytes match the hash that feed announces by default, so a download verifies unless a
    // test changes one of the two.
    void SetUp() override { http->downloadBytes = kInstaller; }

    // A second call replaces the controller, which gives a loop a fresh one, while settings, files
    // and recorded results carry over.
    void makeController(const std::string& url = kAppcastUrl) {
        UpdateControllerConfig config;
        // Below the 1.4.0 that feed offers by default, so that feed is an update.
        config.currentVersion = *SemanticVersion::parse("1.3.0");
        config.appcastUrl = url;
        config.downloadDir = dir / "updates";
        config.relaunchPath = "/opt/Tool/tool";
        config.quit = [this] { ++quits; };
        controller = std::make_unique<UpdateController>(
            std::move(config), http, std::shared_ptr<ISignatureVerifier>(Ed25519Verifier::fromBytes(key.publicKey)),
            installer, settings, &prompt, pool.poolExecutor(), trellin::UiExecutionContext::Executor(&uiContext));
        // The signals are connected before a test can start a check, so the records begin with its
        // first change of state.
        controller->stateChanged.connect([this](UpdateState s) { states.push_back(s); });
        controller->errorOccurred.connect([this](const std::string& e) { emitted.push_back(e); });
        controller->updateAvailable.connect([this](const AppcastEntry& e) { announced.push_back(e.version.toString()); });
        controller->downloadProgress.connect([this](DownloadProgress) { ++progressSignals; });
    }

    // Signs the exact text given, unless the test passes a signature of its own, and puts it at
    // the address derived from the appcast's. Called again for the same address, it replaces both
    // resources.
    void publish(const std::string& appcast, std::optional<std::string> signature = std::nullopt,
                 const std::string& url = kAppcastUrl) {
        // The pool's threads may be using the fake client at the same time.
        std::lock_guard lock(http->mutex);
        http->resources[url] = FetchResult{true, 200, appcast, ""};
        http->resources[signatureUrl(url)] = FetchResult{true, 200, signature ? *signature : key.signBase64(appcast), ""};
    }

    // Runs the UI side until `count` state changes have been seen.
    void settle(std::size_t count) {
        // The count is a running total since states was last cleared: two checks with two changes
        // each are awaited with 2 and then 4. Further changes are not waited for, so tests also
        // compare the list.
        ui.runUntil([&] { return states.size() >= count; }, std::to_string(count) + " state changes");
    }

    // The folder is the version, and the name is the last part of the address without its query.
    std::filesystem::path expectedDownload() const { return dir / "updates" / "1.4.0" / "setup.msi"; }

    testsupport::UiQueue ui{kUiTurn};
    trellin::UiExecutionContext uiContext{[this](std::function<void()> task) { ui.post(std::move(task)); }};
    trellin::ThreadPool pool{2};
    TempDir dir;
    SigningKey key;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    FakePrompt prompt;
    States states;
    std::vector<std::string> emitted;
    std::vector<std::string> announced;
    int progressSignals = 0;
    int quits = 0;
    // Declared last, so it is destroyed first, while the prompt, pool and UI queue it was given
    // still exist.
    std::unique_ptr<UpdateController> controller;
};

// The suffix goes before a query or fragment; at the very end it would become part of the channel
// name or the anchor.
TEST(SignatureUrl, PutsTheSuffixOnThePath) {
    EXPECT_EQ(signatureUrl("https://h/appcast.json"), "https://h/appcast.json.sig");
    EXPECT_EQ(signatureUrl("https://h/appcast.json?channel=beta&x=1"), "https://h/appcast.json.sig?channel=beta&x=1");
    EXPECT_EQ(signatureUrl("https://h/appcast.json#top"), "https://h/appcast.json.sig#top");
}

TEST_F(UpdateControllerTest, ChecksWhenDueOnly) {
    makeController();
    publish(feed("1.3.0"));
    settings->autoChecks = false;
    controller->checkIfDue();
    EXPECT_TRUE(states.empty());

    settings->autoChecks = true;
    // 3000 seconds ago is too recent for a new check, while 3600 seconds ago, tried below, is due.
    settings->lastCheck = std::chrono::system_clock::now() - std::chrono::seconds(3000);
    controller->checkIfDue();
    EXPECT_TRUE(states.empty());

    settings->lastCheck = std::chrono::system_clock::now() - std::chrono::seconds(3600);
    controller->checkIfDue();
    settle(2);

    // Without a recorded time a check counts as due.
    settings->lastCheck.reset();
    controller->checkIfDue();
    settle(4);
    EXPECT_EQ(states, (States{S::Checking, S::UpToDate, S::Checking, S::UpToDate}));
    // Two checks ran, each with one fetch for the appcast and one for its signature.
    EXPECT_EQ(http->fetchCount(), 4u);
}

TEST_F(UpdateControllerTest, IgnoresACheckWhileOneRuns) {
    makeController();
    publish(feed("1.3.0"));
    controller->check(false);
    // Arrives while the first check is still running; it is dropped, not queued.
    controller->check(true);
    settle(2);
    // Gives a second check, had one been started, the chance to show before the counts are
    // compared.
    ui.runPending();
    EXPECT_EQ(states, (States{S::Checking, S::UpToDate}));
    EXPECT_EQ(http->fetchCount(), 2u);
    EXPECT_EQ(prompt.upToDate, 0);  // the ignored user check reports nothing
}

TEST_F(UpdateControllerTest, FetchesTheSignatureBesideAnAppcastWithAQuery) {
    const std::string url = "https://updates.test/appcast.json?channel=stable";
    makeController(url);
    publish(feed("1.3.0"), std::nullopt, url);
    controller->check(true);
    settle(2);
    EXPECT_EQ(states.back(), S::UpToDate);
    // The appcast is fetched first and the signature second, and both addresses keep the query.
    EXPECT_EQ(http->fetched, (std::vector<std::string>{url, "https://updates.test/appcast.json.sig?channel=stable"}));
}

TEST_F(UpdateControllerTest, FailsChecksWithTheirReasons) {
    const std::string good = feed();
    struct Case {
        const char* name;
        // Takes the fixture so that a case can publish with the key the controller trusts, or
        // change what the fake client holds.
        std::function<void(UpdateControllerTest&)> arrange;
        std::string error;
    };
    // The blank signature trims to nothing, which decodes to zero bytes, so it fails in
    // verification and not as malformed. In the trimmed case the signature covers the feed without
    // its surrounding space and newline, which must fail because the fetched bytes are verified as
    // they are.
    const Case cases[] = {
        {"appcast missing", [](UpdateControllerTest&) {}, "could not fetch appcast: HTTP status 404"},
        {"signature missing",
         [&](UpdateControllerTest& t) {
             t.publish(good);
             // Only the signature is taken away, so the first fetch succeeds and the second one
             // fails.
             t.http->resources.erase(signatureUrl(kAppcastUrl));
         },
         "could not fetch appcast signature: HTTP status 404"},
        {"signature not Base64", [&](UpdateControllerTest& t) { t.publish(good, "not base64!"); },
         "malformed appcast signature"},
        {"signature empty", [&](UpdateControllerTest& t) { t.publish(good, " \r\n"); },
         "appcast signature verification failed"},
        {"signature over the trimmed appcast",
         [&](UpdateControllerTest& t) { t.publish(" " + good + "\n", t.key.signBase64(good)); },
         "appcast signature verification failed"},
        {"signed by another key",
         [&](UpdateControllerTest& t) { t.publish(good, SigningKey().signBase64(good)); },
         "appcast signature verification failed"},
        {"signed but malformed", [&](UpdateControllerTest& t) { t.publish(R"({"entries":{}})"); }, "malformed appcast"},
    };
    // Both kinds of check report the reason through the signal; only the user's check also shows
    // it in the prompt.
    for (const bool userInitiated : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (userInitiated ? " (user)" : " (automatic)"));
            http->resources.clear();
            states.clear();
            emitted.clear();
            prompt.errors.clear();
            makeController();
            c.arrange(*this);
            controller->check(userInitiated);
            settle(2);
            EXPECT_EQ(states, (States{S::Checking, S::Failed}));
            EXPECT_EQ(emitted, std::vector<std::string>{c.error});
            EXPECT_EQ(prompt.errors,
                      userInitiated ? std::vector<std::string>{"Update check failed: " + c.error} : std::vector<std::string>{});
            // A failed check leaves no time behind, so the next automatic check is still due.
            EXPECT_FALSE(settings->lastCheck);
        }
    }
}

TEST_F(UpdateControllerTest, AcceptsASignatureFileWithSurroundingWhiteSpace) {
    makeController();
    const std::string appcast = feed("1.3.0");
    // White space around the Base64 text is trimmed before decoding, whether spaces or either kind
    // of line ending.
    publish(appcast, "\n  " + key.signBase64(appcast) + " \r\n");
    controller->check(true);
    settle(2);
    EXPECT_EQ(states.back(), S::UpToDate);
}

TEST_F(UpdateControllerTest, IsUpToDateWithoutANewerReleaseForThisPlatform) {
    // Newer than the running version, but its one artifact names another system.
    const std::string otherOs = R"({"entries":[{"version":"2.0.0","artifacts":[{"os":"macos","kind":"msi","url":"https://u/a.msi","sha256":"ab"}]}]})";
    // Five feeds with nothing to offer: the running version, an older one, a newer one in the beta
    // channel, no entries at all, and an artifact for another system.
    for (const std::string& appcast :
         {feed("1.3.0"), feed("1.2.9"), feed("1.4.0", R"(,"channel":"beta")"), std::string(R"({"entries":[]})"), otherOs}) {
        SCOPED_TRACE(appcast);
        states.clear();
        prompt.upToDate = 0;
        // Cleared so that the time found afterwards must come from this check.
        settings->lastCheck.reset();
        makeController();
        publish(appcast);
        controller->check(true);
        settle(2);
        EXPECT_EQ(states, (States{S::Checking, S::UpToDate}));
        EXPECT_EQ(prompt.upToDate, 1);
        EXPECT_TRUE(settings->lastCheck);
        EXPECT_TRUE(prompt.offers.empty());
    }
}

TEST_F(UpdateControllerTest, PassesOverTheSkippedVersionOnlyInAutomaticChecks) {
    settings->skipped = SemanticVersion::parse("1.4.0");
    prompt.answer = UpdateChoice::Later;
    makeController();
    publish(feed());
    controller->check(false);
    settle(2);
    // Passing over a skipped version ends in Idle and not in UpToDate, since a newer release does
    // exist.
    EXPECT_EQ(states, (States{S::Checking, S::Idle}));
    EXPECT_TRUE(prompt.offers.empty());
    // It still counts as a completed check.
    EXPECT_TRUE(settings->lastCheck);

    controller->check(true);
    // The user's check offers the version despite the skip and adds three changes to the first
    // two.
    settle(5);
    EXPECT_EQ(prompt.offers, std::vector<std::string>{"1.4.0"});

    // A mandatory release is offered even in an automatic check of a skipped version; three more
    // changes make eight.
    publish(feed("1.4.0", R"(,"mandatory":true)"));
    controller->check(false);
    settle(8);
    EXPECT_EQ(prompt.offers, (std::vector<std::string>{"1.4.0", "1.4.0"}));
    EXPECT_EQ(prompt.offeredMandatory, (std::vector<bool>{false, true}));
}

TEST_F(UpdateControllerTest, LaterAndSkipEndTheOffer) {
    makeController();
    publish(feed());
    prompt.answer = UpdateChoice::Later;
    controller->check(false);
    settle(3);
    EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Idle}));
    EXPECT_EQ(announced, std::vector<std::string>{"1.4.0"});
    // Later records nothing, so the next automatic check offers the version again, as the second
    // half shows.
    EXPECT_FALSE(settings->skipped);

    prompt.answer = UpdateChoice::SkipVersion;
    controller->check(false);
    settle(6);
    EXPECT_EQ(states.back(), S::Idle);
    ASSERT_TRUE(settings->skipped);
    EXPECT_EQ(settings->skipped->toString(), "1.4.0");
    // Neither answer starts a download.
    EXPECT_EQ(http->downloadCount(), 0u);
}

TEST_F(UpdateControllerTest, InstallNowDownloadsVerifiesInstallsAndQuits) {
    makeController();
    std::string appcast = feed();
    // 19 is the length of kInstaller. It is inserted before publish signs the text, so the
    // signature covers it.
    appcast.insert(appcast.find(R"("kind":"msi")"), R"("size":19,)");
    publish(appcast);
    prompt.answer = UpdateChoice::InstallNow;
    controller->check(false);
    settle(5);
    EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Downloading, S::ReadyToInstall, S::Installing}));
    ASSERT_EQ(http->downloaded.size(), 1u);
    EXPECT_EQ(http->downloaded[0].first, "https://updates.test/files/setup.msi?sig=1");
    // The query in the address does not become part of the file name.
    EXPECT_EQ(http->downloaded[0].second, expectedDownload());
    EXPECT_EQ(http->expectedSizes, std::vector<std::uint64_t>{19});  // the size the signed feed announces
    ASSERT_EQ(installer->requests.size(), 1u);
    EXPECT_EQ(installer->requests[0].installerPath, expectedDownload());
    EXPECT_EQ(installer->requests[0].kind, ArtifactKind::Msi);
    EXPECT_EQ(installer->requests[0].relaunchPath, std::filesystem::path("/opt/Tool/tool"));
    // The pending record is gone once the installer has been started, so the quit that follows
    // does not start it a second time.
    EXPECT_FALSE(settings->pending);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(prompt.progressReports.size(), 1u);
    EXPECT_EQ(progressSignals, 1);
    EXPECT_TRUE(prompt.errors.empty());
}

TEST_F(UpdateControllerTest, InstallOnQuitWaitsForTheEndOfTheProgram) {
    makeController();
    publish(feed());
    prompt.answer = UpdateChoice::InstallOnQuit;
    controller->check(false);
    settle(4);
    EXPECT_EQ(states.back(), S::ReadyToInstall);
    EXPECT_TRUE(installer->requests.empty());
    // The choice is kept in the settings, where a later run of the program can find it too.
    ASSERT_TRUE(settings->pending);
    EXPECT_TRUE(controller->hasPendingInstall());

    installer->result = std::make_error_code(std::errc::permission_denied);  // not examined at quit
    // At quit the record is removed although the start fails, the state does not change, and the
    // quit callback is not called, because the program is already ending.
    controller->installPendingOnExit();
    ASSERT_EQ(installer->requests.size(), 1u);
    EXPECT_EQ(installer->requests[0].installerPath, expectedDownload());
    EXPECT_EQ(installer->requests[0].relaunchPath, std::filesystem::path("/opt/Tool/tool"));
    EXPECT_FALSE(settings->pending);
    EXPECT_EQ(states.back(), S::ReadyToInstall);
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateControllerTest, AnswersGivenLaterApplyToTheReadyDownload) {
    makeController();
    publish(feed());
    controller->check(false);
    settle(2);
    // With no answer preset, the fake prompt keeps the callback, which lets the test answer late
    // and more than once.
    ASSERT_TRUE(prompt.pendingChoice);
    prompt.pendingChoice(static_cast<UpdateChoice>(7));  // not an answer: ignored
    ui.runPending();
    EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable}));

    prompt.pendingChoice(UpdateChoice::InstallOnQuit);
    settle(4);
    EXPECT_EQ(states.back(), S::ReadyToInstall);
    // Repeating the same answer while the download is ready changes nothing.
    prompt.pendingChoice(UpdateChoice::InstallOnQuit);
    EXPECT_EQ(states.size(), 4u);
    // Now the same offer is installed at once, from the file already downloaded. The state changes
    // within the call, so the UI queue need not be run.
    prompt.pendingChoice(UpdateChoice::InstallNow);
    EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Downloading, S::ReadyToInstall, S::Installing}));
    EXPECT_EQ(http->downloadCount(), 1u);
    EXPECT_EQ(installer->requests.size(), 1u);
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateControllerTest, AFailedInstallerStartKeepsThePendingInstallForQuit) {
    makeController();
    publish(feed());
    prompt.answer = UpdateChoice::InstallNow;
    installer->result = std::make_error_code(std::errc::no_such_file_or_directory);
    controller->check(false);
    // The usual five changes up to Installing, and then Failed.
    settle(6);
    EXPECT_EQ(states.back(), S::Failed);
    EXPECT_EQ(prompt.errors, std::vector<std::string>{"Failed to start the installer: " +
                                                      std::make_error_code(std::errc::no_such_file_or_directory).message()});
    // The download itself is still good, so its record stays and the install can be tried again at
    // quit.
    EXPECT_TRUE(settings->pending);
    EXPECT_EQ(quits, 0);
    installer->result.clear();
    controller->installPendingOnExit();
    // One failed start and the one at quit.
    EXPECT_EQ(installer->requests.size(), 2u);
    EXPECT_FALSE(settings->pending);
}

TEST_F(UpdateControllerTest, ReportsFailedAndUnverifiedDownloads) {
    makeController();
    prompt.answer = UpdateChoice::InstallNow;
    publish(feed());
    http->downloadResult = DownloadResult{false, 500, "HTTP status 500"};
    controller->check(false);
    settle(4);
    EXPECT_EQ(states.back(), S::Failed);
    // The signal carries the bare reason, while the prompt puts its own words in front.
    EXPECT_EQ(emitted.back(), "HTTP status 500");
    EXPECT_EQ(prompt.errors.back(), "Update download failed: HTTP status 500");

    http->downloadResult = DownloadResult{true, 200, ""};
    // 64 characters have the right length for a SHA-256 in hex, but they are not the hash of the
    // downloaded bytes.
    publish(feed("1.4.0", "", "https://updates.test/files/setup.msi", std::string(64, 'a')));
    controller->check(false);
    // A check may start again from Failed; its four changes follow the first four.
    settle(8);
    EXPECT_EQ(states.back(), S::Failed);
    EXPECT_EQ(emitted.back(), "checksum verification failed");
    EXPECT_EQ(prompt.errors.back(), "Downloaded update failed verification and was discarded.");
    // The file that did not match is deleted, so it cannot be resumed or installed later.
    EXPECT_FALSE(std::filesystem::exists(expectedDownload()));
    EXPECT_FALSE(settings->pending);
    EXPECT_TRUE(installer->requests.empty());
}

TEST_F(UpdateControllerTest, NamesDownloadsAfterTheAddress) {
    struct Case {
        std::string url;
        std::string file;
    };
    // The query is cut off before the last slash is looked for, so "?a/b" does not give the name
    // b. An empty name becomes update.msi. console.msi and COM10.msi merely resemble reserved
    // device names and must be accepted.
    const Case cases[] = {{"https://u/files/setup.msi?x=1", "setup.msi"},
                          {"https://u/files/", "update.msi"},
                          {"https://u/files/?a/b", "update.msi"},
                          {"https://u/files/console.msi", "console.msi"},
                          {"https://u/files/COM10.msi", "COM10.msi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        states.clear();
        installer->requests.clear();
        prompt.answer = UpdateChoice::InstallNow;
        // The controller of the previous case ended in Installing, so each case starts with a new
        // one.
        makeController();
        publish(feed("1.4.0", "", c.url));
        controller->check(false);
        settle(5);
        ASSERT_EQ(installer->requests.size(), 1u);
        EXPECT_EQ(installer->requests[0].installerPath, dir / "updates" / "1.4.0" / c.file);
    }
}

TEST_F(UpdateControllerTest, RefusesDownloadNamesThatLeaveTheUpdatesFolder) {
    struct Case {
        std::string version;
        std::string url;
    };
    // Version and file name both become parts of the path, so both are tried with steps upwards.
    // The forgiving version parser lets such a prerelease through. Backslashes and a drive prefix
    // like C: count as well, since Windows would follow them.
    const Case cases[] = {
        {"1.4.0-x/../../../evil", "https://u/setup.msi"},
        {"1.4.0-a\\..\\..\\evil", "https://u/setup.msi"},
        {"1.4.0", "https://u/files/.."},
        {"1.4.0", "https://u/files/..\\..\\evil.msi"},
        {"1.4.0", "https://u/files/C:evil.msi"},
        {"1.4.0", "https://u/files/."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + " " + c.url);
        states.clear();
        prompt.errors.clear();
        prompt.answer = UpdateChoice::InstallNow;
        makeController();
        publish(feed(c.version, "", c.url));
        controller->check(false);
        settle(4);
        // The state reaches Downloading before the name is refused, but no transfer is started.
        EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Downloading, S::Failed}));
        EXPECT_EQ(prompt.errors, std::vector<std::string>{"Update download failed: unsafe download file name"});
        EXPECT_EQ(http->downloadCount(), 0u);
        EXPECT_TRUE(installer->requests.empty());
    }
}

TEST_F(UpdateControllerTest, RefusesDownloadNamesWindowsCannotHold) {
    // Windows forbids these characters and drops a dot or space at the end. Its device names are
    // reserved in upper and lower case and with an extension, so nul.msi and com9.x.msi are
    // refused as well as CON.
    const char* names[] = {"a<b.msi", "a>b.msi", "a|b.msi", "a*b.msi", "a\\\"b.msi", "a\\u0001b.msi",
                           "a\\u001fb.msi", "setup.msi.", "setup.msi%20", "CON", "nul.msi", "Aux.msi",
                           "prn",     "COM1.msi", "lpt9",   "com9.x.msi"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        states.clear();
        prompt.errors.clear();
        prompt.answer = UpdateChoice::InstallNow;
        makeController();
        // Written into the feed as it stands: JSON escapes give the control characters.
        std::string appcast = feed("1.4.0", "", "https://u/files/NAME");
        appcast.replace(appcast.find("NAME"), 4, name);
        // The %20 in the table marks a real space: the feed then holds "setup.msi " with the space
        // at its end.
        if (const auto space = appcast.find("%20"); space != std::string::npos) appcast.replace(space, 3, " ");
        publish(appcast);
        controller->check(false);
        settle(4);
        EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Downloading, S::Failed}));
        EXPECT_EQ(prompt.errors, std::vector<std::string>{"Update download failed: unsafe download file name"});
        EXPECT_EQ(http->downloadCount(), 0u);
    }
}

TEST_F(UpdateControllerTest, DiscardsAPendingInstallNotNewerThanTheRunningVersion) {
    makeController();  // runs 1.3.0
    // The running version itself, an older one, and a prerelease of 1.3.0, which sorts before
    // 1.3.0.
    for (const char* version : {"1.3.0", "1.2.9", "1.3.0-rc.1"}) {
        SCOPED_TRACE(version);
        const auto file = dir / "updates" / version / "setup.msi";
        // Place, kind and hash are right, so the version is the one reason left to refuse the
        // record.
        const PendingInstall stale{*SemanticVersion::parse(version), file, ArtifactKind::Msi, true,
                                   sha256Of(kInstaller), true};
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, kInstaller);
        settings->pending = stale;
        EXPECT_FALSE(controller->hasPendingInstall());
        // At quit the record and its file are both removed, since an old installer is of no
        // further use.
        controller->installPendingOnExit();
        EXPECT_TRUE(installer->requests.empty());
        EXPECT_FALSE(settings->pending);
        EXPECT_FALSE(std::filesystem::exists(file));

        // The file has to be written again because the discard above deleted it. The direct
        // install must refuse the record in the same way.
        writeFile(file, kInstaller);
        settings->pending = stale;
        controller->install();
        EXPECT_TRUE(installer->requests.empty());
        EXPECT_FALSE(settings->pending);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(quits, 0);
    }
}

TEST_F(UpdateControllerTest, RefusesAPendingRecordThatIsNotWhereItsDownloadWouldBe) {
    struct Case {
        const char* name;
        std::filesystem::path path;
        ArtifactKind kind;
    };
    // The files have the right bytes and hash, so place or kind is the reason for refusal. The
    // second path begins with the right folder, but its two steps up lead to the same file as the
    // first.
    const Case cases[] = {
        {"outside the updates folder", dir / "setup.msi", ArtifactKind::Msi},
        {"climbing out of it", dir / "updates" / "1.4.0" / ".." / ".." / "setup.msi", ArtifactKind::Msi},
        {"in another version's folder", dir / "updates" / "1.5.0" / "setup.msi", ArtifactKind::Msi},
        {"a kind this platform does not install", dir / "updates" / "1.4.0" / "setup.exe", ArtifactKind::Exe},
    };
    makeController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(c.path.parent_path());
        writeFile(c.path, kInstaller);
        const PendingInstall record{*SemanticVersion::parse("1.4.0"), c.path, c.kind, true, sha256Of(kInstaller), true};
        settings->pending = record;
        EXPECT_FALSE(controller->hasPendingInstall());
        controller->installPendingOnExit();
        // The record is dropped without being installed, and it is set again below to try the
        // direct install.
        EXPECT_FALSE(settings->pending);

        settings->pending = record;
        controller->install();
        EXPECT_FALSE(settings->pending);
        EXPECT_TRUE(installer->requests.empty());
        EXPECT_EQ(quits, 0);
        // Not a file of ours: it stays.
        EXPECT_EQ(readFile(c.path), kInstaller);
    }
}

TEST_F(UpdateControllerTest, AnAutomaticDownloadIsUsedWhenTheUserSaysYes) {
    settings->autoDownload = true;
    makeController();
    publish(feed());
    controller->check(false);
    settle(4);
    // With automatic downloads the offer comes last, after the file has been fetched and verified.
    EXPECT_EQ(states, (States{S::Checking, S::Downloading, S::ReadyToInstall, S::UpdateAvailable}));
    ASSERT_TRUE(prompt.pendingChoice);
    // Recorded before the user has answered, so the update can be installed at quit even without
    // an answer.
    ASSERT_TRUE(settings->pending);
    EXPECT_EQ(prompt.offers, std::vector<std::string>{"1.4.0"});

    prompt.pendingChoice(UpdateChoice::InstallNow);
    // The answer adds two changes, ReadyToInstall and Installing, with no second Downloading
    // between them.
    settle(6);
    EXPECT_EQ(states, (States{S::Checking, S::Downloading, S::ReadyToInstall, S::UpdateAvailable, S::ReadyToInstall,
                              S::Installing}));
    EXPECT_EQ(http->downloadCount(), 1u);
    ASSERT_EQ(installer->requests.size(), 1u);
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateControllerTest, AnAutomaticDownloadIsInstalledAtQuitUnlessSkipped) {
    struct Case {
        UpdateChoice answer;
        bool installedAtQuit;
    };
    // Later puts off the question but keeps the recorded download for quit; of the three answers,
    // SkipVersion alone prevents it.
    const Case cases[] = {{UpdateChoice::Later, true},
                          {UpdateChoice::SkipVersion, false},
                          {UpdateChoice::InstallOnQuit, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        settings->autoDownload = true;
        settings->pending.reset();
        installer->requests.clear();
        states.clear();
        prompt.answer = c.answer;
        makeController();
        publish(feed());
        // A user's check, because the SkipVersion case leaves 1.4.0 marked as skipped and the next
        // case must still be offered it.
        controller->check(true);
        settle(5);
        controller->installPendingOnExit();
        EXPECT_EQ(installer->requests.size(), c.installedAtQuit ? 1u : 0u);
        EXPECT_EQ(http->downloadCount(), 1u);
        // A skipped download stays on disk, uninstalled.
        EXPECT_EQ(settings->pending.has_value(), !c.installedAtQuit);
        // Cleared under the client's lock so that the next case again counts one download.
        std::lock_guard lock(http->mutex);
        http->downloaded.clear();
    }
}

TEST_F(UpdateControllerTest, ChecksTheFileAgainBeforeHandingItOver) {
    makeController();
    publish(feed());
    prompt.answer = UpdateChoice::InstallOnQuit;
    controller->check(false);
    settle(4);
    // The file passed its check after the download and is changed afterwards, so the hash must be
    // computed again before the installer starts.
    writeFile(expectedDownload(), "tampered");
    controller->install();
    EXPECT_EQ(states.back(), S::Failed);
    EXPECT_EQ(prompt.errors, std::vector<std::string>{"Downloaded update failed verification and was discarded."});
    EXPECT_TRUE(installer->requests.empty());
    EXPECT_FALSE(settings->pending);
    EXPECT_FALSE(std::filesystem::exists(expectedDownload()));

    // The same at quit: a record whose file changed is dropped, not installed.
    writeFile(expectedDownload(), "tampered");
    // Written directly into the settings, because the refusal above removed the record and the
    // file.
    settings->pending = PendingInstall{*SemanticVersion::parse("1.4.0"), expectedDownload(), ArtifactKind::Msi, true,
                                       sha256Of(kInstaller), true};
    controller->installPendingOnExit();
    EXPECT_TRUE(installer->requests.empty());
    EXPECT_FALSE(settings->pending);
    EXPECT_FALSE(std::filesystem::exists(expectedDownload()));
}

TEST_F(UpdateControllerTest, InstallsARecordLeftByAnEarlierRun) {
    makeController();
    std::filesystem::create_directories(expectedDownload().parent_path());
    writeFile(expectedDownload(), kInstaller);
    // No check is made in this run: the record and the file are enough for the install at quit.
    const PendingInstall earlier{*SemanticVersion::parse("1.4.0"), expectedDownload(), ArtifactKind::Msi, true,
                                 sha256Of(kInstaller), true};
    settings->pending = earlier;
    EXPECT_TRUE(controller->hasPendingInstall());
    controller->installPendingOnExit();
    ASSERT_EQ(installer->requests.size(), 1u);
    EXPECT_FALSE(settings->pending);

    settings->pending = earlier;
    std::filesystem::remove(expectedDownload());
    EXPECT_FALSE(controller->hasPendingInstall());
    controller->install();
    EXPECT_EQ(states.back(), S::Failed);
    EXPECT_EQ(prompt.errors, std::vector<std::string>{"The downloaded update is missing."});
    // A direct install reports the missing file but keeps the record, whereas the quit below drops
    // it without a message.
    EXPECT_TRUE(settings->pending);
    controller->installPendingOnExit();
    // Still the one request from the first half.
    EXPECT_EQ(installer->requests.size(), 1u);
    EXPECT_FALSE(settings->pending);
}

TEST_F(UpdateControllerTest, GoesQuietWhenDestroyedDuringADownload) {
    std::promise<void> started;
    std::atomic<bool> sawCancel{false};
    // Runs on a pool thread in place of the transfer and stays there until the controller asks it
    // to stop. The time limit turns a missing cancel into a failed test and not an endless one.
    http->downloadHook = [&](std::shared_ptr<std::atomic<bool>> cancel) {
        started.set_value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!cancel->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        sawCancel = cancel->load();
        return DownloadResult{false, 0, "cancelled"};
    };
    makeController();
    publish(feed());
    prompt.answer = UpdateChoice::InstallNow;
    controller->check(false);
    settle(3);
    // Waits until the transfer is really running, so the controller is destroyed in the middle of
    // it.
    ASSERT_EQ(started.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    // Read before the controller goes, so that the late outcome can be recognised as a new post.
    const std::size_t postedBefore = ui.posted();
    controller.reset();
    // The transfer sees its cancel flag; its outcome still reaches the UI queue, and is dropped there.
    ui.runUntil([&] { return ui.posted() > postedBefore; });
    // Runs the late outcome with the controller gone: it must reach neither the prompt nor the
    // recorded states.
    ui.runPending();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(prompt.errors.empty());
    EXPECT_EQ(states, (States{S::Checking, S::UpdateAvailable, S::Downloading}));
}

}  // namespace
}  // namespace casabel::update
