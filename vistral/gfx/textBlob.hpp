#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "vistral/gfx/font.hpp"

namespace vistral::gfx {

// Immutable, pre-positioned glyph runs; each run has one face and size. Drawn by
// Canvas::drawTextBlob at an origin on the baseline.
class TextBlob {
public:
    struct Run {
        Font font;
        float y = 0;
        std::vector<GlyphID> glyphs;
        std::vector<float> positions;  // x of each glyph's origin
    };

    // One run of the whole text in the font's own face (no fallback); null when it has no glyph.
    static std::shared_ptr<TextBlob> MakeFromText(std::string_view utf8, const Font& font);

    const std::vector<Run>& runs() const { return runs_; }

private:
    friend class TextBlobBuilder;
    std::vector<Run> runs_;
};

class TextBlobBuilder {
public:
    struct RunBuffer {
        GlyphID* glyphs;
        float* pos;
    };

    // Room for count glyphs on the baseline y, positioned horizontally; valid until the next call.
    RunBuffer allocRunPosH(const Font& font, int count, float y);
    // The runs added so far (null when there are none); the builder starts empty again.
    std::shared_ptr<TextBlob> make();

private:
    std::vector<TextBlob::Run> runs_;
};

}  // namespace vistral::gfx
