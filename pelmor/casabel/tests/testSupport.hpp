#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include <boost/asio/post.hpp>

#include "trellin/async/threadPool.hpp"
#include "trellin/async/uiExecutionContext.hpp"
#include "trellin/common/logging.hpp"
#include "testing/processLog.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::casabel::test {

using testsupport::TempDir;

namespace fs = std::filesystem;

// Writes a file of the given size (creating its folder); large sizes stay sparse.
inline void makeFile(const fs::path& path, std::uintmax_t size = 1) {
    fs::create_directories(path.parent_path());
    { std::ofstream out(path, std::ios::binary); out << 'x'; }
    fs::resize_file(path, size);
}

// The test thread plays the UI thread: the real UI execution context posts into this queue,
// and the test runs the queued tasks.
class UiLoop {
public:
    UiLoop()
        : context_([this](std::function<void()> task) {
              {
                  std::lock_guard lock(mutex_);
                  tasks_.push_back(std::move(task));
              }
              ready_.notify_one();
          }) {}

    boost::asio::any_io_executor executor() { return trellin::UiExecutionContext::Executor(&context_); }

    // Waits for the next task and runs it.
    void runOne() {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !tasks_.empty(); });
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }

    // Runs tasks until done() holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done()) {
            runOne();
        }
    }

    // Runs every task queued so far (and those they queue) without waiting; returns how many ran.
    std::size_t drain() {
        for (std::size_t ran = 0;; ++ran) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) {
                    return ran;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    trellin::UiExecutionContext context_;
};

// Waits until every worker of the pool has finished what was posted to it and the UI thread
// has run everything that came back, repeatedly, until nothing new arrives.
inline void settle(trellin::ThreadPool& pool, UiLoop& ui) {
    do {
        std::vector<std::promise<void>> markers(pool.size());
        for (std::size_t i = 0; i < pool.size(); ++i) {
            boost::asio::post(pool.executor(i), [&marker = markers[i]] { marker.set_value(); });
        }
        for (auto& marker : markers) {
            marker.get_future().wait();
        }
    } while (ui.drain() > 0);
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
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(255);
        }
        ::_exit(body() & 0xff);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

}  // namespace pelmor::casabel::test
