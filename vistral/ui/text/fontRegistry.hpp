#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vistral/gfx/fontManager.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/ui/text/font.hpp"
#include "vistral/ui/text/typefaceCollection.hpp"

namespace vistral::ui {

// The application's fonts: the UI and monospace families, the fallback families, the numbered
// text styles and the typefaces matched or registered so far.
class FontRegistry {
public:
    FontRegistry();
    FontRegistry(FontRegistry&&) noexcept = default;
    FontRegistry& operator=(FontRegistry&&) noexcept = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // Starts a new, empty collection on the manager: earlier registrations and matches are gone.
    void setFontManager(std::shared_ptr<gfx::FontManager> fontManager);

    // Loads the face at index of the file and registers it under (family, style); returns the
    // loaded face, empty when the file cannot be loaded (then nothing is registered).
    std::shared_ptr<gfx::Typeface> registerTypefaceFile(const std::string& path, const std::string& family,
                                                        gfx::FontStyle style, int index);
    void registerTypeface(const std::string& family, gfx::FontStyle style, std::shared_ptr<gfx::Typeface> typeface);
    std::shared_ptr<gfx::Typeface> matchTypeface(const std::string& family, gfx::FontStyle style);
    std::shared_ptr<gfx::Typeface> fallbackTypeface(const std::shared_ptr<gfx::Typeface>& primary, gfx::FontStyle style,
                                                    char32_t codePoint);

    // A copy of the style, or Font() for an absent id.
    Font textStyle(int id) const;
    // The stored style, a default Font() inserted for an absent id.
    Font& textStyle(int id);
    void setTextStyle(int id, Font font);

    const std::string& uiFamily() const { return uiFamily_; }
    // The family that a font with an empty family name resolves to.
    void setUiFamily(std::string family) {
        uiFamily_ = std::move(family);
        notifyTypefacesChanged();
    }
    const std::string& monospaceFamily() const { return monospaceFamily_; }
    const std::vector<std::string>& fallbackFamilies() const { return fallbackFamilies_; }

    // Called after a face was registered or the manager replaced, so that text laid out with
    // the faces before can be dropped.
    std::function<void()> typefacesChanged;

private:
    void notifyTypefacesChanged() const {
        if (typefacesChanged) typefacesChanged();
    }

    std::string uiFamily_ = "Segoe UI";
    std::string monospaceFamily_ = "Consolas";
    std::vector<std::string> fallbackFamilies_{"Segoe UI Emoji", "Segoe UI Symbol", "Microsoft YaHei"};
    std::unordered_map<int, Font> textStyles_;
    std::unique_ptr<TypefaceCollection> typefaces_;
};

}  // namespace vistral::ui
