#pragma once

#include <memory>
#include <string>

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

}  // namespace pelmor::casabel
