/*
 * Runs a small HTTPS server inside the test process, with certificates made by OpenSSL for the
 * run. The constructor loads the server certificate into a TLS context, listens on loopback and
 * starts one thread. That thread accepts a connection, reads the head of one request, records it
 * under the mutex, calls the test's handler and writes its answer. The handler runs on the
 * server's thread, so whatever it uses must outlive the server. The destructor joins the thread
 * before it releases the socket and the context that the thread works with.
 */
#include "httpsTestServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace casabel::update::test {
namespace {

// The free function is a template argument, so the deleter holds no state and the owning pointers
// need no function pointer of their own.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// An exception also works in a constructor and in functions that return a value, where a gtest
// ASSERT does not compile.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

// The value uses OpenSSL's configuration syntax, in which a leading "critical," marks the
// extension critical. For the self-signed authority, cert and issuer are the same object.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    // No configuration database is attached, so a value must be complete in itself and cannot
    // refer to a section.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    // -1 appends at the end. X509_add_ext stores a copy, so the extension made here still has to
    // be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate name itself as issuer. The result is still unsigned:
// extensions must be added first, because the signature covers them.
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, long serial) {
    CertPtr cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until a day ahead, in seconds, so that a start time of right now
    // cannot fail on a small clock difference.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The issuer name must equal the authority's subject name, since a client links the two
    // certificates by it.
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return cert;
}

