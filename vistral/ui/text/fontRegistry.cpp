/*
 * Keeps a table of numbered text styles and hands typeface work on to a collection that it owns.
 * Registering a face or replacing the manager ends in the typefacesChanged callback, while
 * matching a face or changing a text style does not call it.
 */
#include "vistral/ui/text/fontRegistry.hpp"

namespace vistral::ui {

// The collection starts without a font manager, so until setFontManager is called, matching finds
// only registered faces and no file can be loaded.
FontRegistry::FontRegistry() : typefaces_(std::make_unique<TypefaceCollection>(nullptr)) {
    textStyles_ = {
        {0, Font("", 400, 0, 5, 13)}, {1, Font("", 600, 0, 5, 13)},         {2, Font("", 400, 0, 5, 12)},
        {3, Font("", 700, 0, 5, 12)}, {4, Font("", 600, 0, 5, 14)},         {5, Font("", 700, 0, 5, 16)},
        {6, Font("", 700, 0, 5, 20)}, {7, Font("Consolas", 400, 0, 5, 12)},
    };
}

void FontRegistry::setFontManager(std::shared_ptr<gfx::FontManager> fontManager) {
    // The new collection is in place before the callback runs, so a listener that lays text out
    // again already gets its faces from it.
    typefaces_ = std::make_unique<TypefaceCollection>(std::move(fontManager));
    notifyTypefacesChanged();
}

std::shared_ptr<gfx::Typeface> FontRegistry::registerTypefaceFile(const std::string& path, const std::string& family,
                                                                  gfx::FontStyle style, int index) {
    auto typeface = typefaces_->loadFile(path, index);
    if (typeface) registerTypeface(family, style, typeface);
    return typeface;
}

void FontRegistry::registerTypeface(const std::string& family, gfx::FontStyle style,
                                    std::shared_ptr<gfx::Typeface> typeface) {
    if (!typeface) return;
    typefaces_->registerTypeface(family, style, std::move(typeface));
    notifyTypefacesChanged();
}

std::shared_ptr<gfx::Typeface> FontRegistry::matchTypeface(const std::string& family, gfx::FontStyle style) {
    return typefaces_->match(family, style);
}

std::shared_ptr<gfx::Typeface> FontRegistry::fallbackTypeface(const std::shared_ptr<gfx::Typeface>& primary,
                                                              gfx::FontStyle style, char32_t codePoint) {
    return typefaces_->fallback(primary, style, fallbackFamilies_, codePoint);
}

Font FontRegistry::textStyle(int id) const {
    auto found = textStyles_.find(id);
    return found != textStyles_.end() ? found->second : Font();
}

// The reference stays valid when other ids are added, because unordered_map does not move its
// elements.
Font& FontRegistry::textStyle(int id) { return textStyles_[id]; }

void FontRegistry::setTextStyle(int id, Font font) { textStyles_[id] = std::move(font); }

}  // namespace vistral::ui
