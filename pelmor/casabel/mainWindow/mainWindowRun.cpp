// Run control of the main window: the checks before a run, the job, its progress in the status
// strip, pausing and stopping, and the summary at the end.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"
#include "pelmor/casabel/mainWindow/lostRunNotice.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/runClock.hpp"
#include "pelmor/casabel/mainWindow/runInputs.hpp"
#include "pelmor/casabel/mainWindow/runProgress.hpp"
#include "pelmor/casabel/mainWindow/runRecord.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

namespace {

using vistral::ui::MessageBox;

std::size_t enabledSteps(const PipelineSection* section) {
    if (!section) return 0;
    return static_cast<std::size_t>(
        std::count_if(section->steps().begin(), section->steps().end(), [](const PipelineStep& s) { return s.enabled; }));
}

std::string runningText(std::size_t done, std::size_t total) {
    return fmt::format("running — {} of {} files", done, total);
}

}  // namespace

void postRunProgress(MainWindow* window, trellin::Lifetime::Observer alive, boost::asio::any_io_executor executor,
                     std::size_t done, std::size_t total) {
    if (!isProgressStep(done, total)) return;
    boost::asio::post(executor, alive.guard([window, done, total] {
        window->progress_->setValue(total == 0 ? 100.0 : static_cast<double>(done) * 100.0 / static_cast<double>(total));
        // Files already in progress report while the run is paused; the bar follows them, the status stays.
        if (!window->runPaused_) window->setStatus(runningText(done, total));
    }));
}

void MainWindow::keepRunRecords(const std::filesystem::path& applicationFolder) {
    runRecordFile_ = RunRecord::fileIn(applicationFolder);
    // A record here now is one a run left when the program ended during it. It is taken before a
    // run can write its own, and told once the message loop runs, which the log needs.
    boost::asio::post(executors_.ui, alive_.guard([this, lost = takeLostRun(runRecordFile_)] {
        tellLostRun(this, runRecordFile_, lost);
    }));
}

void MainWindow::toggleRun() {
    if (runStartedAt_) {
        confirmStopRun();
    } else {
        startRun();
    }
}

bool MainWindow::canRun() const {
    // The same preconditions a press checks, and every enabled step's fields valid besides.
    return outputFolderField_ && pipelineSection_ && patternField_ && !startRefusal() &&
           pipelineSection_->allEnabledStepsValid();
}

std::optional<std::string> MainWindow::startRefusal() const {
    if (sources_.entries().empty()) return "run blocked — add a source first";
    if (outputFolderField_->text().empty()) return "run blocked — choose an output folder first";
    if (enabledSteps(pipelineSection_) == 0) return "run blocked — no enabled steps";
    if (!isValidFilenamePattern(patternField_->text())) return "run blocked — invalid filename pattern";
    if (sources_.isScanning()) return "run blocked — still scanning sources";
    return std::nullopt;
}

void MainWindow::startRun() {
    // A press while the actions are being made starts nothing more.
    if (preparingRun_) return;
    if (auto refusal = startRefusal()) return setStatus(std::move(*refusal));

    // Making the actions reads the files that steps name (a watermark's text or picture), which
    // may be slow or large: that happens on a worker, and the run starts when it answers.
    preparingRun_ = true;
    boost::asio::post(executors_.work, [plan = pipelineSection_->actionPlan(), ui = executors_.ui,
                                        alive = trellin::Lifetime::Observer(alive_), this] {
        // libvips may still be starting on a worker; the actions and the job use it from here on.
        pelmor::image::ensureVipsStarted();
        auto actions = PipelineSection::buildActions(plan);
        boost::asio::post(ui, alive.guard([this, actions = std::move(actions)]() mutable {
            preparingRun_ = false;
            startPreparedRun(std::move(actions));
        }));
    });
}

void MainWindow::startPreparedRun(
    std::expected<std::vector<std::unique_ptr<pelmor::image::Action>>, std::string> actions) {
    // What changed while the actions were made is checked again.
    if (auto refusal = startRefusal()) return setStatus(std::move(*refusal));
    const std::filesystem::path outputFolder = trellin::pathFromUtf8(outputFolderField_->text());
    // Built before the question, which needs the output names; a failure is told after it.
    std::vector<std::filesystem::path> inputs = distinctInputs(sources_.collectFiles());
    if (outputMatchesInput(sources_, outputFolder) ||
        inputWouldBeWrittenOver(inputs, outputFolder, patternField_->text(),
                                actions ? outputFormatOf(*actions) : std::nullopt)) {
        const auto answer = MessageBox::warning(
            this, "Output matches input",
            "The output folder is (or is inside) one of the SOURCE folders - original files may be overwritten or "
            "re-processed on the next run. Continue?",
            MessageBox::Buttons::YesNo);
        if (answer != MessageBox::Answer::Yes) return setStatus("run cancelled — output matches input");
    }

    if (!actions) return setStatus(fmt::format("run blocked — {}", actions.error()));

    const std::size_t total = inputs.size();
    runRecord_.reset();
    if (!runRecordFile_.empty()) {
        if (auto record = RunRecord::begin(runRecordFile_, outputFolder, inputs)) {
            runRecord_ = std::move(*record);
        } else {
            TRELLIN_LOG_WARNING << "run: the record " << trellin::pathToUtf8(runRecordFile_)
                                << " cannot be written (" << record.error().message()
                                << "); should the program end during this run, its next start cannot tell what was lost";
        }
    }

    if (job_) job_->cancel();
    job_ = std::make_unique<pelmor::image::Job>(std::move(inputs), std::move(*actions), outputFolder,
                                                patternField_->text(), conflictPolicy_,
                                                executors_.work);

    runAlive_.renew();
    doneCount_ = std::make_shared<std::atomic<std::size_t>>(0);
    totalFiles_ = total;
    failureLog_ = std::make_shared<JobFailureLog>();

    runStartedAt_ = runClockNow();
    updateRunButton();
    progress_->setValue(0);
    setStatus(runningText(0, total));

    const trellin::Lifetime::Observer alive = runAlive_;
    const boost::asio::any_io_executor executor = executors_.ui;
    job_->start(
        [this, alive, executor, done = doneCount_, log = failureLog_, record = runRecord_,
         total](pelmor::image::JobFileResult result) {
            if (record) record->finished(result.input);
            log->record(result);
            postRunProgress(this, alive, executor, ++*done, total);
        },
        [this, alive, executor, record = runRecord_](pelmor::image::JobSummary summary) {
            // Every result has come: from here on nothing of the run can be lost.
            if (record) record->end();
            boost::asio::post(executor, alive.guard([this, summary] { onRunFinished(summary); }));
        });
}

