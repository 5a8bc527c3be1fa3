#pragma once

#include <string>

#include "casabel/application.hpp"
#include "testing/commandLine.hpp"

namespace testsupport {

// The application shell with no main window, for tests, demos and benchmarks that build their
// windows and drive the message loop themselves.
class ShellApplication : private CommandLine, public ::casabel::Application {
public:
    explicit ShellApplication(const std::string& name, CommandLine commandLine = std::vector<std::string>{"test"},
                              ::casabel::crash::CrashReporter* reporter = nullptr)
        : CommandLine(std::move(commandLine)), Application(count(), data(), name, reporter) {}

    vistral::ui::Window* createMainWindow() override { return nullptr; }
};

}  // namespace testsupport
