#pragma once

// The crashing side: starts the handler program with the database and what every report carries,
// keeps a connection to it, and installs the fatal-signal handlers that hand it a crash. One
// client is active in a process at a time.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace casabel::crash {

class CrashClient {
public:
    CrashClient() = default;
    CrashClient(const CrashClient&) = delete;
    CrashClient& operator=(const CrashClient&) = delete;
    // Puts the previous signal handlers back and lets the handler program end.
    ~CrashClient();

    // With `asynchronousStart` off, returns once the handler has opened the database and is
    // ready; false when it could not be started. `restartable` has no effect here: a handler
    // that ends early is not started again, and later crashes go unreported.
    bool startHandler(const std::filesystem::path& handler, const std::filesystem::path& database,
                      const std::filesystem::path& metrics, const std::string& url,
                      const std::map<std::string, std::string>& annotations,
                      const std::vector<std::string>& arguments, bool restartable, bool asynchronousStart,
                      const std::vector<std::filesystem::path>& attachments);

private:
    void stopHandler();

    int connection_ = -1;
    void* handler_ = nullptr;  // the handler's process handle
    bool handlersInstalled_ = false;
};

}  // namespace casabel::crash
