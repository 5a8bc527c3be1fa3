/*
 * Runs an external file chooser as a child process and returns what it printed, while the calling
 * thread goes on handling its window messages. A reader thread collects the output and exit
 * status, then posts a private message that ends the loop. Both threads share one Finished, which
 * the caller reads only after joining the reader.
 */
#include "winport/detail/chooser.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "winport/detail/inputMethod.hpp"
#include "winport/detail/messageQueue.hpp"
#include "winport/detail/spawnSetup.hpp"
#include "winport/messages.hpp"


namespace winport::detail {

// A variable that is set but empty counts as unset.
std::string chooserProgram() {
    const char* chosen = std::getenv("WINPORT_FILE_CHOOSER");
    return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string("zenity");
}

namespace {

// What the reader thread hands back once the chooser has ended.
struct Finished {
    std::string output;
    int status = 0;
};

}  // namespace

ChooserRun runChooser(const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};

    SpawnSetup setup;
    posix_spawnattr_setflags(&setup.attributes, setup.cleanSignals());
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
    // The toolkit's warnings of a desktop chooser are no concern of ours.
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    // Has to follow the dup2, which still needs the pipe's write end; descriptors 0 to 2 are
    // already in place.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::string program = chooserProgram();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change until the spawn is
    // done.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<char*> environment = childEnvironment();
    pid_t pid = 0;
    const int error =
        posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environment.data());
    // While this process kept a write end open, the reader would never see the end of the output.
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        return {};
    }

    // The reader takes the output to its end, reaps the chooser and wakes this thread with a
    // thread message that only this loop recognises.
    auto finished = std::make_shared<Finished>();
    // The address serves as a unique mark, since the shared Finished stays alive throughout the
    // loop.
    const auto cookie = reinterpret_cast<WPARAM>(finished.get());
    // Fetched here because on the reader thread current() would not mean this thread's queue.
    std::shared_ptr<MessageQueue> queue = MessageQueue::current();
    std::thread reader([finished, queue, cookie, fd = fds[0], pid] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                finished->output.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        close(fd);
        while (waitpid(pid, &finished->status, 0) < 0 && errno == EINTR) {
        }
        // Posted last, when output and status are both complete.
        queue->post(MSG{nullptr, WM_NULL, cookie, 0, GetTickCount(), {0, 0}});
    });

    std::optional<int> quitCode;
    for (;;) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == WM_NULL && msg.wParam == cookie) break;
        if (msg.message == WM_QUIT) {
            quitCode = static_cast<int>(msg.wParam);
            // Ending the chooser closes its end of the pipe, which lets the reader finish and the
            // join below return.
            kill(pid, SIGTERM);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    reader.join();
    if (quitCode) {
        // The loop removed WM_QUIT from the queue, so it is posted again for the caller's own
        // message loop.
        PostQuitMessage(*quitCode);
        return {ChooserRun::Outcome::Cancelled, {}};
    }

    const int status = finished->status;
    // Exit code 0 is an answer and 1 a cancel; anything else, such as 127 or death by a signal,
    // counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {ChooserRun::Outcome::Answered, std::move(finished->output)};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return {ChooserRun::Outcome::Cancelled, {}};
    return {ChooserRun::Outcome::Failed, {}};
}

}  // namespace winport::detail
