/*
 * Runs the HTTP client against a local HTTPS server with certificates made for the tests. The
 * server's handler decides the answer and records the requests, so a test can check both the
 * client's result and what was really sent. The download tests centre on the destination file: a
 * part left on disk is the only state carried from one download to the next, and it must stay a
 * true prefix of the wanted data. They cover resuming, starting over, cancelling, size limits,
 * deadlines and failures.
 */
#include "casabel/update/curlHttpClient.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "httpsTestServer.hpp"
#include "testing/tempDir.hpp"

namespace casabel::update {
namespace test {
using testsupport::readFile;
using testsupport::writeFile;
}  // namespace test
namespace {

using test::HttpsTestServer;
using test::Request;
using test::Response;
using test::serveBytes;
using testsupport::TempDir;
using test::TestCertificates;

// Makes data in which misplaced bytes show up. Neighbouring letters are five apart, since 31 % 26
// is 5, and i / 97 shifts the sequence by one every 97 bytes: index 0 is 'a', index 1 is 'f' and
// index 97 is 's' where it would be 'r' without the shift. The pattern repeats only after 97 * 26
// = 2522 bytes.
std::string patterned(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 31 + i / 97) % 26);
    return data;
}

// What a stopped download left behind: nothing, or a part of `data` from its start.
void expectNothingOrAPrefix(const std::filesystem::path& file, const std::string& data) {
    // A missing file is fine, but an existing one must hold at least one byte, so an empty file
    // left behind fails the check.
    if (!std::filesystem::exists(file)) return;
    const std::string kept = test::readFile(file);
    EXPECT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), data.size());
    EXPECT_EQ(kept, data.substr(0, kept.size()));
}

// GoogleTest builds a new fixture for each test, so each has its own TempDir and no partial file
// passes from one test to another. The certificates are shared by the suite.
class CurlHttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates = new TestCertificates(TestCertificates::make("IP:127.0.0.1")); }
    static void TearDownTestSuite() { delete certificates; }

    // The authority file must exist before a test body calls client(), which only passes on its
    // path.
    void SetUp() override { test::writeFile(caFile(), certificates->caPem); }

    std::filesystem::path caFile() const { return dir / "ca.pem"; }
    // Returns a new client on every call. When a later download resumes an earlier one, it can
    // therefore rely only on the file, not on anything remembered in the object.
    CurlHttpClient client() const { return CurlHttpClient(caFile()); }

    static TestCertificates* certificates;
    TempDir dir;
};

TestCertificates* CurlHttpClientTest::certificates = nullptr;

TEST_F(CurlHttpClientTest, FetchesOverVerifiedHttps) {
    HttpsTestServer server(*certificates, [](const Request&) { return Response{200, {}, "feed"}; });
    const FetchResult result = client().fetch(server.url("/appcast.json?x=1"));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "feed");
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(server.requests().size(), 1u);
    // The recorded path includes the query, which shows that the client sends the URL's query
    // along.
    EXPECT_EQ(server.requests()[0].path, "/appcast.json?x=1");
    EXPECT_EQ(server.requests()[0].headers.at("user-agent"), "casabel-update/1");
}

