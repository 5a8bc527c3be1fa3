#pragma once

#include <memory>
#include <optional>
#include <string>

#include "testing/commandLine.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/theme.hpp"

namespace testsupport {

// The toolkit's application over the real platform half, as tests and demos start it: with the
// name given, or else the name of the program its command line starts with. A test that changes
// the theme gives the application one of its own, leaving the shared one of its colour mode alone.
class ToolkitApplication : private CommandLine, public vistral::ui::Application {
public:
    explicit ToolkitApplication(std::optional<std::string> name, CommandLine commandLine = {},
                                std::shared_ptr<vistral::ui::Theme> theme = nullptr)
        : CommandLine(std::move(commandLine)), Application(count(), data(), std::move(name)) {
        if (theme) setTheme(std::move(theme));
    }
};

}  // namespace testsupport
