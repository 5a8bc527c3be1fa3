#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pelmor/image/action.hpp"
#include "vistral/ui/popup.hpp"
#include "vistral/ui/signal.hpp"

namespace pelmor::casabel {

class ScrollPane;
class SearchBox;

namespace detail {
class ActionRow;
}

// The floating catalogue from which steps are added: every action grouped under its category,
// filtered by name as the user types. A click announces the action and marks its row "IN USE";
// the popup stays open so that several steps can be added in a row. 600 wide, as high as its list
// needs up to 506, centred in its window.
class AddStepsPopup : public vistral::ui::Popup {
public:
    static constexpr std::int32_t kWidth = 600;
    static constexpr std::int32_t kMaxHeight = 506;

    AddStepsPopup(vistral::ui::Widget* anchor, std::vector<pelmor::image::ActionMeta> actions,
                  std::vector<std::string> inUseNames);
    ~AddStepsPopup() override;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
    // Keys that reach the popup unaccepted edit the search text; Tab keeps moving the focus.
    void keyPressDefault(vistral::ui::KeyPressEvent& event) override;

    void focusSearch();

    vistral::ui::Signal<const std::string&>& actionChosen() { return actionChosen_; }

    SearchBox* searchBox() const { return searchBox_; }
    vistral::ui::Widget* rowsContainer() const { return rowsContainer_; }
    const std::vector<std::string>& inUseNames() const { return inUseNames_; }

private:
    void build();
    void rebuildRows(const std::string& filter);
    void selectAction(const std::string& name);
    bool isInUse(const std::string& name) const;

    std::vector<pelmor::image::ActionMeta> actions_;
    std::vector<std::string> inUseNames_;
    std::unordered_map<std::string, detail::ActionRow*> rowsByName_;
    SearchBox* searchBox_ = nullptr;
    vistral::ui::Widget* rowsContainer_ = nullptr;
    ScrollPane* scrollPane_ = nullptr;
    bool forwardingKey_ = false;
    vistral::ui::Signal<const std::string&> actionChosen_;
};

}  // namespace pelmor::casabel
