#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <boost/program_options/options_description.hpp>

#include "casabel/crash/crashReportSettings.hpp"
#include "casabel/crash/crashReporter.hpp"
#include "casabel/update/updateOptions.hpp"
#include "casabel/update/updatePrompt.hpp"
#include "trellin/async/threadPool.hpp"
#include "trellin/async/uiExecutionContext.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/connection.hpp"
#include "vistral/ui/timer.hpp"

namespace casabel::update {
class IHttpClient;
class UpdateController;
}

namespace vistral::ui {
class Window;
}

namespace casabel {

// Two workers at least, else one per hardware thread.
std::size_t workerCountFor(unsigned hardwareThreads);

// The base of a windowed application: owns the worker pool and the UI execution context, reads
// the command line, has the concrete application create its main window, and runs the message
// loop. A concrete application customises it only through the virtual operations below.
class Application : public vistral::ui::Application {
public:
    ~Application() override;

    // Called once, on the UI thread. -1 when one of its steps threw.
    std::expected<int, std::error_code> run() override;
    // A file named after the application in its folder under the application-data folder, at
    // level "info".
    trellin::LoggingOptions loggingOptions() const override;

    virtual std::string displayName() const;
    virtual std::string productName() const;
    virtual void addOptions(boost::program_options::options_description& options);
    // Creates the main window, shows it and returns it; the application keeps ownership.
    virtual vistral::ui::Window* createMainWindow() = 0;
    virtual std::optional<update::UpdateOptions> updateOptions();
    // Not owned; null: no crash-report consent handling.
    virtual crash::ICrashReportSettings* crashReportSettings();
    virtual std::unique_ptr<update::IUpdatePrompt> createUpdatePrompt(vistral::ui::Window* parent);
    virtual void askCrashReportConsent();

    // The program's UI execution context and worker pool, reached through the toolkit's
    // application instance. The pool is declared last so that its workers are joined first: a
    // task that finishes during the shutdown may still hand its result to the UI executor.
    trellin::UiExecutionContext uiExecutionContext;
    trellin::ThreadPool threadPool;

protected:
    Application(int argc, char** argv, std::optional<std::string> name, crash::CrashReporter* crashReporter);

    // The self-update's HTTPS client; an application that trusts a certificate authority of its
    // own supplies a client that does.
    virtual std::shared_ptr<update::IHttpClient> createHttpClient();

private:
    std::expected<int, std::error_code> runSequence();
    void setupCrashReporting();
    void setupUpdates();
    void onUpdateTimer();
    // The modal Yes/No consent question; true for Yes, false for No and for a closed box.
    virtual bool askConsentQuestion(const std::string& message);

    crash::CrashReporter* crashReporter;
    vistral::ui::Window* mainWindow = nullptr;
    std::unique_ptr<update::IUpdatePrompt> updatePrompt;
    std::unique_ptr<update::UpdateController> updateController;
    vistral::ui::Timer updateTimer;
    vistral::ui::Connection updateTimerConnection;
};

}  // namespace casabel
