// Start-up of the program: from the moment a process is started to the first frame the main
// window presents, over several fresh processes, as "startup-ms pelmor N" (the median). Beside
// it the floor, "startup-ms floor N": the program beside this one started with --help, which
// maps the same libraries and runs the same entry up to the help text, then ends; timed from
// its start to its end, in the same runs.
//
// Each run starts this program again as a child ("--child"), which starts exactly as pelmor
// does (built-in actions, standard paths, crash reporting, the application object and its run).
// Showing the main window paints and presents its first frame before the window is mapped; once
// that has returned the child prints the monotonic clock and quits. Run it on a display
// (xvfb-run) or headless.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "casabel/crash/crashReporting.hpp"
#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "testing/childProcess.hpp"
#include "trellin/app/applicationPaths.hpp"
#include "vistral/ui/window.hpp"

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class FirstFrameApp : public pelmor::casabel::App {
public:
    using App::App;

    vistral::ui::Window* createMainWindow() override {
        vistral::ui::Window* shown = App::createMainWindow();
        std::printf("%lld\n", monotonicNanoseconds());
        std::fflush(stdout);
        post([this] { quit(); });
        return shown;
    }
};

int child(int argc, char** argv) {
    pelmor::image::registerBuiltinActions();
    const auto paths = trellin::applicationPaths();
    const auto folder = paths.userDataPath / "pelmor";
    auto reporter = casabel::crash::startCrashReporting("pelmor", paths, folder / "crashes", folder);
    auto app = std::make_unique<FirstFrameApp>(argc, argv, reporter.get());
    const auto result = app->run();
    return result ? *result : 1;
}

// Starts `program` with one argument, its standard output going to `output`, and waits for it;
// the monotonic time it was started at, or -1 when it did not start or did not end with 0.
long long runToEnd(const std::string& program, const char* argument, const std::filesystem::path& output) {
    const long long started = monotonicNanoseconds();
    const pid_t pid = testsupport::spawn({.argv = {program, argument},
                                          .descriptors = {testsupport::writeTo(STDOUT_FILENO, output)}});
    if (pid < 0) return -1;
    return testsupport::exitCodeOf(pid) == 0 ? started : -1;
}

// Milliseconds from starting a child to its first frame; negative on failure.
double oneStart(const std::string& self, const std::filesystem::path& output) {
    const long long started = runToEnd(self, "--child", output);
    if (started < 0) return -1;
    FILE* in = std::fopen(output.c_str(), "r");
    long long frame = 0;
    const bool read = in != nullptr && std::fscanf(in, "%lld", &frame) == 1;
    if (in) std::fclose(in);
    return read ? static_cast<double>(frame - started) / 1e6 : -1;
}

// Milliseconds from starting `pelmor --help` to its end; negative on failure.
double oneFloor(const std::string& program, const std::filesystem::path& output) {
    const long long started = runToEnd(program, "--help", output);
    if (started < 0) return -1;
    return static_cast<double>(monotonicNanoseconds() - started) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return child(1, argv);
    int runs = 9;
    if (argc > 2 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));

    // A fresh application-data folder: what a first start finds, then what later starts find.
    char pattern[] = "/tmp/pelmor-startup-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path home = pattern;
    setenv("APPDATA", home.c_str(), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    const std::string program = (std::filesystem::path(self).parent_path() / "pelmor").string();

    std::vector<double> times;
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) {
        const double floor = oneFloor(program, home / "help.txt");
        const double ms = oneStart(self, home / "frame.txt");
        if (ms < 0 || floor < 0) {
            std::cerr << "startup run " << i << " failed\n";
            std::filesystem::remove_all(home);
            return 1;
        }
        std::cerr << "run " << i << ": " << ms << " ms, floor " << floor << " ms\n";
        times.push_back(ms);
        floors.push_back(floor);
    }
    std::filesystem::remove_all(home);
    const double pelmor = median(times);
    const double floor = median(floors);
    std::cout << "startup-ms floor " << static_cast<long long>(floor + 0.5) << "\n";
    std::cout << "startup-ms pelmor " << static_cast<long long>(pelmor + 0.5) << "\n";
    std::cout << "ratio startup floor " << pelmor / floor << "\n";
    return 0;
}
