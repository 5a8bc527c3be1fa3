// The whole update path over real HTTPS on loopback: a signed appcast, a partial installer left by
// an earlier run, the automatic download, the user's Yes, and the hand-over to the updater.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include "casabel/update/curlHttpClient.hpp"
#include "casabel/update/ed25519Verifier.hpp"
#include "casabel/update/updateController.hpp"
#include "controllerHarness.hpp"
#include "httpsTestServer.hpp"
#include "recordingUpdater.hpp"

namespace casabel::update {
namespace {

using namespace test;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A fixed pattern that depends on the position. The shifted term keeps it from repeating every 256
// bytes (byte 0 is 0x00, byte 256 is 0x02), so a download resumed at a wrong offset does not
// match.
std::string installerBytes() {
    std::string data(200'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 13) ^ (i >> 7));
    return data;
}

// Joins the real HTTP client, signature verifier and platform installer to fake settings and a
// fake prompt. Each test holds its controller as a local, so it is destroyed before the fixture
// members it points to.
class EndToEndTest : public ::testing::Test {
public:
    // The server is already listening here, so its port can go into the addresses. The first
    // artifact is a decoy: serve has no answer for its path, and choosing it would end in a 404.
    void SetUp() override {
        writeFile(dir / "ca.pem", certificates.caPem);
        appcast = R"({"entries":[{"version":"1.4.0","releaseNotes":"Fixes.","artifacts":[
            {"os":"windows","arch":"arm64","kind":"msi","url":")" + server.url("/files/arm.msi") + R"(","sha256":"00"},
            {"os":")" + platformOsText() + R"(","kind":"msi","url":")" + server.url("/files/setup.msi?token=1") +
                  R"(","sha256":")" + sha256Of(installer) + R"("}]}]})";
        // Signed once the text is complete, since the signature covers its exact bytes. The
        // newline is one that a signature file may end with, and the controller has to tolerate
        // it.
        signature = key.signBase64(appcast) + "\n";
    }

    // Runs on the server's thread. Paths are compared with their query, so a client that loses
    // "?channel=stable" or "?token=1" gets a 404.
    Response serve(const Request& request) {
        if (request.path == "/appcast.json?channel=stable") return Response{200, {}, appcast};
        if (request.path == "/appcast.json.sig?channel=stable") return Response{200, {}, signature};
        if (request.path == "/files/setup.msi?token=1") return serveBytes(request, installer);
        return Response{404, {}, "not here"};
    }

    std::unique_ptr<UpdateController> makeController(std::shared_ptr<IHttpClient> client) {
        const std::string publicKey = key.publicKeyBase64();
        UpdateControllerConfig config;
        // Older than the 1.4.0 in the feed, so the check finds an update.
        config.currentVersion = *SemanticVersion::parse("1.3.2");
        config.appcastUrl = server.url("/appcast.json?channel=stable");
        config.downloadDir = dir / "updates";
        config.relaunchPath = "/opt/Tool/tool";
        // Counts the request to quit in place of ending the test process.
        config.quit = [this] { ++quits; };
        auto controller = std::make_unique<UpdateController>(
            std::move(config), std::move(client),
            std::shared_ptr<ISignatureVerifier>(Ed25519Verifier::fromBase64(publicKey)),
            std::shared_ptr<IUpdateInstaller>(makePlatformInstaller(updater.program())), settings, &prompt,
            pool.poolExecutor(), trellin::UiExecutionContext::Executor(&uiContext));
        controller->stateChanged.connect([this](UpdateState s) { states.push_back(s); });
        return controller;
    }

    testsupport::UiQueue ui{kUiTurn};
    // The executor posts into ui, which must therefore be declared before it.
    trellin::UiExecutionContext uiContext{[this](std::function<void()> task) { ui.post(std::move(task)); }};
    trellin::ThreadPool pool{2};
    TempDir dir;
    SigningKey key;
    TestCertificates certificates = TestCertificates::make("IP:127.0.0.1");
    const std::string installer = installerBytes();
    std::string appcast;
    std::string signature;
    // Declared after the texts that serve reads, so it is destroyed before them and its thread has
    // been joined by the time they go.
    HttpsTestServer server{certificates, [this](const Request& r) { return serve(r); }};
    RecordingUpdater updater{dir.path()};
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    FakePrompt prompt;
    std::vector<UpdateState> states;
    int quits = 0;
};

TEST_F(EndToEndTest, ChecksOffersDownloadsVerifiesAndHandsOver) {
    settings->autoDownload = true;
    prompt.answer = UpdateChoice::InstallNow;
    const auto destination = dir / "updates" / "1.4.0" / "setup.msi";
    std::filesystem::create_directories(destination.parent_path());
    // The first 70,000 of 200,000 bytes are in place, so the client should ask for the other
    // 130,000 with "bytes=70000-".
    writeFile(destination, installer.substr(0, 70'000));

    auto controller = makeController(std::make_shared<CurlHttpClient>(dir / "ca.pem"));
    controller->checkIfDue();
    // Failed ends the wait too, so a broken step shows its own error and not a timeout.
    ui.runUntil([&] { return controller->currentState() == UpdateState::Installing ||
                             controller->currentState() == UpdateState::Failed; });
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(prompt.errors.empty()) << prompt.errors.front();
    EXPECT_EQ(controller->currentState(), UpdateState::Installing);
    EXPECT_EQ(prompt.offers, std::vector<std::string>{"1.4.0"});
    EXPECT_EQ(readFile(destination), installer);
    EXPECT_FALSE(prompt.progressReports.empty());
    // The total is that of the whole file, not of the 130,000 bytes fetched in this run.
    EXPECT_EQ(prompt.progressReports.back().totalBytes, installer.size());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(settings->pending);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);  // one download: the user's Yes used the verified file
    EXPECT_EQ(requests[0].path, "/appcast.json?channel=stable");
    EXPECT_EQ(requests[1].path, "/appcast.json.sig?channel=stable");
    EXPECT_EQ(requests[2].path, "/files/setup.msi?token=1");
    EXPECT_EQ(requests[2].headers.at("range"), "bytes=70000-");

    // In C++20 u8string holds char8_t, so the path is copied character by character into a plain
    // string for the comparison.
    const auto utf8 = destination.u8string();
    EXPECT_EQ(updater.arguments(),
              (std::vector<std::string>{"--wait-pid", std::to_string(::getpid()), "--relaunch", "/opt/Tool/tool", "--",
                                        msiexecPath(), "/i", std::string(utf8.begin(), utf8.end()), "/passive",
                                        "/norestart"}));
}

TEST_F(EndToEndTest, RefusesTheServerWithoutItsAuthority) {
    // Without ca.pem the client has no reason to accept the test authority. The TLS handshake
    // fails before a request is sent, so the server records none.
    auto controller = makeController(std::make_shared<CurlHttpClient>());
    // A user's check, because the error of an automatic one would not reach the prompt.
    controller->check(true);
    ui.runUntil([&] { return states.size() >= 2; });
    EXPECT_EQ(states, (std::vector<UpdateState>{UpdateState::Checking, UpdateState::Failed}));
    ASSERT_EQ(prompt.errors.size(), 1u);
    // Only the fixed beginning is compared; the reason after it comes from the HTTP client.
    EXPECT_TRUE(prompt.errors[0].starts_with("Update check failed: could not fetch appcast: ")) << prompt.errors[0];
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(updater.started());
}

}  // namespace
}  // namespace casabel::update
