/*
 * Runs a desktop program from its command line to its exit code: options are parsed, the main
 * window is created, crash reporting and self-update are set up around it, and then the message
 * loop runs. Derived programs shape this through virtual hooks whose defaults switch the optional
 * parts off. Slow update work goes to the thread pool, while its UI side comes back through the
 * execution context that wraps post(). A timer drives the update checks while the loop runs, and a
 * pending update is installed once the loop has ended.
 */
#include "casabel/application.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "casabel/update/curlHttpClient.hpp"
#include "casabel/updatePrompt.hpp"
#include "casabel/update/ed25519Verifier.hpp"
#include "casabel/update/updateController.hpp"
#include "casabel/update/updaterPaths.hpp"
#include "trellin/common/logging.hpp"
#include "vistral/ui/controls/messageBox.hpp"

namespace casabel {
namespace po = boost::program_options;

// The standard lets hardware_concurrency() return 0 when the count is unknown, so 0, 1 and 2 all
// give 2 workers, while 8 gives 8.
std::size_t workerCountFor(unsigned hardwareThreads) { return hardwareThreads > 2 ? hardwareThreads : 2; }

// The reporter is kept as a plain pointer and may be null, which turns the crash report steps off;
// when given, it must outlive this object.
Application::Application(int argc, char** argv, std::optional<std::string> name, crash::CrashReporter* reporter)
    : vistral::ui::Application(argc, argv, std::move(name)),
      uiExecutionContext([this](std::function<void()> task) { post(std::move(task)); }),
      threadPool(workerCountFor(std::thread::hardware_concurrency())),
      crashReporter(reporter) {}

// The timer's slot captures this, so it is cut off before the members it uses are destroyed.
Application::~Application() { updateTimerConnection.disconnect(); }

// An exception from start-up or from the loop ends here as the value -1, not as the error side of
// the result.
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

// The options come first, so --help and a bad command line return before any window, crash report
// step or update timer exists.
std::expected<int, std::error_code> Application::runSequence() {
    po::options_description options(displayName() + "\n\nOptions");
    options.add_options()("help,h", "Show this help message and exit");
    addOptions(options);

    po::variables_map values;
    try {
        const auto& arguments = this->arguments();
        // The first argument is the program's own name and is skipped; an empty list is tested for
        // because begin() + 1 would then point past the end.
        const std::vector<std::string> words(arguments.empty() ? arguments.end() : arguments.begin() + 1,
                                             arguments.end());
        po::store(po::command_line_parser(words).options(options).run(), values);
        if (values.count("help") != 0) {
            std::cout << options << "\n" << std::flush;
            return 0;
        }
        // Runs only after the help check, so a required option added by a derived class cannot
        // make --help fail.
        po::notify(values);
    } catch (const po::error& e) {
        TRELLIN_LOG_ERROR << e.what();
        std::cerr << "Error: " << e.what() << "\n\n" << options << "\n" << std::flush;
        return -1;
    }
    setApplicationName(name());

    // The window comes before both setups because the consent question and the update prompt take
    // it as their parent.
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

std::unique_ptr<update::IUpdatePrompt> Application::createUpdatePrompt(vistral::ui::Window* parent) {
    return std::make_unique<UpdatePrompt>(parent, productName());
}

std::shared_ptr<update::IHttpClient> Application::createHttpClient() {
    return std::make_shared<update::CurlHttpClient>();
}

namespace {

constexpr std::chrono::milliseconds kFirstUpdateTick{5'000};
constexpr std::chrono::milliseconds kUpdateTickInterval{1'800'000};

// The sum is capped to fit the int the settings store: 3 pending and 2 completed give 5, and a
// total above the int maximum gives that maximum.
int storedTotal(crash::ReportCounts counts) {
    const std::uint64_t total = counts.pending + counts.completed;
    return static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max()));
}

}  // namespace

void Application::askCrashReportConsent() {
    crash::ICrashReportSettings* settings = crashReportSettings();
    if (crashReporter == nullptr || settings == nullptr) return;
    // This shell has no settings screen: say what a No leads to instead of pointing to one.
    const bool allowed = askConsentQuestion(
        productName() +
        " closed unexpectedly the last time it ran, and a crash report was saved on this computer.\n\n"
        "Send crash reports to help fix problems like this? If you answer No, you will be asked again "
        "the next time a crash report is saved.");
    // The settings carry the answer to the next start, where setupCrashReporting reads it back;
    // the reporter applies it to this run.
    settings->setUploadsEnabled(allowed);
    crashReporter->setUploadsEnabled(allowed);
}

bool Application::askConsentQuestion(const std::string& message) {
    using vistral::ui::MessageBox;
    // Anything but Yes counts as a refusal.
    return MessageBox::question(mainWindow, "Send crash reports?", message, MessageBox::Buttons::YesNo) ==
           MessageBox::Answer::Yes;
}

// Applies the stored choice first, then decides whether to ask. With no earlier count on record
// and 3 reports present against a last count of 0, it stores 3 and asks nothing. Later the
// question comes up only while uploads are off and new reports have appeared.
void Application::setupCrashReporting() {
    crash::ICrashReportSettings* settings = crashReportSettings();
    if (crashReporter == nullptr || settings == nullptr) return;
    const bool uploads = settings->uploadsEnabled();
    crashReporter->setUploadsEnabled(uploads);

    const crash::ReportCounts counts = crashReporter->reportCounts();
    const int last = settings->lastReportCount();
    const bool hasLast = settings->hasLastReportCount();
    const int total = storedTotal(counts);
    // Reports already there at the first look are never asked about.
    if (!hasLast && total > last) {
        settings->setLastReportCount(total);
        return;
    }
    if (!uploads && crash::hasNewReports(counts, last)) {
        // Stored before asking, so the same reports are never asked about twice.
        settings->setLastReportCount(total);
        // Posted instead of called, since the message loop starts only after this setup returns.
        post([this] { askCrashReportConsent(); });
    }
}

// Each missing requirement logs its reason and leaves the program running without new update
// checks. The options, settings and key are tested before the old controller is dropped, so a
// failure there leaves an existing one in place.
void Application::setupUpdates() {
    auto options = updateOptions();
    if (!options) {
        TRELLIN_LOG_INFO << "Self-update disabled (no update options configured)";
        return;
    }
    if (!options->settings) {
        // The controller keeps its state in the settings from its first tick on.
        TRELLIN_LOG_WARNING << "Self-update disabled: the update options carry no settings";
        return;
    }
    std::shared_ptr<update::ISignatureVerifier> verifier = update::Ed25519Verifier::fromBase64(options->publicKey);
    if (!verifier) {
        TRELLIN_LOG_WARNING << "Self-update disabled: the configured update public key is invalid";
        return;
    }
    const update::UpdaterPaths updaterPaths = update::updaterPathsFor(paths().executablePath, options->updaterName);

    // The old controller points at the old prompt: it goes first.
    updateController.reset();
    updatePrompt = createUpdatePrompt(mainWindow);
    if (!updatePrompt) {
        // The controller talks to the user through the prompt alone.
        TRELLIN_LOG_WARNING << "Self-update disabled: the application gives no update prompt";
        return;
    }

    update::UpdateControllerConfig config;
    config.currentVersion = options->currentVersion;
    config.appcastUrl = options->appcastUrl;
    config.channel = options->channel;
    config.downloadDir = paths().userDataPath / name() / "updates";
    config.relaunchPath = updaterPaths.executable;
    config.quit = [this] { quit(); };

    boost::asio::any_io_executor workExecutor = threadPool.poolExecutor();
    boost::asio::any_io_executor uiExecutor = trellin::UiExecutionContext::Executor(&uiExecutionContext);

    std::shared_ptr<update::IUpdateInstaller> installer = update::makePlatformInstaller(updaterPaths.updater);
    std::shared_ptr<update::IHttpClient> httpClient = createHttpClient();

    // The controller gets only a raw pointer to the prompt, which this object owns and must keep
    // alive for as long as the controller. The settings are moved out of the options here, so they
    // can't be read from there afterwards.
    updateController = std::make_unique<update::UpdateController>(
        std::move(config), std::move(httpClient), std::move(verifier), std::move(installer),
        std::move(options->settings), updatePrompt.get(), std::move(workExecutor), std::move(uiExecutor));

    // Dropping the earlier connection keeps a repeated setup from running onUpdateTimer twice per
    // tick.
    updateTimerConnection.disconnect();
    updateTimerConnection = updateTimer.onExpired().connect([this] { onUpdateTimer(); });
    updateTimer.setExpirationInterval(kFirstUpdateTick);
}

// The first tick comes 5 seconds after setup, later ones every 30 minutes. The controller decides
// whether a check is due, and it may be absent if a repeated setup stopped at a missing prompt.
void Application::onUpdateTimer() {
    if (updateController) updateController->checkIfDue();
    // A running timer keeps its interval: stop it to re-arm with the long one.
    updateTimer.stop();
    updateTimer.setExpirationInterval(kUpdateTickInterval);
}

}  // namespace casabel
