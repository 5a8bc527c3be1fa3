// The shell's self-update wiring over real HTTPS on loopback: options supplied by a test
// application, the timer driven by a manual clock, and the install at quit through the updater.
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "casabel/application.hpp"
#include "casabel/update/curlHttpClient.hpp"
#include "casabel/update/tests/controllerHarness.hpp"
#include "casabel/update/tests/httpsTestServer.hpp"
#include "casabel/update/tests/recordingUpdater.hpp"
#include "casabel/update/updaterPaths.hpp"
#include "testing/tempDir.hpp"
#include "trellin/app/applicationPaths.hpp"
#include "vistral/ui/window.hpp"
#include "winport/timers.hpp"

namespace {

using namespace casabel::update;
using namespace casabel::update::test;
using testsupport::TempDir;
using testsupport::writeFile;

// Counts the timer's ticks through the controller's first question to its settings.
class CountingSettings : public FakeSettings {
public:
    bool automaticChecksEnabled() const override {
        // The hook runs before the setting is returned, so a tick is seen even when automatic
        // checks are off.
        if (onAsked) onAsked();
        return autoChecks;
    }
    std::function<void()> onAsked;
};

// Answers every offer at once, then lets the loop end.
class AnsweringPrompt : public IUpdatePrompt {
public:
    void promptAvailable(const AppcastEntry& entry, bool, std::function<void(UpdateChoice)> onChoice) override {
        offers.push_back(entry.version.toString());
        // The choice is passed on inside the call and `answered` runs after it, so the controller
        // has the choice before the window's closing is queued.
        onChoice(answer);
        if (answered) answered();
    }
    void showProgress(const DownloadProgress&) override {}
    void showError(const std::string& message) override {
        errors.push_back(message);
        // An error ends the loop too; otherwise a failed check would leave nothing to close the
        // window and the test would hang.
        if (answered) answered();
    }
    void showUpToDate() override {}

    UpdateChoice answer = UpdateChoice::Later;
    std::function<void()> answered;
    std::vector<std::string> offers;
    std::vector<std::string> errors;
};

// An application whose options, HTTP client and prompt come from the test, while the rest of the
// shell runs unchanged. The first offer or error closes its window; tests that expect neither must
// close it themselves from `inLoop`.
class WiringApp : public casabel::Application {
public:
    WiringApp(char** argv, std::optional<UpdateOptions> options, std::filesystem::path caFile)
        : casabel::Application(1, argv, "wiringtest", nullptr), options_(std::move(options)), caFile_(std::move(caFile)) {}

    vistral::ui::Window* createMainWindow() override {
        window = std::make_unique<vistral::ui::Window>(vistral::ui::Rect(0, 0, 240, 160), "Wiring test");
        window->setVisible(true);
        // Queued instead of called, so that it runs from the message loop and not while the window
        // is still being handed over.
        if (inLoop) post(inLoop);
        return window.get();
    }
    std::optional<UpdateOptions> updateOptions() override { return options_; }
    std::unique_ptr<IUpdatePrompt> createUpdatePrompt(vistral::ui::Window* parent) override {
        promptParent = parent;
        auto made = std::make_unique<AnsweringPrompt>();
        made->answer = answer;
        // Closing is posted so that the prompt's call can return before the window goes away.
        made->answered = [this] { post([this] { window->close(); }); };
        // Ownership goes to the caller; this raw pointer is what the tests read after run()
        // returns. It stays null if the shell never asks for a prompt.
        prompt = made.get();
        return made;
    }

