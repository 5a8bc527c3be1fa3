#pragma once

// Someone else who may write the output folders, in a process of its own (nobody, when the tests
// run as root): it renames a link to a file of its choice over each temporary of the folders as
// soon as the temporary's mode changes, which a save does just before it flushes the file.

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"

namespace pelmor::image::test {

class ModeSwapper {
public:
    // Returns once every folder is watched; started() says whether it got that far.
    ModeSwapper(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& target) {
        std::vector<std::string> paths;
        for (const auto& folder : folders) paths.push_back(folder.string());
        std::vector<const char*> names;
        for (const auto& path : paths) names.push_back(path.c_str());
        const std::string link = target.string();
        if (::pipe2(stop_, O_CLOEXEC) != 0 || ::pipe2(report_, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Nothing here allocates or locks: the parent's other threads are gone in this copy.
            ::_exit(swap(names.data(), static_cast<int>(names.size()), link.c_str()));
        }
        ::close(stop_[0]);
        ::close(report_[1]);
        char ready = 0;
        started_ = pid_ > 0 && ::read(report_[0], &ready, 1) == 1 && ready == 'r';
    }
    ~ModeSwapper() { stop(); }
    ModeSwapper(const ModeSwapper&) = delete;
    ModeSwapper& operator=(const ModeSwapper&) = delete;

    bool started() const { return started_; }

    // Ends it; the number of temporaries it swapped.
    int stop() {
        if (pid_ <= 0) return swaps_;
        ::close(stop_[1]);
        int swaps = 0;
        if (::read(report_[0], &swaps, sizeof swaps) == static_cast<ssize_t>(sizeof swaps)) swaps_ = swaps;
        ::close(report_[0]);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return swaps_;
    }

private:
    int swap(const char* const* folders, int count, const char* target) {
        ::close(stop_[1]);
        ::close(report_[0]);
        if (!testsupport::giveUpRoot()) return 2;
        const int watch = ::inotify_init1(IN_CLOEXEC);
        int opened[16];
        int watched[16];
        if (watch < 0 || count > 16) return 3;
        for (int i = 0; i < count; ++i) {
            opened[i] = ::open(folders[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            watched[i] = ::inotify_add_watch(watch, folders[i], IN_ATTRIB);
            if (opened[i] < 0 || watched[i] < 0) return 4;
        }
        if (::write(report_[1], "r", 1) != 1) return 5;
        int swaps = 0;
        alignas(inotify_event) char events[4096];
        for (;;) {
            pollfd wait[2] = {{watch, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(wait, 2, -1) < 0 || (wait[1].revents & (POLLIN | POLLHUP)) != 0) break;
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::strncmp(event->name, ".pelmor-", 8) != 0) continue;
                int folder = -1;
                for (int i = 0; i < count; ++i) {
                    if (watched[i] == event->wd) folder = opened[i];
                }
                char staged[32];
                std::snprintf(staged, sizeof staged, ".swap-%d", swaps);
                // The system call itself: the preloaded shim's wrapper takes a lock.
                if (::symlinkat(target, folder, staged) == 0 &&
                    ::syscall(SYS_renameat2, folder, staged, folder, event->name, 0) == 0) {
                    ++swaps;
                }
            }
        }
        return ::write(report_[1], &swaps, sizeof swaps) == static_cast<ssize_t>(sizeof swaps) ? 0 : 6;
    }

    pid_t pid_ = -1;
    int stop_[2] = {-1, -1};
    int report_[2] = {-1, -1};
    bool started_ = false;
    int swaps_ = 0;
};

}  // namespace pelmor::image::test
