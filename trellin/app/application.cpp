/*
 * Keeps copies of the name, paths and command line, and run() turns the result of the virtual
 * loggingOptions() into a logging set-up, so a subclass changes its logging by overriding that.
 */
#include "trellin/app/application.hpp"

#include <utility>

namespace trellin {

Application::Application(int argc, char** argv, std::string name, ApplicationPaths paths)
    : name_(std::move(name)), paths_(std::move(paths)) {
    // A negative argc would become a huge size.
    arguments_.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

Application::~Application() = default;

std::expected<int, std::error_code> Application::run() {
    const LoggingOptions options = loggingOptions();
    const LogLevel level = setupLogging(options.type, options.level, options.file);
    TRELLIN_LOG_INFO << "Log level: " << level;
    return 0;
}

LoggingOptions Application::loggingOptions() const {
    return LoggingOptions{"stdout", "debug", std::nullopt};
}

}  // namespace trellin
