#include "vistral/ui/styles/styleText.hpp"

#include "vistral/ui/application.hpp"

namespace vistral::ui {

TextCache::Layout styleTextLayout(std::string_view text, const Font& font) {
    if (Application* app = Application::instance())
        if (TextCache* cache = app->platform().textCache()) return cache->layout(text, font);
    return layoutText(text, font);
}

float fontTextHeight(const Font& font) {
    gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    return metrics.descent - metrics.ascent;
}

float centredBaseline(const Font& font, float top, float height) {
    gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    return top + (height - (metrics.descent - metrics.ascent)) / 2 - metrics.ascent;
}

}  // namespace vistral::ui
