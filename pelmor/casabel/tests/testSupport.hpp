#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "testing/childProcess.hpp"
#include "testing/processLog.hpp"
#include "testing/tempDir.hpp"
#include "testing/uiQueue.hpp"
#include "trellin/async/threadPool.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::casabel::test {

namespace fs = std::filesystem;

// Writes a file of the given size (creating its folder); large sizes stay sparse.
inline void makeFile(const fs::path& path, std::uintmax_t size = 1) {
    fs::create_directories(path.parent_path());
    { std::ofstream out(path, std::ios::binary); out << 'x'; }
    fs::resize_file(path, size);
}

// Waits until every worker of the pool has finished what was posted to it and the UI thread
// has run everything that came back, repeatedly, until nothing new arrives.
inline void settle(trellin::ThreadPool& pool, testsupport::UiQueue& ui) {
    do {
        std::vector<std::promise<void>> markers(pool.size());
        for (std::size_t i = 0; i < pool.size(); ++i) {
            boost::asio::post(pool.executor(i), [&marker = markers[i]] { marker.set_value(); });
        }
        for (auto& marker : markers) {
            marker.get_future().wait();
        }
    } while (ui.runPending() > 0);
}

// The process's log goes to one file; tests read the lines written since they started.
class LogCapture : public testsupport::LogCapture {
public:
    LogCapture() : testsupport::LogCapture("pelmor-casabel-tests") {}
};

// True when the log line's level column names the level (in either letter case).
inline bool hasLevel(std::string line, const std::string& level) {
    for (char& c : line) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return line.find("[" + level + "]") != std::string::npos;
}

// Runs body where folder permissions are enforced: directly for an ordinary user, in a child
// process that has given up root otherwise. Returns body's result (0..255).
inline int runUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    return testsupport::runInChild([&] { return testsupport::giveUpRoot() ? body() : 255; },
                                   "the unprivileged child");
}

}  // namespace pelmor::casabel::test