    std::unique_ptr<vistral::ui::Window> window;
    std::function<void()> inLoop;
    UpdateChoice answer = UpdateChoice::Later;
    AnsweringPrompt* prompt = nullptr;
    vistral::ui::Window* promptParent = nullptr;

protected:
    // The client gets the CA file that SetUp wrote, for the loopback server's certificate.
    std::shared_ptr<IHttpClient> createHttpClient() override { return std::make_shared<CurlHttpClient>(caFile_); }

private:
    std::optional<UpdateOptions> options_;
    std::filesystem::path caFile_;
};

class UpdateWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("APPDATA", appData.path().c_str(), 1);
        writeFile(appData / "ca.pem", certificates.caPem);
        std::filesystem::create_directories(updaterFolder);
        // The server is a member and so exists already, which lets its address go into the feed.
        // The feed must be complete before it is signed below, since a later change would no
        // longer match the signature.
        const std::string file = server.url("/files/setup.msi");
        // Without "channel" the entry falls into "stable", and without "arch" the artifact suits
        // any architecture, so one feed serves whichever machine the test is built for.
        appcast = R"({"entries":[{"version":"1.4.0","releaseNotes":"Fixes.","artifacts":[{"os":")" + platformOsText() +
                  R"(","kind":"msi","url":")" + file + R"(","sha256":")" + sha256Of(installer) + R"("}]}]})";
        // The line break after the signature is deliberate input: the check has to accept it for
        // the install test to pass.
        signature = key.signBase64(appcast) + "\n";
        // From here timers follow advanceManualTimerClock instead of real time, so half an hour
        // passes at once. TearDown switches back.
        winport::useManualTimerClock(true);
    }
    void TearDown() override {
        winport::useManualTimerClock(false);
        std::error_code ignored;
        // The overload with an error code keeps a failed clean-up from throwing out of TearDown.
        std::filesystem::remove_all(updaterFolder, ignored);
    }

    Response serve(const Request& request) {
        if (request.path == "/appcast.json") return Response{200, {}, appcast};
        if (request.path == "/appcast.json.sig") return Response{200, {}, signature};
        if (request.path == "/files/setup.msi") return serveBytes(request, installer);
        return Response{404, {}, "not here"};
    }

    UpdateOptions options() {
        UpdateOptions o;
        o.appcastUrl = server.url("/appcast.json");
        o.publicKey = key.publicKeyBase64();
        // Below the feed's 1.4.0, so a check finds an update to offer.
        o.currentVersion = *SemanticVersion::parse("1.3.2");
        // A path relative to the executable's folder, such as "wiring-updater-4711/updater" for
        // process 4711.
        o.updaterName = updaterFolder.filename().string() + "/updater";
        o.settings = settings;
        return o;
    }

    std::unique_ptr<WiringApp> makeApp(std::optional<UpdateOptions> o) {
        return std::make_unique<WiringApp>(argv, std::move(o), appData / "ca.pem");
    }

    TempDir appData;
    std::string program = "/opt/tools/wiringtest";
    // Points into `program`, declared just above, and ends with a null pointer as the arguments of
    // main() do.
    char* argv[2] = {program.data(), nullptr};
    const std::filesystem::path executable = *trellin::executablePath();
    // Beside the test program, as the shell looks for it; one folder per process.
    const std::filesystem::path updaterFolder =
        executable.parent_path() / ("wiring-updater-" + std::to_string(::getpid()));
    SigningKey key;
    TestCertificates certificates = TestCertificates::make("IP:127.0.0.1");
    const std::string installer = std::string(50'000, 'x') + "installer";
    std::string appcast;
    std::string signature;
    // Declared after the certificates and the texts its handler reads, so it is destroyed before
    // them.
    HttpsTestServer server{certificates, [this](const Request& r) { return serve(r); }};
    std::shared_ptr<CountingSettings> settings = std::make_shared<CountingSettings>();
};

TEST(UpdaterPathsTest, TheUpdaterLiesBesideTheExecutable) {
    const auto paths = updaterPathsFor("/apps/tool/tool", "refresher");
    EXPECT_EQ(paths.updater, std::filesystem::path("/apps/tool/refresher"));
    EXPECT_EQ(paths.executable, std::filesystem::path("/apps/tool/tool"));
}

// The tests below run the message loop: under CTest each runs in a process of its own.

