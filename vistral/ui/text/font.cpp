/*
 * Turns a font description into a gfx font for drawing and measuring. The face is looked up
 * through the application's registry on each call, so the same Font can give another face once the
 * registry has changed.
 */
#include "vistral/ui/text/font.hpp"

#include "vistral/ui/application.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace vistral::ui {

Font::Font(std::string family, gfx::FontStyle style, float size) : family_(std::move(family)), size_(size) {
    // A packed value of 0x00050190 gives weight 400, width 5 and slant 0.
    const std::uint32_t packed = style.packed();
    weight_ = static_cast<int>(packed & 0xffff);
    width_ = static_cast<int>((packed >> 16) & 0xff);
    slant_ = static_cast<int>((packed >> 24) & 0xff);
}

gfx::Font Font::toSkFont() const {
    std::string family = family_;
    Application* app = Application::instance();
    if (app != nullptr && family.empty()) family = app->fontRegistry().uiFamily();
    std::shared_ptr<gfx::Typeface> typeface;
    if (app != nullptr) typeface = app->fontRegistry().matchTypeface(family, toSkFontStyle());
    gfx::Font font(std::move(typeface), size_, 1, 0);
    font.setSubpixel(true);
    font.setEdging(gfx::Font::Edging::AntiAlias);
    return font;
}

}  // namespace vistral::ui
