/*
 * Makes labels that can follow a change of theme: each gets its style at once, and a callback that
 * sets a newly made style goes to the tracker.
 */
#include "pelmor/casabel/pipeline/paramLabels.hpp"

#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel::detail {

namespace {

template <class MakeStyle>
std::unique_ptr<vistral::ui::Label> makeRestyledLabel(const std::string& text, MakeStyle makeStyle,
                                                     ValidityTracker& tracker) {
    auto style = makeStyle();
    // Copied out before the style is moved away, because the order in which call arguments are
    // evaluated is not fixed.
    const vistral::ui::Font font = style->font;
    auto label = makeLabel(text, std::move(style), font);
    // The callback holds a plain pointer, so it may run only while the label exists.
    tracker.restylers.push_back([raw = label.get(), makeStyle] { raw->setStyle(makeStyle()); });
    return label;
}

}  // namespace

std::unique_ptr<vistral::ui::Label> makeGroupHeader(const std::string& text, ValidityTracker& tracker) {
    return makeRestyledLabel(text, miniHeaderLabelStyle, tracker);
}

std::unique_ptr<vistral::ui::Label> makeTimesSeparator(ValidityTracker& tracker) {
    return makeRestyledLabel("x", hintLabelStyle, tracker);
}

}  // namespace pelmor::casabel::detail
