/*
 * Builds an empty body with a fixed preferred height of 84 whatever the action or its values, uses
 * neither callback, leaves both output lists untouched, and places nothing at layout.
 */
#include "pelmor/casabel/pipeline/stepCardBody.hpp"

namespace pelmor::casabel {

std::unique_ptr<vistral::ui::Widget> buildStepCardBody(
    const pelmor::image::ActionMeta&, const pelmor::image::ParamMap&,
    std::function<void(std::string_view, pelmor::image::ParamValue)>, std::vector<vistral::ui::TextField*>*,
    std::function<void(bool)>, std::vector<vistral::ui::PushButton*>*) {
    auto body = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    body->setPreferredSize({0, 84});
    return body;
}

void layoutStepCardBody(vistral::ui::Widget&, int) {}

}  // namespace pelmor::casabel
