// A program for the crash tests: starts crash reporting as the application does, then crashes.
//   crashingChild <application folder> segv|abort|exit
// "segv" first writes the address it will fault at into <application folder>/fault-address.
#include "casabel/crash/crashReporting.hpp"
#include "trellin/app/applicationPaths.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/mman.h>

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    const std::filesystem::path folder = argv[1];
    const auto executable = trellin::executablePath();
    if (!executable) return 101;
    auto reporter = casabel::crash::startCrashReporting("crashtest", *executable, folder / "crashes", folder);
    if (!reporter) return 102;

    if (std::strcmp(argv[2], "segv") == 0) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return 103;
        std::ofstream(folder / "fault-address") << page;
        *static_cast<volatile int*>(page) = 1;
    } else if (std::strcmp(argv[2], "abort") == 0) {
        std::abort();
    }
    return 0;
}
