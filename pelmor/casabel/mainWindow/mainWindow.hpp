#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/sources.hpp"
#include "pelmor/casabel/mainWindow/windowExecutors.hpp"
#include "pelmor/image/conflictPolicy.hpp"
#include "trellin/async/lifetime.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/timer.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::image {
class Action;
class Job;
struct JobSummary;
}  // namespace pelmor::image

namespace vistral::gfx {
class Typeface;
}

namespace vistral::ui {
class FontRegistry;
class Label;
class MenuItem;
class MessageBox;
class ProgressIndicator;
class PushButton;
class TextField;
}  // namespace vistral::ui

namespace pelmor::casabel {

class HorizontalScrollPane;
class JobFailureLog;
struct Preview;
class PipelineSection;
class PresetsPopup;
class RunRecord;
class ScrollPane;
class SettingsStore;
class SourceCard;
class ThumbnailMoreWidget;
class ThumbnailWidget;

namespace test {
class MainWindowProbe;
}

// The application's font families from the assets folder: "Inter" (also the UI family when it
// loads) and "JetBrainsMono", each with its weights 300 to 800.
void registerFonts();
// One registration per weight 300..800 of a variable typeface; nothing for a null typeface.
void registerWeightVariants(vistral::ui::FontRegistry& registry, const std::string& family,
                            const std::shared_ptr<vistral::gfx::Typeface>& typeface);

// The check of a file-name pattern, shared by the output section and the run control.
bool isValidFilenamePattern(const std::string& pattern);

// The program's only top-level window: the sources list, the saved presets, the pipeline, the
// output settings and the current batch job. Built whole by the constructor; UI thread only.
// Its operations are spread over one source file per area (mainWindow*.cpp).
class MainWindow : public vistral::ui::Window {
public:
    // Builds the whole window; does not show it. Needs the running toolkit application.
    MainWindow(SettingsStore* settings, WindowExecutors executors);
    ~MainWindow() override;

    // The folder "assets" beside the running executable, found once per process; empty when the
    // executable's own path cannot be found.
    static std::filesystem::path assetsDir();

    void keyPressDefault(vistral::ui::KeyPressEvent& event) override;

    // From now on each run keeps its record in the application folder; once the window shows, the
    // record a run left when the program ended during it is told (mainWindowRun.cpp).
    void keepRunRecords(const std::filesystem::path& applicationFolder);

private:
    // The tests' named handles on the widgets and state below.
    friend class test::MainWindowProbe;
    // A run's file callback shows its progress through the window, on the UI thread.
    friend void postRunProgress(MainWindow* window, trellin::Lifetime::Observer alive, boost::asio::any_io_executor executor,
                                std::size_t done, std::size_t total);

    // Frame (mainWindow.cpp).
    void buildUi();
    std::unique_ptr<vistral::ui::Widget> buildHeader();
    std::unique_ptr<vistral::ui::Widget> buildContent();
    std::unique_ptr<vistral::ui::Widget> buildSectionHeader(std::string title, std::string hint,
                                                            std::function<void()> clearAction,
                                                            vistral::ui::PushButton** clearButton);
    std::unique_ptr<vistral::ui::Label> makeMiniHeader(std::string text);
    std::unique_ptr<vistral::ui::Widget> buildStatusBar();
    std::unique_ptr<vistral::ui::Widget> buildPipelineSection();
    void updateContentHeight();
    void restyle();
    void savePresets();
    // Runs one write to the settings store and never throws. When the store fails (a read-only
    // file, a full disk) the change stays in effect for this run; the first failure is shown in a
    // toast with the store's message, every one is logged. False when it failed.
    bool storeSetting(const std::function<void()>& write) noexcept;

    // Menus, shortcuts and theme (mainWindowMenus.cpp).
    void setupMenuBar();
    void toggleTheme();
    void updateThemeButton();
    void applyPreset(const boost::uuids::uuid& id);
    void updatePresetsButton();

    // Presets popup and About dialog (mainWindowPresets.cpp).
    void toggleManagePresetsPopup();
    void showAbout();

    // Sources panel (mainWindowSources.cpp).
    std::unique_ptr<vistral::ui::Widget> buildSourcesPanel();
    std::unique_ptr<vistral::ui::Widget> buildSourceDropZone();
    void chooseSourceFolder();
    void chooseSourceFiles();
    void rebuildSourceCards();
    void updateSourceCard(std::size_t index);
    // A listed folder that vanished or cannot be read says so on its card.
    void checkSourceFolder(std::size_t index);
    // The sources list's per-entry notification, by kind.
    void onSourceEntryUpdated(std::size_t index, SourceUpdateKind kind);
    std::size_t sourceCardIndex(SourceCard* card);
    void updateSourcesPanelHeight();
    // The cards' own restyling, run by restyle after the callbacks.
    void restyleSourceCards();

