// The main window's presets popup and About dialog.
#include <memory>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/mainWindow/aboutDialog.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "vistral/ui/controls/pushButton.hpp"

namespace pelmor::casabel {

void MainWindow::toggleManagePresetsPopup() {
    if (presetsPopup_ && presetsPopup_->isAttached()) {
        presetsPopup_->close();
        presetsPopup_.reset();
        return;
    }
    // A popup that closed by itself is still owned here; it is destroyed before its successor is
    // built, not after.
    presetsPopup_.reset();
    // The popup works directly on presets_ and activePresetId_. Both are declared before
    // presetsPopup_ in the class, so they outlive it on destruction. The callback reads the
    // pipeline's steps when it is called, not when the popup opens.
    presetsPopup_ = std::make_unique<PresetsPopup>(presetsButton_, &presets_, &activePresetId_,
                                                   [this] { return toPresetSteps(pipelineSection_->steps()); });
    presetsPopup_->applied.connect([this](const boost::uuids::uuid& id) { applyPreset(id); });
    presetsPopup_->changed.connect([this] {
        savePresets();
        updatePresetsButton();
    });
    openPopup(presetsPopup_.get());
    presetsPopup_->reposition(vistral::ui::Popup::Placement::Centered);
}

void MainWindow::showAbout() {
    AboutDialog dialog(this, assetsDir());
    dialog.exec();
}

}  // namespace pelmor::casabel
