// pelmorUpdater: waits for a process to end, runs an installer, and starts the program again when
// the installer succeeded. It prints nothing but its usage text and answers with its exit code.
#include "casabel/process/process.hpp"
#include "pelmorUpdater/updaterOptions.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "winport/windows.hpp"
#endif

namespace {

// argv[0] is the program's own name, when the system gave one.
int runUpdater(const std::vector<std::string>& argv) {
    const std::vector<std::string> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    const UpdaterOptions options = parseUpdaterArguments(arguments);
    if (!options.valid) {
        const std::string usage = programName(argv.empty() ? std::nullopt : std::optional(argv.front())) +
                                  ": usage: --wait-pid <pid> [--relaunch <app>] -- <program> [args...]\n";
        std::fputs(usage.c_str(), stderr);
        return 2;
    }

    casabel::waitForProcessExit(options.waitPid);
    const int result = casabel::runAndWait(options.program, options.arguments);
    if (options.relaunch && result == 0) {
        const Command relaunch = relaunchCommand(*options.relaunch);
        // The install has succeeded whether or not the program comes back up.
        (void)casabel::startDetached(relaunch.program, relaunch.arguments);
    }
    return result;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int units = static_cast<int>(wcslen(argv[i]));
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], units, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(length), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], units, text.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    return runUpdater(arguments);
}
#else
// The process stand-in has already split the Windows command line into these UTF-8 arguments.
int main(int argc, char** argv) { return runUpdater(std::vector<std::string>(argv, argv + argc)); }
#endif
