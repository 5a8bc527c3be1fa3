#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The updater's command line:
//   --wait-pid <pid> [--relaunch <app>] -- <program> [arguments...]
struct UpdaterOptions {
    std::int64_t waitPid = 0;
    std::optional<std::filesystem::path> relaunch;
    std::string program;
    std::vector<std::string> arguments;
    bool valid = false;
};

struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// The arguments after the program's own name. Options are matched exactly; an option's value is
// taken as it stands, a later option replaces an earlier one, anything unknown is skipped.
UpdaterOptions parseUpdaterArguments(const std::vector<std::string>& arguments);

Command relaunchCommand(const std::filesystem::path& relaunch);

// The name in the usage text: the file-name part of the program's own path, else "relauncher".
std::string programName(const std::optional<std::string>& ownPath);
