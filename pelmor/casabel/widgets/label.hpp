#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {
class LabelStyle;
}

namespace pelmor::casabel {

// A label whose preferred size is its text measured in the font (pass the style's font). The size
// stays as measured when the text changes later.
std::unique_ptr<vistral::ui::Label> makeLabel(std::string text, std::shared_ptr<vistral::ui::LabelStyle> style,
                                              const vistral::ui::Font& font);

// One line of text as the toolkit draws it in the font, fallback faces included: its advance
// rounded up, by the height of the font's line.
vistral::ui::Size labelSize(std::string_view text, const vistral::ui::Font& font);

}  // namespace pelmor::casabel
