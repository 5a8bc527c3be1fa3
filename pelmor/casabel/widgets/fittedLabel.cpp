/*
 * Shortens a label's text only when it is drawn: paint asks shownText, which picks the fitting
 * function by shape and measures against the present width, so no shortened copy can go stale.
 */
#include "pelmor/casabel/widgets/fittedLabel.hpp"

#include <utility>

#include "pelmor/casabel/widgets/fittedText.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel {

FittedLabel::FittedLabel(Shape shape, const std::string& text, std::shared_ptr<vistral::ui::LabelStyle> style)
    : Label(text, std::move(style)), shape_(shape) {
    // The starting text counts as a single item, even with commas in it, until setItems gives a
    // real list.
    if (shape_ == Shape::Items && !text.empty()) items_ = {text};
}

FittedLabel::~FittedLabel() = default;

void FittedLabel::setItems(std::vector<std::string> items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
    items_ = std::move(items);
    setText(std::move(text));
}

std::string FittedLabel::shownText() const {
    // Without a style there is no font to measure with, so the text comes back whole.
    if (!style()) return text();
    const float room = static_cast<float>(width());
    switch (shape_) {
        case Shape::Items: return fitItems(items_, style()->font, room);
        case Shape::Path: return fitPath(text(), style()->font, room);
        case Shape::Letters: break;
    }
    return fitLetters(text(), style()->font, room);
}

void FittedLabel::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) {
    if (style()) style()->paint(&canvas, vistral::ui::Rect(0, 0, width(), height()), shownText());
}

}  // namespace pelmor::casabel
