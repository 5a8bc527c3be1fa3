#include "pelmor/casabel/widgets/label.hpp"

#include "vistral/gfx/font.hpp"

namespace pelmor::casabel {

std::unique_ptr<vistral::ui::Label> makeLabel(std::string text, std::shared_ptr<vistral::ui::LabelStyle> style,
                                              const vistral::ui::Font& font) {
    const vistral::gfx::Font measuring = font.toSkFont();
    const float advance = measuring.measureText(text);
    vistral::gfx::FontMetrics metrics;
    measuring.getMetrics(&metrics);
    auto label = std::make_unique<vistral::ui::Label>(text, std::move(style));
    label->setPreferredSize(vistral::ui::Size(static_cast<int>(advance + 1.5f),
                                              static_cast<int>(metrics.descent - metrics.ascent + 0.5f)));
    return label;
}

}  // namespace pelmor::casabel
