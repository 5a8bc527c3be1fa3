#include "vistral/ui/styles/elideText.hpp"

#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

std::size_t codePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::string elideText(std::string_view text, const Font& font, float maxWidth, std::string_view ellipsis) {
    const float ellipsisWidth = styleTextLayout(ellipsis, font).width;
    float sum = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = codePointLength(static_cast<unsigned char>(text[i]));
        if (i + n > text.size()) break;
        sum += styleTextLayout(text.substr(i, n), font).width;
        i += n;
        if (maxWidth - ellipsisWidth >= sum) cut = i;
    }
    if (maxWidth >= sum) return std::string(text);
    return std::string(text.substr(0, cut)).append(ellipsis);
}

}  // namespace vistral::ui
