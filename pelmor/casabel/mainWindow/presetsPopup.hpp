#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/presets.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/signal.hpp"

namespace vistral::ui {
class TextField;
}

namespace pelmor::casabel {

class ScrollPane;

// The floating panel in which saved presets are applied, saved into, renamed, duplicated, deleted
// and created. It edits the opener's list and active id in place and never touches the settings:
// the opener stores them when a signal arrives. Signals come after the list changed and before
// the rows are rebuilt.
class PresetsPopup : public vistral::ui::Popup {
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxHeight = 504;

    // The lists must outlive the popup; currentSteps must not be empty.
    PresetsPopup(vistral::ui::Widget* anchor, Presets* presets, std::optional<boost::uuids::uuid>* activeId,
                 std::function<std::vector<PresetStep>()> currentSteps);
    ~PresetsPopup() override;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
    void keyPressDefault(vistral::ui::KeyPressEvent& event) override;

    // The rows' container and the name field being edited, for the window's tests.
    vistral::ui::Widget* rowsContainer() const { return rowsContainer_; }
    vistral::ui::Widget* footer() const { return footer_; }
    vistral::ui::TextField* activeField() const { return activeField_; }

private:
    void build();
    void rebuildRows();
    void rebuildFooter();
    void applyPreset(const boost::uuids::uuid& id);
    void saveIntoPreset(const boost::uuids::uuid& id);
    void beginRename(const boost::uuids::uuid& id);
    void commitRename();
    void cancelRename();
    void duplicatePreset(const boost::uuids::uuid& id);
    void askDelete(const boost::uuids::uuid& id);
    void confirmDelete(const boost::uuids::uuid& id);
    void cancelDelete();
    void beginNewPreset();
    void commitNewPreset();
    void cancelNewPreset();
    bool differsFromPipeline(const Preset& preset) const;

    Presets* presets_;
    std::optional<boost::uuids::uuid>* activeId_;
    std::function<std::vector<PresetStep>()> currentSteps_;
    std::optional<boost::uuids::uuid> renamingId_;
    std::optional<boost::uuids::uuid> pendingDeleteId_;
    bool creating_;
    vistral::ui::Widget* rowsContainer_ = nullptr;
    ScrollPane* scrollPane_ = nullptr;
    vistral::ui::Widget* footer_ = nullptr;
    vistral::ui::TextField* activeField_;
    bool forwardingKey_;

public:
    vistral::ui::Signal<const boost::uuids::uuid&> applied;
    vistral::ui::Signal<> changed;
};

// "resize · sharpen · used 3h ago": the enabled steps' names in lower case ("no steps" without
// any), then how long ago the preset was used.
std::string presetSummary(const Preset& preset, std::chrono::system_clock::time_point now);

}  // namespace pelmor::casabel
