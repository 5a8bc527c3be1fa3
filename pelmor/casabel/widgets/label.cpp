/*
 * Measures one line of text with the toolkit's own layout and fixes the result as a label's
 * preferred size.
 */
#include "pelmor/casabel/widgets/label.hpp"

#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

vistral::ui::Size labelSize(std::string_view text, const vistral::ui::Font& font) {
    const float advance = vistral::ui::styleTextLayout(text, font).width;
    // Adding 1.5 before truncation leaves a little slack: an advance of 20 gives 21 and 20.5 gives
    // 22.
    return vistral::ui::Size(static_cast<int>(advance + 1.5f),
                             static_cast<int>(vistral::ui::fontTextHeight(font) + 0.5f));
}

std::unique_ptr<vistral::ui::Label> makeLabel(std::string text, std::shared_ptr<vistral::ui::LabelStyle> style,
                                              const vistral::ui::Font& font) {
    // Measured first, because the next statement moves the text away.
    const vistral::ui::Size size = labelSize(text, font);
    auto label = std::make_unique<vistral::ui::Label>(std::move(text), std::move(style));
    label->setPreferredSize(size);
    return label;
}

}  // namespace pelmor::casabel
