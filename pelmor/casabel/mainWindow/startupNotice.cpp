/*
 * Writes a warning to standard error, flushed at once, and posts a copy for the log if an
 * application instance exists.
 */
#include "pelmor/casabel/mainWindow/startupNotice.hpp"

#include <iostream>

#include "trellin/common/logging.hpp"
#include "vistral/ui/application.hpp"

namespace pelmor::casabel {

void startupWarning(const std::string& text) {
    std::cerr << "Warning: " << text << "\n" << std::flush;
    if (auto* application = vistral::ui::Application::instance())
        application->post([text] { TRELLIN_LOG_WARNING << text; });
}

}  // namespace pelmor::casabel
