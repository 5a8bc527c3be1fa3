/*
 * Builds glyph runs and hands them over as a blob. Callers reserve a run, fill its glyph and
 * position arrays through raw pointers, then call make().
 */
#include "vistral/gfx/textBlob.hpp"

#include "vistral/gfx/utf8.hpp"

namespace vistral::gfx {

TextBlobBuilder::RunBuffer TextBlobBuilder::allocRunPosH(const Font& font, int count, float y) {
    TextBlob::Run& run = runs_.emplace_back();
    run.font = font;
    run.y = y;
    // A negative count is treated as 0, and glyphs and positions keep equal lengths.
    run.glyphs.resize(static_cast<std::size_t>(std::max(count, 0)));
    run.positions.resize(run.glyphs.size());
    return RunBuffer{run.glyphs.data(), run.positions.data()};
}

std::shared_ptr<TextBlob> TextBlobBuilder::make() {
    // Empty runs go first, so a blob that exists has at least one glyph.
    std::erase_if(runs_, [](const TextBlob::Run& run) { return run.glyphs.empty(); });
    if (runs_.empty()) return nullptr;
    auto blob = std::make_shared<TextBlob>();
    blob->runs_ = std::move(runs_);
    // A moved-from vector has unspecified contents; clearing it makes the builder reusable.
    runs_.clear();
    return blob;
}

std::shared_ptr<TextBlob> TextBlob::MakeFromText(std::string_view utf8, const Font& font) {
    const std::u32string characters = decodeUtf8(utf8);
    const int count = static_cast<int>(characters.size());
    std::vector<GlyphID> glyphs(characters.size());
    std::vector<float> widths(characters.size());
    font.unicharsToGlyphs(characters.data(), count, glyphs.data());
    font.getWidths(glyphs.data(), count, widths.data());
    TextBlobBuilder builder;
    auto run = builder.allocRunPosH(font, count, 0);
    float x = 0;
    for (int i = 0; i < count; ++i) {
        run.glyphs[i] = glyphs[static_cast<std::size_t>(i)];
        // Each glyph takes the pen position before its own advance is added: widths 7 and 8 give
        // positions 0 and 7.
        run.pos[i] = x;
        x += widths[static_cast<std::size_t>(i)];
    }
    return builder.make();
}

}  // namespace vistral::gfx
