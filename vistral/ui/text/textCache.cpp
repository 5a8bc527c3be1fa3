/*
 * Lays out a line by choosing a face for each code point, grouping neighbours with the same face
 * into runs and placing their glyphs, and keeps recent results in a least recently used cache. A
 * list owns the keys in order of use, and a hash index refers to those keys by view, so the two
 * have to change together. Both public getters go through one lookup, which moves the entry to the
 * front and builds it if its blob is empty.
 */
#include "vistral/ui/text/textCache.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "vistral/gfx/utf8.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace vistral::ui {
namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

struct Run {
    std::shared_ptr<gfx::Typeface> face;
    std::u32string codePoints;
};

}  // namespace

TextCache::Layout layoutText(std::string_view text, const Font& font) {
    const gfx::Font skFont = font.toSkFont();
    Application* app = Application::instance();
    // Without an application there is no registry to ask for fallback faces, so the whole text is
    // set in one font.
    if (app == nullptr) return {gfx::TextBlob::MakeFromText(text, skFont), skFont.measureText(text)};

    FontRegistry& registry = app->fontRegistry();
    const gfx::FontStyle style = font.toSkFontStyle();
    std::vector<Run> runs;
    for (char32_t codePoint : gfx::decodeUtf8(text)) {
        auto face = registry.fallbackTypeface(skFont.typeface(), style, codePoint);
        if (runs.empty() || runs.back().face != face) runs.push_back(Run{std::move(face), {}});
        runs.back().codePoints.push_back(codePoint);
    }

    gfx::TextBlobBuilder builder;
    float x = 0;
    std::vector<gfx::GlyphID> glyphs;
    std::vector<float> widths;
    for (const Run& run : runs) {
        gfx::Font runFont = skFont;
        runFont.setTypeface(run.face);
        const int count = static_cast<int>(run.codePoints.size());
        glyphs.resize(run.codePoints.size());
        widths.resize(run.codePoints.size());
        runFont.unicharsToGlyphs(run.codePoints.data(), count, glyphs.data());
        runFont.getWidths(glyphs.data(), count, widths.data());
        auto buffer = builder.allocRunPosH(runFont, count, 0);
        for (int i = 0; i < count; ++i) {
            buffer.glyphs[i] = glyphs[static_cast<std::size_t>(i)];
            // x runs on across runs, so each one begins where the last ended: advances 7, 8 and 5
            // give positions 0, 7 and 15 and a width of 20.
            buffer.pos[i] = x;
            x += widths[static_cast<std::size_t>(i)];
        }
    }
    return {builder.make(), x};
}

// Hashes the values behind the view and not the pointer, so a caller's text and font find an equal
// key held in a list node.
std::size_t TextCache::KeyHash::operator()(const KeyView& key) const {
    std::size_t h = std::hash<std::string_view>{}(key.text);
    h = combine(h, std::hash<std::string>{}(key.font->family()));
    for (int part : {key.font->weight(), key.font->width(), key.font->slant()}) h = combine(h, std::hash<int>{}(part));
    return combine(h, std::hash<float>{}(key.font->size()));
}

TextCache::TextCache(std::uint64_t capacity) : capacity_(std::max<std::uint64_t>(capacity, 1)) {}

TextCache::Entry& TextCache::lookup(std::string_view text, const Font& font) {
    Entry* entry = nullptr;
    if (auto found = index_.find(KeyView{text, &font}); found != index_.end()) {
        // splice relinks the node without copying it, so the stored iterator and the index's view
        // of its key stay valid.
        recency_.splice(recency_.begin(), recency_, found->second.node);
        entry = &found->second;
    } else {
        recency_.push_front(Key{std::string(text), font});
        const Key& key = recency_.front();
        // The index key has to refer to the node's own text and font, since the caller's arguments
        // may be gone after this call.
        entry = &index_.emplace(KeyView{key.text, &key.font}, Entry{nullptr, 0, recency_.begin()}).first->second;
    }
    // An entry without glyphs counts as not built. The entry is at the front, so the trim keeps it.
    if (!entry->blob) {
        auto [blob, width] = layoutText(text, font);
        entry->blob = std::move(blob);
        entry->width = width;
        trim();
    }
    return *entry;
}

void TextCache::trim() {
    while (recency_.size() > capacity_) {
        const Key& last = recency_.back();
        // The index entry goes first, because its key points into the node that pop_back destroys.
        index_.erase(KeyView{last.text, &last.font});
        recency_.pop_back();
    }
}

std::shared_ptr<gfx::TextBlob> TextCache::blob(std::string_view text, const Font& font) {
    return lookup(text, font).blob;
}

TextCache::Layout TextCache::layout(std::string_view text, const Font& font) {
    const Entry& entry = lookup(text, font);
    // The result shares ownership of the blob, so it stays usable after the entry is evicted.
    return {entry.blob, entry.width};
}

void TextCache::setCapacity(std::uint64_t capacity) {
    capacity_ = std::max<std::uint64_t>(capacity, 1);
    trim();
}

void TextCache::clear() {
    index_.clear();
    recency_.clear();
}

}  // namespace vistral::ui
