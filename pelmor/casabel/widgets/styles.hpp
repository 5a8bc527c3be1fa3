#pragma once

#include <memory>

#include "vistral/ui/text/font.hpp"

namespace vistral::ui {
class LabelStyle;
class PushButtonStyle;
}  // namespace vistral::ui

namespace pelmor::casabel {

// The front end's own button and label looks, built afresh from the current palette on every call;
// a style keeps the colours it was built with, so owners call again after a colour-mode switch.

// No fill, dashed strong border; text and border turn accent under the pointer or with focus.
std::shared_ptr<vistral::ui::PushButtonStyle> outlineButtonStyle();
// Icon only: no fill and no border in any state.
std::shared_ptr<vistral::ui::PushButtonStyle> iconButtonStyle();
// Muted text without a border; filled only under the pointer or while pressed.
std::shared_ptr<vistral::ui::PushButtonStyle> ghostButtonStyle();
// The primary action: accent fill with accent text.
std::shared_ptr<vistral::ui::PushButtonStyle> accentButtonStyle();
// Raised fill with a strong border; accent border with focus.
std::shared_ptr<vistral::ui::PushButtonStyle> secondaryButtonStyle();

std::shared_ptr<vistral::ui::LabelStyle> statusLabelStyle();
std::shared_ptr<vistral::ui::LabelStyle> miniHeaderLabelStyle();
std::shared_ptr<vistral::ui::LabelStyle> hintLabelStyle();

// The monospace face the application registers from its assets folder.
vistral::ui::Font monoFont(float size);

// The UI family at a weight and size, upright, normal width.
inline vistral::ui::Font uiFont(int weight, float size) { return vistral::ui::Font("", weight, 0, 5, size); }

}  // namespace pelmor::casabel