void MainWindow::confirmStopRun() {
    if (!job_ || !runStartedAt_) return;
    job_->pause();
    runPaused_ = true;
    setStatus("paused — stop this run?");
    MessageBox question(this, "Stop processing?",
                        "Processing is paused. Files already in progress will finish; any remaining files will be "
                        "skipped. Stop the current run?",
                        MessageBox::Buttons::YesNo);
    stopQuestion_ = &question;
    const auto answer = static_cast<MessageBox::Answer>(question.exec());
    stopQuestion_ = nullptr;
    // The run ended while the box was open, which closed it.
    if (!runStartedAt_) {
        if (std::exchange(failuresAfterQuestion_, false) && failureLog_) showFailureBox(this, *failureLog_);
        return;
    }
    if (answer == MessageBox::Answer::Yes) {
        job_->cancel();
    } else {
        job_->resume();
        runPaused_ = false;
        setStatus(runningText(doneCount_->load(), totalFiles_));
    }
}

void MainWindow::onRunFinished(const pelmor::image::JobSummary& summary) {
    const auto startedAt = *runStartedAt_;
    runStartedAt_.reset();
    runPaused_ = false;
    updateRunButton();
    runButton_->setEnabled(canRun());
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(runClockNow() - startedAt);
    std::string text;
    // A stopped run names the files it never reached, and its bar stays at the share it processed.
    if (job_ && job_->state() == pelmor::image::JobState::Cancelled) {
        const std::uint64_t processed = summary.succeeded + summary.failed + summary.skipped;
        const std::uint64_t notProcessed = totalFiles_ > processed ? totalFiles_ - processed : 0;
        progress_->setValue(totalFiles_ == 0 ? 100.0
                                             : static_cast<double>(processed) * 100.0 / static_cast<double>(totalFiles_));
        text = fmt::format("stopped — {} succeeded, {} failed, {} skipped, {} not processed in {}", summary.succeeded,
                           summary.failed, summary.skipped, notProcessed, formatElapsed(elapsed));
    } else {
        progress_->setValue(100);
        text = fmt::format("done — {} succeeded, {} failed, {} skipped in {}", summary.succeeded, summary.failed,
                           summary.skipped, formatElapsed(elapsed));
    }
    // The log keeps every run's outcome beside the failures it lists.
    TRELLIN_LOG_INFO << "run: " << text;
    setStatus(std::move(text));
    const bool failures = failureLog_ && failureLog_->failedCount != 0;
    if (stopQuestion_) {
        // Nothing is left to stop: the question goes, and the failures box opens once it has.
        failuresAfterQuestion_ = failures;
        stopQuestion_->done(static_cast<int>(MessageBox::Answer::Cancel));
    } else if (failures) {
        showFailureBox(this, *failureLog_);
    }
}

void MainWindow::updateRunButton() {
    const bool running = runStartedAt_.has_value();
    if (runButton_) {
        runButton_->setIcon(loadSvgIcon(assetsDir() / (running ? "stop.svg" : "play.svg"), 16, 16,
                                        currentPalette().accentText));
        runButton_->setText(running ? "Stop" : "Run");
        runButton_->setTooltip(running ? "Stop the current run" : "Run the pipeline on the input folder");
        runButton_->update();
    }
    if (runMenuItem_) runMenuItem_->setText(running ? "Stop" : "Run");
}

void MainWindow::refreshIdleState() {
    if (clearSourcesButton_) clearSourcesButton_->setEnabled(!sources_.entries().empty());
    if (clearPipelineButton_ && pipelineSection_) clearPipelineButton_->setEnabled(!pipelineSection_->steps().empty());
    if (runStartedAt_) return;
    if (runButton_) runButton_->setEnabled(canRun());
    if (sources_.entries().empty()) {
        setStatus("idle — add a source");
    } else if (sources_.isScanning()) {
        setStatus("scanning sources…");
    } else {
        const std::size_t steps = pipelineSection_ ? pipelineSection_->steps().size() : 0;
        const std::size_t enabled = enabledSteps(pipelineSection_);
        setStatus(fmt::format("ready — {} of {} steps enabled", enabled, steps));
    }
}

void MainWindow::setStatus(std::string text) {
    if (!statusLabel_ || statusLabel_->text() == text) return;
    const float width = vistral::ui::styleTextLayout(text, monoFont(12)).width;
    statusLabel_->setText(std::move(text));
    statusLabel_->setPreferredSize({static_cast<std::int32_t>(width + 1.5f), statusLabel_->sizeHint().height});
    if (vistral::ui::Widget* strip = statusLabel_->parent()) strip->relayout();
    statusLabel_->update();
}

}  // namespace pelmor::casabel
