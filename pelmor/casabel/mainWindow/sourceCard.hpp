#pragma once

#include <string>

#include "pelmor/casabel/data/sources.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class CheckBox;
class Label;
class PushButton;
}  // namespace vistral::ui

namespace pelmor::casabel {

class SourceTypeIcon;

// The row of one source: type icon, path, information text, for folders the "subfolders"
// toggle, and the close button. A passive view: the sources panel pushes texts into it and
// listens to its two signals.
class SourceCard : public vistral::ui::Widget {
public:
    explicit SourceCard(const SourceEntry& entry);
    ~SourceCard() override;
    vistral::ui::Size sizeHint() const override { return {0, 50}; }
    vistral::ui::Size minimumSize() const override { return {0, 50}; }
    vistral::ui::Size maximumSize() const override { return {10000, 50}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    void setInfoText(std::string text);
    void restyle();

    bool isFolder() const { return isFolder_; }
    vistral::ui::Label* pathLabel() const { return pathLabel_; }
    vistral::ui::Label* infoLabel() const { return infoLabel_; }
    vistral::ui::CheckBox* subfoldersToggle() const { return subfoldersToggle_; }
    vistral::ui::PushButton* removeButton() const { return removeButton_; }

    vistral::ui::Signal<> removeClicked;
    vistral::ui::Signal<bool> subfoldersToggled;

private:
    void build(const SourceEntry& entry);

    bool isFolder_ = false;
    SourceTypeIcon* typeIcon_ = nullptr;
    vistral::ui::Label* pathLabel_ = nullptr;
    vistral::ui::Label* infoLabel_ = nullptr;
    vistral::ui::CheckBox* subfoldersToggle_ = nullptr;
    vistral::ui::PushButton* removeButton_ = nullptr;
};

}  // namespace pelmor::casabel
