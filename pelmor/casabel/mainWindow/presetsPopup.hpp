#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/presets.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/signal.hpp"

namespace pelmor::casabel {

// The floating panel in which saved presets are applied, saved into, renamed, duplicated, deleted
// and created. Edits the opener's list and active id in place and reports through its signals.
// Declared here so that the main window can own one; the popup's own source file defines it.
class PresetsPopup : public vistral::ui::Popup {
public:
    PresetsPopup(vistral::ui::Widget* anchor, Presets* presets, std::optional<boost::uuids::uuid>* activeId,
                 std::function<std::vector<PresetStep>()> currentSteps);
    ~PresetsPopup() override;

    vistral::ui::Signal<const boost::uuids::uuid&> applied;
    vistral::ui::Signal<> changed;
};

}  // namespace pelmor::casabel