TEST_F(CurlHttpClientTest, RefusesTheSameServerWithoutTheExtraAuthority) {
    HttpsTestServer server(*certificates, [](const Request&) { return Response{200, {}, "feed"}; });
    // This client is not given the test authority, so the TLS handshake fails. No HTTP exchange
    // takes place, which is why the status is 0 and the server has recorded no request.
    CurlHttpClient plain;
    const FetchResult fetched = plain.fetch(server.url("/appcast.json"));
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.status, 0);
    EXPECT_FALSE(fetched.error.empty());
    const DownloadResult downloaded = plain.download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, 0);
    EXPECT_FALSE(downloaded.ok);
    EXPECT_FALSE(downloaded.error.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpClientTest, RefusesACertificateForAnotherHostName) {
    // The client trusts the authority that issued this certificate, so the host name is the only
    // reason left to refuse it.
    const TestCertificates other = TestCertificates::make("DNS:updates.example");
    test::writeFile(dir / "other-ca.pem", other.caPem);
    HttpsTestServer server(other, [](const Request&) { return Response{200, {}, "feed"}; });
    const FetchResult result = CurlHttpClient(dir / "other-ca.pem").fetch(server.url("/appcast.json"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpClientTest, AllowsHttpsOnlyAlsoOnRedirects) {
    HttpsTestServer server(*certificates, [&](const Request&) {
        return Response{302, {{"Location", "http://127.0.0.1:9/plain"}}, ""};
    });
    const FetchResult plain = client().fetch("http://127.0.0.1:" + std::to_string(server.port()) + "/appcast.json");
    EXPECT_FALSE(plain.ok);
    EXPECT_FALSE(plain.error.empty());
    EXPECT_TRUE(server.requests().empty());
    const FetchResult redirected = client().fetch(server.url("/appcast.json"));
    EXPECT_FALSE(redirected.ok);
    EXPECT_FALSE(redirected.error.empty());
    // The one request is the HTTPS one that was answered with the redirect. The earlier plain HTTP
    // attempt never reached the handler, and the redirect to http was not followed.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpClientTest, FollowsFiveRedirectsButNotSix) {
    // The handler needs the port for its redirect targets, but the port is known only once the
    // server exists. It is captured by reference and set before the first fetch.
    std::uint16_t port = 0;
    HttpsTestServer server(*certificates, [&](const Request& request) {
        // Dropping the first three characters turns "/r/5" into 5. Each answer redirects to the
        // next lower number, so "/r/5" takes five redirects to reach "/r/0", and "/r/6" takes six.
        const int hops = std::stoi(request.path.substr(3));  // "/r/N"
        if (hops == 0) return Response{200, {}, "end"};
        // Odd numbers answer 301 and even ones 302, so both kinds of redirect are followed in one
        // chain.
        return Response{hops % 2 ? 301 : 302, {{"Location", "https://127.0.0.1:" + std::to_string(port) + "/r/" + std::to_string(hops - 1)}}, ""};
    });
    port = server.port();
    const FetchResult five = client().fetch(server.url("/r/5"));
    EXPECT_TRUE(five.ok) << five.error;
    EXPECT_EQ(five.body, "end");
    const FetchResult six = client().fetch(server.url("/r/6"));
    EXPECT_FALSE(six.ok);
    // The server did answer with redirects, but a transfer that is given up reports 0 and not the
    // status of the last hop.
    EXPECT_EQ(six.status, 0);
    EXPECT_FALSE(six.error.empty());
}

TEST_F(CurlHttpClientTest, BoundsTheFetchedBodyAt16MiB) {
    // 16 * 1024 * 1024 is 16,777,216. A body of exactly this size is accepted and one byte more is
    // refused, so the limit is inclusive.
    const std::string limit(16'777'216, 'x');
    HttpsTestServer server(*certificates, [&](const Request& request) {
        return Response{200, {}, request.path == "/exact" ? limit : limit + "y"};
    });
    const FetchResult exact = client().fetch(server.url("/exact"));
    EXPECT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), limit.size());
    const FetchResult over = client().fetch(server.url("/over"));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "response exceeded the maximum allowed size");
}

TEST_F(CurlHttpClientTest, ReportsAnHttpStatusOutsideTheSuccessRange) {
    HttpsTestServer server(*certificates, [](const Request&) { return Response{404, {}, "<html>missing</html>"}; });
    const FetchResult fetched = client().fetch(server.url("/appcast.json"));
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.status, 404);
    // The error text is built from the status. The HTML body of the answer does not appear in it.
    EXPECT_EQ(fetched.error, "HTTP status 404");
    const DownloadResult downloaded = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, 0);
    EXPECT_FALSE(downloaded.ok);
    EXPECT_EQ(downloaded.status, 404);
    EXPECT_EQ(downloaded.error, "HTTP status 404");
    EXPECT_FALSE(std::filesystem::exists(dir / "setup.msi"));  // the error page is not the installer
}

// Collects progress reports. The callback holds a pointer to this object, so the log must outlive
// the download and must not be moved while the callback is in use.
struct ProgressLog {
    std::vector<DownloadProgress> reports;
    std::function<void(DownloadProgress)> callback() {
        return [this](DownloadProgress p) { reports.push_back(p); };
    }
};

TEST_F(CurlHttpClientTest, DownloadsAWholeFileWithProgress) {
    // Declared before the server because the handler refers to it: locals are destroyed in reverse
    // order, so the data outlives the server.
    const std::string data = patterned(300'000);
    HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data); });
    ProgressLog progress;
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi", progress.callback(), {}, data.size());
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(test::readFile(dir / "setup.msi"), data);
    // The ASSERT protects the back() calls below, which are undefined on an empty vector.
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().bytesReceived, data.size());
    EXPECT_EQ(progress.reports.back().totalBytes, data.size());
}

