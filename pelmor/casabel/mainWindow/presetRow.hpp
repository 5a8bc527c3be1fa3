#pragma once

#include <functional>
#include <string>

#include <boost/uuid/uuid.hpp>

#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class TextField;
}

namespace pelmor::casabel {

// What one row of the presets popup shows; the popup computes it.
struct PresetRowModel {
    boost::uuids::uuid id{};
    std::string name;
    std::string summary;
    bool active = false;
    bool modified = false;  // active, and its steps differ from the pipeline
    bool renaming = false;
};

// One saved preset in the presets popup: badge, name (or the rename field), summary and the row's
// buttons. Never changes once built; every user action goes to one of the callbacks.
class PresetRow : public vistral::ui::Widget {
public:
    static constexpr int kHeight = 56;

    PresetRow(const PresetRowModel& model, std::function<void()> onSelect, std::function<void()> onSave,
              std::function<void()> onRename, std::function<void()> onDuplicate, std::function<void()> onDelete);
    ~PresetRow() override;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    // The rename field, null unless the row is renaming.
    vistral::ui::TextField* nameField() const { return nameField_; }
    bool isActive() const { return active_; }

private:
    void build(const PresetRowModel& model, std::function<void()> onSelect, std::function<void()> onSave,
               std::function<void()> onRename, std::function<void()> onDuplicate, std::function<void()> onDelete);

    bool active_;
    vistral::ui::TextField* nameField_;
};

}  // namespace pelmor::casabel
