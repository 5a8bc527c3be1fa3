#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

#include "trellin/app/applicationPaths.hpp"
#include "trellin/common/logging.hpp"

namespace trellin {

// Root of the application object chain: name, arguments and standard folders, and the logging
// set-up of a run.
class Application {
public:
    Application(int argc, char** argv, std::string name, ApplicationPaths paths);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Sets up logging from loggingOptions(); subclasses call it first from their own run.
    virtual std::expected<int, std::error_code> run();
    // Standard output at level "debug".
    virtual LoggingOptions loggingOptions() const;

    const std::string& name() const { return name_; }
    const ApplicationPaths& paths() const { return paths_; }
    // One per element of argv, argv[0] first.
    const std::vector<std::string>& arguments() const { return arguments_; }

protected:
    std::string name_;
    ApplicationPaths paths_;
    std::vector<std::string> arguments_;
};

}  // namespace trellin
