#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace casabel::update::test {

struct Request {
    std::string path;                            // with its query
    std::map<std::string, std::string> headers;  // names in lower case
};

struct Response {
    Response(int statusIn = 200, std::vector<std::pair<std::string, std::string>> headersIn = {}, std::string bodyIn = {})
        : status(statusIn), headers(std::move(headersIn)), body(std::move(bodyIn)) {}

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Without a declared length the body ends where the connection closes.
    bool declareLength = true;
    // When set, runs after the first `stallAfter` bytes of the body are sent, before the rest.
    std::function<void()> stall;
    std::size_t stallAfter = 0;
};

// A test certificate authority and one server certificate it signed, made with OpenSSL.
struct TestCertificates {
    std::string caPem;
    std::string serverCertPem;
    std::string serverKeyPem;

    // `subjectAltName` in OpenSSL's form, e.g. "IP:127.0.0.1" or "DNS:localhost".
    static TestCertificates make(const std::string& subjectAltName);
};

// A TLS server on 127.0.0.1 with an ephemeral port, one connection at a time, "Connection: close"
// on every answer. It stops when destroyed, and by itself after two minutes at the latest.
class HttpsTestServer {
public:
    using Handler = std::function<Response(const Request&)>;

    HttpsTestServer(const TestCertificates& certificates, Handler handler);
    ~HttpsTestServer();

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const;

private:
    void serve();
    void handleConnection(int fd);

    Handler handler_;
    void* context_ = nullptr;  // SSL_CTX
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// The whole of `data`, or the part a "Range: bytes=N-" asks for (206, or 416 past the end).
Response serveBytes(const Request& request, const std::string& data, bool honourRange = true);

}  // namespace casabel::update::test