    // Thumbnail strip (mainWindowThumbnails.cpp).
    void refreshThumbnails();
    void showThumbnails(std::vector<std::filesystem::path> paths);
    void loadThumbnailImage(const std::filesystem::path& path);
    void onThumbnailDecoded(const std::filesystem::path& path, Preview preview);
    void applyThumbnailImage(const std::filesystem::path& path, vistral::ui::Image image);
    void updateMoreTile(std::uint64_t total);
    void updateThumbnailStripWidth();
    void setThumbnailSize(std::int32_t size);

    // Output settings (mainWindowOutput.cpp).
    std::unique_ptr<vistral::ui::Widget> buildOutputSection();
    std::unique_ptr<vistral::ui::Widget> buildOutputOptionsRow();
    std::unique_ptr<vistral::ui::Widget> buildFolderRow(vistral::ui::TextField*& field, const std::string& title);
    void chooseFolderInto(vistral::ui::TextField* field, const std::string& title);
    std::unique_ptr<vistral::ui::Widget> buildFilenamePatternColumn();
    std::unique_ptr<vistral::ui::Widget> buildOnConflictColumn();
    void onFilenamePatternChanged();
    void saveFilenamePattern();
    void toggleFilenameToken(const std::string& token, bool on);

    // Run control (mainWindowRun.cpp).
    void toggleRun();
    bool canRun() const;
    void startRun();
    // The status text of the first precondition of a run that fails, if any.
    std::optional<std::string> startRefusal() const;
    // The rest of a start, once the actions have been made.
    void startPreparedRun(std::expected<std::vector<std::unique_ptr<pelmor::image::Action>>, std::string> actions);
    void confirmStopRun();
    void onRunFinished(const pelmor::image::JobSummary& summary);
    void updateRunButton();
    void refreshIdleState();
    void setStatus(std::string text);

    SettingsStore* settings_ = nullptr;
    WindowExecutors executors_;
    ScrollPane* contentScroll_ = nullptr;
    vistral::ui::Widget* contentColumn_ = nullptr;
    vistral::ui::Widget* sourcesPanel_ = nullptr;
    vistral::ui::Widget* sourceCardsList_ = nullptr;
    vistral::ui::PushButton* clearSourcesButton_ = nullptr;
    Sources sources_;
    std::vector<SourceCard*> sourceCards_;
    HorizontalScrollPane* thumbnailScroll_ = nullptr;
    vistral::ui::Widget* thumbnailRow_ = nullptr;
    std::vector<ThumbnailWidget*> thumbnailTiles_;
    std::vector<std::filesystem::path> thumbnailPaths_;
    std::unordered_map<std::filesystem::path, vistral::ui::Image> thumbnailCache_;
    ThumbnailMoreWidget* moreTile_ = nullptr;
    std::int32_t thumbnailSize_ = 72;
    PipelineSection* pipelineSection_ = nullptr;
    vistral::ui::PushButton* clearPipelineButton_ = nullptr;
    Presets presets_;
    std::optional<boost::uuids::uuid> activePresetId_;
    vistral::ui::PushButton* presetsButton_ = nullptr;
    std::unique_ptr<PresetsPopup> presetsPopup_;
    trellin::Lifetime alive_;
    std::set<std::filesystem::path> pendingThumbnails_;
    std::unique_ptr<pelmor::image::Job> job_;
    // Renewed by every run: a run's late reports never reach the next one.
    trellin::Lifetime runAlive_;
    std::optional<std::chrono::steady_clock::time_point> runStartedAt_;
    // From the stop question until the run resumes or ends: the status keeps saying so.
    bool runPaused_ = false;
    // The stop question while it is open: the end of the run it asks about closes it, and the
    // failures box of that run waits until it has gone.
    vistral::ui::MessageBox* stopQuestion_ = nullptr;
    bool failuresAfterQuestion_ = false;
    std::shared_ptr<std::atomic<std::size_t>> doneCount_;
    std::size_t totalFiles_ = 0;
    std::shared_ptr<JobFailureLog> failureLog_;
    // Empty: runs keep no record.
    std::filesystem::path runRecordFile_;
    std::shared_ptr<RunRecord> runRecord_;
    vistral::ui::TextField* outputFolderField_ = nullptr;
    vistral::ui::TextField* patternField_ = nullptr;
    vistral::ui::Timer patternSaveTimer_;
    bool patternDirty_ = false;
    vistral::ui::PushButton* runButton_ = nullptr;
    vistral::ui::PushButton* themeButton_ = nullptr;
    vistral::ui::Label* statusLabel_ = nullptr;
    vistral::ui::ProgressIndicator* progress_ = nullptr;
    vistral::ui::MenuItem* runMenuItem_ = nullptr;
    pelmor::image::ConflictPolicy conflictPolicy_ = pelmor::image::ConflictPolicy::Rename;
    std::vector<std::function<void()>> restyleCallbacks_;
    // The run's actions are being made on a worker.
    bool preparingRun_ = false;
    bool settingsFailureShown_ = false;
    bool closing_ = false;
};

}  // namespace pelmor::casabel
