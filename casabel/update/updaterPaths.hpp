#pragma once

#include <filesystem>
#include <string>

namespace casabel::update {

// The updater program lies beside the running executable; the executable is what it relaunches.
struct UpdaterPaths {
    std::filesystem::path updater;
    std::filesystem::path executable;
};

inline UpdaterPaths updaterPathsFor(const std::filesystem::path& executable, const std::string& updaterName) {
#ifdef _WIN32
    const std::string suffix = ".exe";
#else
    const std::string suffix;
#endif
    return UpdaterPaths{executable.parent_path() / (updaterName + suffix), executable};
}

}  // namespace casabel::update
