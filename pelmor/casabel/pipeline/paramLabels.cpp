#include "pelmor/casabel/pipeline/paramLabels.hpp"

#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel::detail {

std::unique_ptr<vistral::ui::Label> makeGroupHeader(const std::string& text) {
    auto style = miniHeaderLabelStyle();
    const vistral::ui::Font font = style->font;
    return makeLabel(text, std::move(style), font);
}

std::unique_ptr<vistral::ui::Label> makeTimesSeparator() {
    auto style = hintLabelStyle();
    const vistral::ui::Font font = style->font;
    return makeLabel("x", std::move(style), font);
}

}  // namespace pelmor::casabel::detail
