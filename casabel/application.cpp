#include "casabel/application.hpp"

#include <exception>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "casabel/update/updateController.hpp"
#include "trellin/common/logging.hpp"

namespace casabel {
namespace po = boost::program_options;

std::size_t workerCountFor(unsigned hardwareThreads) { return hardwareThreads > 2 ? hardwareThreads : 2; }

Application::Application(int argc, char** argv, std::optional<std::string> name, crash::CrashReporter* crashReporter)
    : vistral::ui::Application(argc, argv, std::move(name)),
      uiExecutionContext([this](std::function<void()> task) { post(std::move(task)); }),
      threadPool(workerCountFor(std::thread::hardware_concurrency())),
      crashReporter(crashReporter) {}

Application::~Application() { updateTimerConnection.disconnect(); }

std::expected<int, std::error_code> Application::run() {
    try {
        return runSequence();
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << e.what();
        // The log does not exist before the loop nor after it: say it where a person sees it.
        std::cerr << "Error: " << e.what() << "\n";
        return -1;
    }
}

std::expected<int, std::error_code> Application::runSequence() {
    po::options_description options(displayName() + "\n\nOptions");
    options.add_options()("help,h", "Show this help message and exit");
    addOptions(options);

    po::variables_map values;
    try {
        const auto& arguments = this->arguments();
        const std::vector<std::string> words(arguments.empty() ? arguments.end() : arguments.begin() + 1,
                                             arguments.end());
        po::store(po::command_line_parser(words).options(options).run(), values);
        if (values.count("help") != 0) {
            std::cout << options << "\n" << std::flush;
            return 0;
        }
        po::notify(values);
    } catch (const po::error& e) {
        TRELLIN_LOG_ERROR << e.what();
        std::cerr << "Error: " << e.what() << "\n\n" << options << "\n" << std::flush;
        return -1;
    }
    setApplicationName(name());

    mainWindow = createMainWindow();
    setupCrashReporting();
    setupUpdates();

    auto result = vistral::ui::Application::run();
    if (updateController) updateController->installPendingOnExit();
    return result;
}

trellin::LoggingOptions Application::loggingOptions() const {
    return trellin::LoggingOptions{"file", "info", paths().userDataPath / name() / (name() + ".log")};
}

std::string Application::displayName() const { return name(); }

std::string Application::productName() const { return name(); }

void Application::addOptions(po::options_description&) {}

std::optional<update::UpdateOptions> Application::updateOptions() { return std::nullopt; }

crash::ICrashReportSettings* Application::crashReportSettings() { return nullptr; }

// The message-box prompt arrives with the toolkit's message boxes; until then an application that
// wants self-update supplies its own prompt.
std::unique_ptr<update::IUpdatePrompt> Application::createUpdatePrompt(vistral::ui::Window*) { return nullptr; }

void Application::askCrashReportConsent() {
    if (crashReporter == nullptr || crashReportSettings() == nullptr) return;
    // The consent question needs the toolkit's message boxes and comes with them.
}

void Application::setupCrashReporting() {
    crash::ICrashReportSettings* settings = crashReportSettings();
    if (crashReporter == nullptr || settings == nullptr) return;
    // Applying stored consent comes with the consent question.
}

void Application::setupUpdates() {
    auto options = updateOptions();
    if (!options) {
        TRELLIN_LOG_INFO << "Self-update disabled (no update options configured)";
        return;
    }
    // Wiring the controller to supplied options comes with the update prompt.
}

}  // namespace casabel