TEST_F(UpdateWiringTest, TheTimerTicksFirstAfterFiveSecondsThenEveryHalfHour) {
    settings->autoChecks = false;  // only the ticks, no check
    auto app = makeApp(options());
    std::int64_t elapsed = 0;
    std::vector<std::int64_t> ticks;
    auto advance = [&](std::int64_t ms) {
        // Raised before the clock moves, so that a tick fired inside the advance records the new
        // time.
        elapsed += ms;
        winport::advanceManualTimerClock(std::chrono::milliseconds(ms));
    };
    app->inLoop = [&] {
        // Stops one millisecond short of five seconds: a tick that came early would be recorded as
        // 4,999 and fail the list below. A later task adds the last millisecond.
        advance(4'999);
        app->post([&] { advance(1); });
    };
    settings->onAsked = [&] {
        ticks.push_back(elapsed);
        if (ticks.size() == 1) {
            // After the tick, which re-arms the timer on its return.
            app->post([&] {
                // Again one millisecond short of the half hour. The second tick is then due at
                // 5,000 + 1,799,999 + 1 = 1,805,000.
                advance(1'799'999);
                app->post([&] { advance(1); });
            });
        } else {
            app->post([&] { app->window->close(); });
        }
    };
    const auto result = app->run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{5'000, 1'805'000}));
    // The prompt is created for the main window even though no check ever ran.
    EXPECT_EQ(app->promptParent, app->window.get());
    EXPECT_TRUE(server.requests().empty());
}

// Runs the application with options that must leave the update feature off, and expects neither a
// prompt nor a request.
class NothingWiredTest : public UpdateWiringTest {
protected:
    void expectNothingWired(std::optional<UpdateOptions> o) {
        auto app = makeApp(std::move(o));
        app->inLoop = [&] {
            // One hour covers both the first tick at five seconds and the half-hour interval, so a
            // timer that had been started would come due before the window closes.
            winport::advanceManualTimerClock(std::chrono::hours(1));
            app->post([&] { app->window->close(); });
        };
        ASSERT_TRUE(app->run().has_value());
        EXPECT_EQ(app->prompt, nullptr);
        EXPECT_EQ(app->promptParent, nullptr);
        EXPECT_TRUE(server.requests().empty());
    }
};

TEST_F(NothingWiredTest, WithoutOptions) { expectNothingWired(std::nullopt); }

TEST_F(NothingWiredTest, WithAKeyThatIsNotThirtyTwoBytes) {
    auto o = options();
    // Four Base64 characters carry three bytes, so the key shrinks from 32 to 29 bytes while its
    // text still decodes. It is the length that must be refused.
    o.publicKey = key.publicKeyBase64().substr(4);
    expectNothingWired(o);
}

TEST_F(NothingWiredTest, WithoutSettings) {
    auto o = options();
    o.settings = nullptr;
    expectNothingWired(o);
}

TEST_F(UpdateWiringTest, AnAutomaticDownloadAnsweredLaterIsInstalledAtQuit) {
    settings->autoDownload = true;
    // Set up before the application runs, because the updater is started when it quits.
    RecordingUpdater updater(updaterFolder);
    auto app = makeApp(options());
    app->answer = UpdateChoice::Later;
    // This one advance reaches the first tick. The check, the download and the offer follow in the
    // loop, and the answer closes the window.
    app->inLoop = [] { winport::advanceManualTimerClock(std::chrono::milliseconds(5'000)); };
    const auto result = app->run();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    ASSERT_NE(app->prompt, nullptr);
    EXPECT_TRUE(app->prompt->errors.empty()) << app->prompt->errors.front();
    EXPECT_EQ(app->prompt->offers, std::vector<std::string>{"1.4.0"});

    // The folders are the application's name and the version; the file name is the last part of
    // the artifact's address.
    const auto download = appData / "wiringtest" / "updates" / "1.4.0" / "setup.msi";
    const auto arguments = updater.arguments();
    ASSERT_GE(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "--wait-pid");
    // The updater is told to wait for this very process and then to start the same executable
    // again.
    EXPECT_EQ(arguments[1], std::to_string(::getpid()));
    EXPECT_EQ(arguments[2], "--relaunch");
    EXPECT_EQ(arguments[3], executable.string());
    // Searched for instead of pinned to a position, so the test does not depend on the installer
    // command around it.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), download.string()), arguments.end());
    // Starting the updater clears the pending record.
    EXPECT_FALSE(settings->pending);
}

TEST_F(UpdateWiringTest, ASkippedAutomaticDownloadIsNeverInstalled) {
    settings->autoDownload = true;
    RecordingUpdater updater(updaterFolder);
    auto app = makeApp(options());
    app->answer = UpdateChoice::SkipVersion;
    app->inLoop = [] { winport::advanceManualTimerClock(std::chrono::milliseconds(5'000)); };
    ASSERT_TRUE(app->run().has_value());
    ASSERT_NE(app->prompt, nullptr);
    EXPECT_EQ(app->prompt->offers, std::vector<std::string>{"1.4.0"});
    ASSERT_TRUE(settings->skipped);
    EXPECT_EQ(settings->skipped->toString(), "1.4.0");
    // The download stays on record after a skip; what changes is its mark for installation at
    // quit.
    ASSERT_TRUE(settings->pending);
    EXPECT_FALSE(settings->pending->installOnQuit);
    EXPECT_FALSE(updater.started());
}

}  // namespace
