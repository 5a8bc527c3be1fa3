/*
 * Cuts text to a pixel width by measuring it in the font it will be drawn in. Each function
 * returns the text untouched if it fits; lists and paths fall back to fitLetters when their own
 * way of shortening leaves too little.
 */
#include "pelmor/casabel/widgets/fittedText.hpp"

#include "vistral/ui/styles/elideText.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

namespace {

float textWidth(std::string_view text, const vistral::ui::Font& font) {
    return vistral::ui::styleTextLayout(text, font).width;
}

std::string joined(const std::vector<std::string>& items, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

std::string fitLetters(std::string_view text, const vistral::ui::Font& font, float width) {
    // A result that differs from the text is taken to end in kEllipsis, which is removed below and
    // put back after the trimming.
    std::string shown = vistral::ui::elideText(text, font, width, kEllipsis);
    if (shown == text) return shown;
    // "Remove exif,…" would read as a list that stops at a comma.
    shown.resize(shown.size() - kEllipsis.size());
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == ',')) shown.pop_back();
    return shown.append(kEllipsis);
}

std::string fitItems(const std::vector<std::string>& items, const vistral::ui::Font& font, float width) {
    const std::string whole = joined(items, items.size());
    if (textWidth(whole, font) <= width) return whole;
    std::string shown;
    // Stops short of the full count, already found too wide. For Rotate, Resize, Crop it tries
    // "Rotate…", then "Rotate, Resize…", and keeps the last that fits.
    for (std::size_t count = 1; count < items.size(); ++count) {
        std::string candidate = joined(items, count).append(kEllipsis);
        if (textWidth(candidate, font) > width) break;
        shown = std::move(candidate);
    }
    return shown.empty() ? fitLetters(whole, font, width) : shown;
}

std::string fitPath(std::string_view path, const vistral::ui::Font& font, float width) {
    if (textWidth(path, font) <= width) return std::string(path);
    // A folder given with a separator at its end keeps that separator with its name.
    const std::string_view searched = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
    // For "/photos/trip/" the search skips the final slash, so the tail is "/trip/" and the head
    // to shorten is "/photos".
    const std::size_t separator = searched.find_last_of("/\\");
    if (separator == std::string_view::npos || separator == 0) return fitLetters(path, font, width);
    const std::string_view tail = path.substr(separator);
    // The tail is kept whole, so the head and its ellipsis share what is left: 100 wide with a
    // tail of 40 leaves 60.
    const float room = width - textWidth(tail, font);
    if (room <= textWidth(kEllipsis, font)) return fitLetters(path, font, width);
    const std::string head = vistral::ui::elideText(path.substr(0, separator), font, room, kEllipsis);
    // A head without the mark would hide that something was cut, or rebuild the path that was too
    // wide.
    if (!head.ends_with(kEllipsis)) return fitLetters(path, font, width);
    return head + std::string(tail);
}

}  // namespace pelmor::casabel
