#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"

namespace pelmor::casabel::test {

// The tests' one handle on the main window's insides: its widgets by name, the state no pixel
// shows, and the few operations a test starts without a click. Everything else a test does to the
// window goes through events, screenshots and files.
class MainWindowProbe {
public:
    explicit MainWindowProbe(MainWindow& window) : window_(window) {}

    // The header, the status strip and the menu.
    vistral::ui::PushButton* presetsButton() const { return window_.presetsButton_; }
    vistral::ui::PushButton* themeButton() const { return window_.themeButton_; }
    vistral::ui::PushButton* runButton() const { return window_.runButton_; }
    vistral::ui::Label* statusLabel() const { return window_.statusLabel_; }
    vistral::ui::ProgressIndicator* progress() const { return window_.progress_; }
    vistral::ui::MenuItem* runMenuItem() const { return window_.runMenuItem_; }
    PresetsPopup* presetsPopup() const { return window_.presetsPopup_.get(); }

    // The content and its sections.
    ScrollPane* contentScroll() const { return window_.contentScroll_; }
    vistral::ui::Widget* contentColumn() const { return window_.contentColumn_; }
    vistral::ui::Widget* sourcesPanel() const { return window_.sourcesPanel_; }
    vistral::ui::PushButton* clearSourcesButton() const { return window_.clearSourcesButton_; }
    vistral::ui::PushButton* clearPipelineButton() const { return window_.clearPipelineButton_; }
    const std::vector<SourceCard*>& sourceCards() const { return window_.sourceCards_; }
    PipelineSection* pipelineSection() const { return window_.pipelineSection_; }
    vistral::ui::TextField* outputFolderField() const { return window_.outputFolderField_; }
    vistral::ui::TextField* patternField() const { return window_.patternField_; }

    // The thumbnail strip.
    HorizontalScrollPane* thumbnailScroll() const { return window_.thumbnailScroll_; }
    const std::vector<ThumbnailWidget*>& thumbnailTiles() const { return window_.thumbnailTiles_; }
    ThumbnailMoreWidget* moreTile() const { return window_.moreTile_; }
    const std::vector<std::filesystem::path>& thumbnailPaths() const { return window_.thumbnailPaths_; }
    std::int32_t thumbnailSize() const { return window_.thumbnailSize_; }
    const std::set<std::filesystem::path>& pendingThumbnails() const { return window_.pendingThumbnails_; }
    std::size_t cachedThumbnails() const { return window_.thumbnailCache_.size(); }

    // The sources list, as the panel's buttons and the menu change it.
    Sources& sources() const { return window_.sources_; }

    // Presets and output settings as the window holds them.
    const Presets& presets() const { return window_.presets_; }
    const std::optional<boost::uuids::uuid>& activePresetId() const { return window_.activePresetId_; }
    pelmor::image::ConflictPolicy conflictPolicy() const { return window_.conflictPolicy_; }
    // For runs whose test is not about the on-conflict control.
    void setConflictPolicy(pelmor::image::ConflictPolicy policy) const { window_.conflictPolicy_ = policy; }
    std::size_t restyleCallbackCount() const { return window_.restyleCallbacks_.size(); }

    // The run.
    bool running() const { return window_.runStartedAt_.has_value(); }
    // A run was asked for and its actions are still being made.
    bool preparingRun() const { return window_.preparingRun_; }
    pelmor::image::Job* job() const { return window_.job_.get(); }
    std::size_t filesDone() const { return window_.doneCount_ ? window_.doneCount_->load() : 0; }
    bool canRun() const { return window_.canRun(); }

    // What the menu, the popup and the window's own signals do.
    void refreshIdleState() const { window_.refreshIdleState(); }
    void updateContentHeight() const { window_.updateContentHeight(); }
    // Makes the preset the active one and applies it, as the popup's row does.
    void choosePreset(const boost::uuids::uuid& id) const {
        window_.activePresetId_ = id;
        window_.applyPreset(id);
    }
    void applyPreset(const boost::uuids::uuid& id) const { window_.applyPreset(id); }

private:
    MainWindow& window_;
};

inline MainWindowProbe probe(MainWindow& window) { return MainWindowProbe(window); }

}  // namespace pelmor::casabel::test
