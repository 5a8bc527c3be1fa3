#include "pelmorUpdater/updaterOptions.hpp"

#include <charconv>
#include <limits>

namespace {

// An optional "-" and decimal digits, up to the first other character; 0 when no number can be
// read or it does not fit. The system's process ids have 32 bits: a larger value, cut to them,
// would name another process, so it is refused too.
std::int64_t readProcessId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    (void)end;
    if (error != std::errc() || value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return 0;
    return value;
}

}  // namespace

UpdaterOptions parseUpdaterArguments(const std::vector<std::string>& arguments) {
    UpdaterOptions options;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == "--") {
            ++i;
            break;
        }
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--wait-pid" && hasValue) {
            options.waitPid = readProcessId(arguments[++i]);
        } else if (argument == "--relaunch" && hasValue) {
            options.relaunch = std::filesystem::path(arguments[++i]);
        }
    }
    if (i < arguments.size()) {
        options.program = arguments[i];
        options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
    }
    options.valid = options.waitPid > 0 && !options.program.empty();
    return options;
}

Command relaunchCommand(const std::filesystem::path& relaunch) {
    const auto text = relaunch.u8string();
    return {std::string(text.begin(), text.end()), {}};
}

std::string programName(const std::optional<std::string>& ownPath) {
    if (!ownPath) return "relauncher";
    std::string name = *ownPath;
    if (const auto separator = name.find_last_of("\\/"); separator != std::string::npos)
        name.erase(0, separator + 1);
    else if (name.size() >= 2 && name[1] == ':' &&
             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.erase(0, 2);
    return name.empty() ? "relauncher" : name;
}