TEST_F(CurlHttpClientTest, ResumesAPartialFileFromItsEnd) {
    const std::string data = patterned(300'000);
    HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data); });
    // A genuine first part of 100,000 bytes. The client has to ask for the remaining 200,000 and
    // append them.
    test::writeFile(dir / "setup.msi", data.substr(0, 100'000));
    ProgressLog progress;
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi", progress.callback(), {}, data.size());
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 206);
    EXPECT_EQ(test::readFile(dir / "setup.msi"), data);
    ASSERT_EQ(server.requests().size(), 1u);
    // The range starts at the file's size, as offsets count from 0: bytes 0 to 99,999 are already
    // there. It has no end, so the server sends everything that is left.
    EXPECT_EQ(server.requests()[0].headers.at("range"), "bytes=100000-");
    ASSERT_FALSE(progress.reports.empty());
    // Progress counts the bytes already on disk. It starts at 100,000 or more, and the total is
    // the whole 300,000 instead of the 200,000 sent by this request.
    for (const auto& p : progress.reports) EXPECT_GE(p.bytesReceived, 100'000u);
    EXPECT_EQ(progress.reports.back().bytesReceived, data.size());
    EXPECT_EQ(progress.reports.back().totalBytes, data.size());
}

TEST_F(CurlHttpClientTest, FindsACompleteFileCompleteWithoutAddingTheRefusal) {
    const std::string data = patterned(50'000);
    HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data); });
    // The file already holds bytes 0 to 49,999, so a resume from 50,000 asks for a range past the
    // end. The answer's body must not be appended, and the single request shows that the file was
    // not downloaded again.
    test::writeFile(dir / "setup.msi", data);
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, data.size());
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(test::readFile(dir / "setup.msi"), data);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpClientTest, StartsOverWhenAResumeIsRefused) {
    const std::string data = patterned(80'000);
    struct Case {
        const char* name;
        std::string partial;  // already on disk
        bool honourRange;
    };
    // In the first case the server ignores the range, and appending its whole answer to the part
    // would give 110,000 bytes. In the other two the part is longer than the 80,000 bytes on the
    // server (80,010 and 90,000), so the requested range starts past the end.
    const Case cases[] = {
        {"server sends the whole file", data.substr(0, 30'000), false},
        {"partial file longer than the server's", data + "stale tail", true},
        {"partial file of another build", std::string(90'000, 'z'), true},
    };
    for (const auto& c : cases) {
        HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data, c.honourRange); });
        test::writeFile(dir / "setup.msi", c.partial);
        const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, data.size());
        EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
        EXPECT_EQ(result.status, 200) << c.name;
        EXPECT_EQ(test::readFile(dir / "setup.msi"), data) << c.name;
        const auto requests = server.requests();
        // Starting over takes a second request without a range. The status above is therefore 200
        // from that request, not the answer to the refused resume.
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_TRUE(requests[0].headers.contains("range")) << c.name;
        EXPECT_FALSE(requests[1].headers.contains("range")) << c.name;
    }
}

TEST_F(CurlHttpClientTest, AnErrorPageOnAResumeFailsAndKeepsThePartialFile) {
    const std::string data = patterned(40'000);
    HttpsTestServer server(*certificates, [](const Request&) { return Response{503, {}, "<html>busy</html>"}; });
    // A busy server says nothing about whether the part is good. The file must keep its 10,000
    // bytes, without the error page appended, so that a later attempt can resume.
    test::writeFile(dir / "setup.msi", data.substr(0, 10'000));
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(result.error, "HTTP status 503");
    EXPECT_EQ(test::readFile(dir / "setup.msi"), data.substr(0, 10'000));
}

TEST_F(CurlHttpClientTest, ACancelledDownloadKeepsItsPartAndTheNextOneResumesIt) {
    // Much larger than the 100,000 bytes at which the download is cancelled, so that the stop
    // comes well before the end.
    const std::string data = patterned(4'000'000);
    HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data); });
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "setup.msi",
                                                    [&](DownloadProgress p) {
                                                        // The flag is set from within the transfer, by its
                                                        // own progress report. How much more arrives before
                                                        // the client stops is not fixed, so the checks below
                                                        // only require a size between nothing and
                                                        // everything.
                                                        if (p.bytesReceived > 100'000) cancel->store(true);
                                                    },
                                                    cancel, data.size());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cancelled");
    ASSERT_TRUE(std::filesystem::exists(dir / "setup.msi"));
    // Measured from the file because the amount kept varies between runs. The expected range of
    // the next request is built from it.
    const std::uint64_t kept = std::filesystem::file_size(dir / "setup.msi");
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, data.size());
    expectNothingOrAPrefix(dir / "setup.msi", data);

    ProgressLog progress;
    const DownloadResult resumed =
        client().download(server.url("/setup.msi"), dir / "setup.msi", progress.callback(), {}, data.size());
    EXPECT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(test::readFile(dir / "setup.msi"), data);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=" + std::to_string(kept) + "-");
    ASSERT_FALSE(progress.reports.empty());
    // Even the first report of the resumed download includes the part that was already there.
    EXPECT_GE(progress.reports.front().bytesReceived, kept);
    EXPECT_EQ(progress.reports.back().totalBytes, data.size());
}

TEST_F(CurlHttpClientTest, StopsAtTheAnnouncedSizeAndKeepsOnlyWhatFitsIt) {
    const std::string data = patterned(300'000);
    struct Case {
        const char* name;
        bool declareLength;
        std::string partial;  // already on disk
    };
    // Three ways to pass a limit of 100,000. A declared length of 300,000 can be refused early.
    // Without a length only counting the received bytes helps. In the resumed case the 50,000
    // bytes on disk count as well: with the 250,000 still to come they make 300,000.
    const Case cases[] = {
        {"declared length above the size", true, ""},
        {"body without a length", false, ""},
        {"resumed part and the rest together above the size", true, data.substr(0, 50'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsTestServer server(*certificates, [&](const Request& r) {
            Response response = serveBytes(r, data);
            response.declareLength = c.declareLength;
            return response;
        });
        if (!c.partial.empty()) test::writeFile(dir / "setup.msi", c.partial);
        const DownloadResult over = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, 100'000);
        EXPECT_FALSE(over.ok);
        EXPECT_EQ(over.error, "download exceeded the maximum allowed size");
        // Compares with the first 100,000 bytes only, so a file that kept even one byte above the
        // announced size fails.
        expectNothingOrAPrefix(dir / "setup.msi", data.substr(0, 100'000));

        // Runs on whatever the refused download left behind. With the right size the same file
        // must be completed, which shows that the part kept was usable.
        const DownloadResult exact = client().download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, data.size());
        EXPECT_TRUE(exact.ok) << exact.error;
        EXPECT_EQ(test::readFile(dir / "setup.msi"), data);
        // Without this the next case would begin with a complete file and not with the state it
        // describes.
        std::filesystem::remove(dir / "setup.msi");
    }
}

TEST_F(CurlHttpClientTest, EndsADownloadPastItsDeadlineAndKeepsWhatArrived) {
    const std::string data = patterned(100'000);
    // Shared between the test and the server's handler, and declared before the server so that
    // they outlive it.
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    HttpsTestServer server(*certificates, [&](const Request& r) {
        Response response = serveBytes(r, data);
        // The server sends 20,000 of the 100,000 bytes and then waits, so the download cannot
        // finish within the client's 300 milliseconds.
        response.stallAfter = 20'000;
        // Holds the rest back until the client has given up (or half a minute has passed).
        response.stall = [&] {
            std::unique_lock lock(mutex);
            // The predicate is checked before waiting and after each wake-up. A release that comes
            // before the wait begins is therefore not lost, and a spurious wake-up does not end
            // the stall.
            released.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
        };
        return response;
    });
    CurlHttpClient shortLived(caFile(), std::chrono::milliseconds(300));
    const DownloadResult result = shortLived.download(server.url("/setup.msi"), dir / "setup.msi", {}, {}, data.size());
    {
        // Changed under the mutex so that the handler cannot miss it between checking `done` and
        // going to sleep. Otherwise it could stay blocked for the full 30 seconds.
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
    EXPECT_FALSE(result.ok);
    // A transfer that is cut off reports 0, so a caller cannot take it for a complete HTTP answer.
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.error.empty());
    expectNothingOrAPrefix(dir / "setup.msi", data);
}

TEST_F(CurlHttpClientTest, AProgressCallbackThatThrowsEndsTheTransferWithAnError) {
    const std::string data = patterned(200'000);
    HttpsTestServer server(*certificates, [&](const Request& r) { return serveBytes(r, data); });
    DownloadResult result;
    // The callback is reached from within a libcurl transfer, and an exception must not travel
    // through C code. The client has to catch it, end the transfer and return an ordinary failed
    // result.
    EXPECT_NO_THROW(result = client().download(
                        server.url("/setup.msi"), dir / "setup.msi",
                        [](DownloadProgress) { throw std::runtime_error("progress report failed"); }, {}, data.size()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "transfer callback failed");
    expectNothingOrAPrefix(dir / "setup.msi", data);
}

TEST_F(CurlHttpClientTest, FailsWhenTheDestinationCannotBeOpened) {
    HttpsTestServer server(*certificates, [](const Request&) { return Response{200, {}, "x"}; });
    // The folder "missing" does not exist and the client does not create it. The file is opened
    // before the server is contacted, so the request list stays empty.
    const DownloadResult result = client().download(server.url("/setup.msi"), dir / "missing" / "setup.msi", {}, {}, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot open destination file");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace casabel::update
