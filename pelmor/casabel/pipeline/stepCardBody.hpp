#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "pelmor/image/params.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class PushButton;
class TextField;
}  // namespace vistral::ui

namespace pelmor::casabel {

// What a step card shows below its header: the step's parameter controls. Stands between the card
// and the parameters panel while the panel is being built.
std::unique_ptr<vistral::ui::Widget> buildStepCardBody(
    const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& values,
    std::function<void(std::string_view, pelmor::image::ParamValue)> onChange,
    std::vector<vistral::ui::TextField*>* textFields, std::function<void(bool)> onValidity,
    std::vector<vistral::ui::PushButton*>* buttons);

// Places the body's controls for the card's width and updates its preferred height.
void layoutStepCardBody(vistral::ui::Widget& body, int width);

}  // namespace pelmor::casabel
