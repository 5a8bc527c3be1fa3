/*
 * Reads the font files into a plain list of family, style and typeface, and in a second step hands
 * that list to the font registry. Loading touches no application object and returns its result by
 * value, while registering goes through the application instance, which must exist by then. The
 * order of the list is the order of registration, so a file's regular face comes before its weight
 * clones. A file that does not load adds no face.
 */
#include "pelmor/casabel/mainWindow/fontFiles.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "vistral/gfx/typeface.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace pelmor::casabel {
namespace {

using vistral::gfx::FontStyle;
using vistral::gfx::Typeface;

FontStyle upright(int weight) { return FontStyle(weight, 5, FontStyle::Upright); }

// One face per weight 300..800 of a variable typeface; nothing for a null typeface.
void addWeightVariants(FontFiles& fonts, const std::string& family, const std::shared_ptr<Typeface>& typeface) {
    if (!typeface) return;
    for (int weight : {300, 400, 500, 600, 700, 800}) {
        // A weight whose clone cannot be made is left out; the others are still added.
        if (auto clone = typeface->makeWeightClone(static_cast<float>(weight)))
            fonts.faces.push_back({family, upright(weight), std::move(clone)});
    }
}

// The static instances that stand in for the variable monospace file where only they are installed.
constexpr std::pair<int, const char*> kMonoInstances[] = {{300, "Light"},    {400, "Regular"}, {500, "Medium"},
                                                          {600, "SemiBold"}, {700, "Bold"},    {800, "ExtraBold"}};

// Each weight 300..800 gets the instance of the nearest weight that loads.
void addStaticWeights(FontFiles& fonts, const std::string& family, const std::filesystem::path& folder) {
    // Holds only faces that came from a file, so the second pass never picks a substitute as the
    // nearest.
    std::vector<std::pair<int, std::shared_ptr<Typeface>>> loaded;
    for (const auto& [weight, name] : kMonoInstances) {
        auto face = Typeface::makeFromFile((folder / (family + "-" + name + ".ttf")).string(), 0);
        if (!face) continue;
        fonts.faces.push_back({family, upright(weight), face});
        loaded.emplace_back(weight, std::move(face));
    }
    if (loaded.empty()) return;
    for (const auto& [weight, name] : kMonoInstances) {
        // On a tie the lighter weight wins, as the list ascends and min_element keeps the first of
        // equals: with only Light and Medium loaded, 400 gets the 300 face.
        const auto nearest = std::min_element(loaded.begin(), loaded.end(), [weight](const auto& a, const auto& b) {
            return std::abs(a.first - weight) < std::abs(b.first - weight);
        });
        // A weight that is its own nearest was already added by the first loop.
        if (nearest->first != weight) fonts.faces.push_back({family, upright(weight), nearest->second});
    }
}

}  // namespace

FontFiles loadFontFiles(const std::filesystem::path& assets) {
    FontFiles fonts;
    if (auto inter = Typeface::makeFromFile((assets / "Inter-Variable.ttf").string(), 0)) {
        fonts.faces.push_back({"Inter", upright(400), inter});
        addWeightVariants(fonts, "Inter", inter);
        fonts.uiFamilyLoaded = true;
    }
    if (auto mono = Typeface::makeFromFile((assets / "JetBrainsMono[wght].ttf").string(), 0)) {
        fonts.faces.push_back({"JetBrainsMono", upright(400), mono});
        addWeightVariants(fonts, "JetBrainsMono", mono);
    } else {
        addStaticWeights(fonts, "JetBrainsMono", assets);
    }
    return fonts;
}

void registerFonts(const FontFiles& fonts) {
    auto& registry = vistral::ui::Application::instance()->fontRegistry();
    for (const auto& face : fonts.faces) registry.registerTypeface(face.family, face.style, face.typeface);
    // Comes after the faces, so the family is known when it is chosen; without Inter the registry
    // keeps its UI family.
    if (fonts.uiFamilyLoaded) registry.setUiFamily("Inter");
}

}  // namespace pelmor::casabel
