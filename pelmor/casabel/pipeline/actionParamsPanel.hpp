#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelmor/casabel/pipeline/paramSummary.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class PushButton;
class TextField;
}  // namespace vistral::ui

namespace pelmor::casabel {

namespace detail {
struct ValidityTracker;
}

// The editing surface of one pipeline step: one block per parameter group (a header over a row of
// controls), flowed into wrapped lines. UI thread only.
class ActionParamsPanel : public vistral::ui::Widget {
public:
    ActionParamsPanel(std::vector<std::unique_ptr<vistral::ui::Widget>> blocks,
                      std::shared_ptr<detail::ValidityTracker> tracker);
    ~ActionParamsPanel() override;

    // Places the blocks for the outer width and updates the preferred height; the caller lays its
    // own parent out again when the height matters.
    void layoutForWidth(std::int32_t width);

    // Gives the group headers, the "x" separators and the toggles their looks in the palette now
    // current, then shows every judged field's state again: the invalid border where the input is
    // invalid. The owner calls it after it gave the panel's fields the theme's look on a colour-mode
    // switch.
    void restyle();

    const std::vector<vistral::ui::Widget*>& blocks() const { return blocks_; }
    std::int32_t contentHeight() const { return contentHeight_; }

    // What is wrong with the first field, in panel order, whose text is invalid; none when no
    // field is. A step is not run from values its fields do not show.
    std::optional<std::string> invalidFieldFault() const;

private:
    std::vector<vistral::ui::Widget*> blocks_;
    std::int32_t contentHeight_ = 84;
    std::shared_ptr<detail::ValidityTracker> tracker_;
};

// The panel for an action's parameters and the step's values (one for every parameter).
// `onChange` hears every value the user commits; `onValidity` whether some field shows invalid
// input, on every change of that and once at the end of the build when a field starts invalid.
// Every text field and button the panel makes is appended to `textFields` and `buttons`.
// `meta` must outlive the panel.
std::unique_ptr<ActionParamsPanel> buildActionParamsPanel(
    const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& values,
    std::function<void(std::string_view, pelmor::image::ParamValue)> onChange,
    std::vector<vistral::ui::TextField*>* textFields, std::function<void(bool)> onValidity,
    std::vector<vistral::ui::PushButton*>* buttons);

}  // namespace pelmor::casabel