std::string pemOf(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    // The data pointer leads into memory the BIO owns, so the text is copied out before the BIO is
    // freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Writes in pieces of at most 16384 bytes, the largest TLS record: 40,000 bytes go out as 16384,
// 16384 and 7232. Returns false once a write fails, as when the client has hung up; empty data
// succeeds without a write.
bool sendAll(SSL* ssl, std::string_view data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const int n = SSL_write(ssl, data.data() + sent, static_cast<int>(std::min<std::size_t>(data.size() - sent, 16384)));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

TestCertificates TestCertificates::make(const std::string& subjectAltName) {
    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    check(caKey && serverKey, "keys");
    CertPtr ca = makeCertificate(caKey.get(), "Update Test CA", nullptr, 1);
    // The authority must be marked as a CA with the right to sign certificates, or a client would
    // not accept it as the issuer of the server certificate.
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "sign CA");
    CertPtr server = makeCertificate(serverKey.get(), "update test server", ca.get(), 2);
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients match the address they connect to against this extension, so it has to name the host
    // used in the server's URLs.
    addExtension(server.get(), ca.get(), NID_subject_alt_name, subjectAltName);
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "sign server");
    // The authority's private key is not returned and is freed here, so no further certificate can
    // be signed by this authority.
    return TestCertificates{pemOf(ca.get()), pemOf(server.get()), pemOf(serverKey.get())};
}

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates, Handler handler) : handler_(std::move(handler)) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up mid-answer must not end the test
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    check(ctx != nullptr, "context");
    // Kept as void* so that the header needs no OpenSSL includes; it is cast back where it is
    // used.
    context_ = ctx;
    // The BIO reads the PEM text in place without copying it, so the string must stay alive until
    // the certificate has been parsed.
    BioPtr certBio(BIO_new_mem_buf(certificates.serverCertPem.data(), static_cast<int>(certificates.serverCertPem.size())));
    CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    BioPtr keyBio(BIO_new_mem_buf(certificates.serverKeyPem.data(), static_cast<int>(certificates.serverKeyPem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    // The null tests come first, so a failed parse stops before the context is touched. The
    // context takes its own references, so the local owners may release theirs.
    check(cert && key && SSL_CTX_use_certificate(ctx, cert.get()) == 1 && SSL_CTX_use_PrivateKey(ctx, key.get()) == 1,
          "server certificate");

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    check(listener_ >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so tests running side by side do not collide.
    // getsockname reads the choice back below.
    address.sin_port = 0;
    check(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    check(::listen(listener_, 16) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the context and the listener. A client that connects
    // earlier waits in the listen queue.
    thread_ = std::thread([this] { serve(); });
}

// Joining can take one 50 ms poll, or as long as the connection being handled, including a stall
// callback that has not returned.
HttpsTestServer::~HttpsTestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string HttpsTestServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy made under the lock, as the server's thread may add a request at the same time.
std::vector<Request> HttpsTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpsTestServer::serve() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{listener_, POLLIN, 0};
        // The short timeout brings the loop back to its stop flag about twenty times a second; a
        // plain accept would block until a client came.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        // Ten seconds per read or write, so a silent client cannot hold the one thread for good.
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        handleConnection(fd);
        ::close(fd);
    }
}

void HttpsTestServer::handleConnection(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[4096];
        // Reads until the blank line that ends the head. The limit is tested before each read, so
        // the head may pass 65536 by less than one buffer.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        // A connection that breaks off before the blank line is neither recorded nor answered.
        if (head.find("\r\n\r\n") != std::string::npos) {
            Request request;
            const auto firstSpace = head.find(' ');
            const auto secondSpace = head.find(' ', firstSpace + 1);
            // The text between the first two spaces: in "GET /a?b=1 HTTP/1.1" these are at 3 and
            // 10, which gives the six characters of "/a?b=1". The method is not looked at.
            request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
            std::size_t lineStart = head.find("\r\n") + 2;
            while (true) {
                const auto lineEnd = head.find("\r\n", lineStart);
                // An empty line, where the end equals the start, closes the headers.
                if (lineEnd == std::string::npos || lineEnd == lineStart) break;
                const std::string line = head.substr(lineStart, lineEnd - lineStart);
                if (const auto colon = line.find(':'); colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    // Header names are case-insensitive, so lower case lets a test look up "range"
                    // however the client wrote it.
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    // A repeated header replaces the earlier value.
                    request.headers[name] = value;
                }
                lineStart = lineEnd + 2;
            }
            {
                // Recorded before the handler runs, so a test can see a request whose answer is
                // still being held up. The lock ends with this block and is not held during the
                // handler.
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            const Response response = handler_(request);
            std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
            if (response.declareLength) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            out += "Connection: close\r\n";
            for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
            out += "\r\n";
            bool sent = sendAll(ssl, out);
            std::string_view body = response.body;
            // With a body of 10 bytes and stallAfter 4, four bytes are sent, the callback runs,
            // and the other six follow. A stallAfter beyond the body is cut to its length.
            if (sent && response.stall) {
                const auto first = body.substr(0, std::min(response.stallAfter, body.size()));
                sent = sendAll(ssl, first);
                response.stall();
                body.remove_prefix(first.size());
            }
            // The TLS closing alert is sent only after the complete body, so a client can tell a
            // full answer from a broken one even without a declared length.
            if (sent && sendAll(ssl, body)) SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
    // OpenSSL keeps its errors per thread. Those left by a failed connection would otherwise be
    // there when the next one asks for its error.
    ERR_clear_error();
}

Response serveBytes(const Request& request, const std::string& data, bool honourRange) {
    const auto range = request.headers.find("range");
    if (!honourRange || range == request.headers.end()) return Response{200, {}, data};
    const std::string& value = range->second;  // "bytes=N-"
    // For "bytes=70000-" the text after '=' is "70000-", and std::stoull stops at the dash. An end
    // position after the dash would be ignored.
    const std::size_t from = std::stoull(value.substr(value.find('=') + 1));
    // An offset equal to the size is already past the end: asking for byte 200,000 of 200,000
    // gives 416, with the size in Content-Range.
    if (from >= data.size()) {
        return Response{416, {{"Content-Range", "bytes */" + std::to_string(data.size())}}, "<html>range not satisfiable</html>"};
    }
    // The last position is inclusive: offset 70,000 of 200,000 bytes answers "bytes
    // 70000-199999/200000".
    return Response{206,
                    {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(data.size() - 1) + "/" +
                                           std::to_string(data.size())}},
                    data.substr(from)};
}

}  // namespace casabel::update::test
