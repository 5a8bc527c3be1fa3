#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vistral/gfx/textBlob.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// The most recently used lines of text, laid out: one glyph per code point, each in the font's
// face or a fallback face, placed by its advance on the baseline y = 0 from x = 0.
class TextCache {
public:
    struct Layout {
        std::shared_ptr<gfx::TextBlob> blob;
        float width = 0;  // the sum of the advances, not the ink bounds
    };

    // A capacity below 1 is taken as 1: the newest entry is always kept.
    explicit TextCache(std::uint64_t capacity);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Empty for a line without glyphs. The same (text, font) gives the same blob while cached.
    std::shared_ptr<gfx::TextBlob> blob(std::string_view text, const Font& font);
    Layout layout(std::string_view text, const Font& font);
    void setCapacity(std::uint64_t capacity);
    void clear();

private:
    struct Key {
        std::string text;
        Font font;
    };
    // Refers to a caller's text and font for lookups, and to a list node's key in the index.
    struct KeyView {
        std::string_view text;
        const Font* font;
        bool operator==(const KeyView& other) const { return text == other.text && *font == *other.font; }
    };
    struct KeyHash {
        std::size_t operator()(const KeyView& key) const;
    };
    struct Entry {
        std::shared_ptr<gfx::TextBlob> blob;
        float width = 0;
        std::list<Key>::iterator node;
    };

    Entry& lookup(std::string_view text, const Font& font);
    void trim();

    std::uint64_t capacity_;
    std::list<Key> recency_;  // most recently used first
    std::unordered_map<KeyView, Entry, KeyHash> index_;
};

// Lays a line out without the cache (the cache's own build).
TextCache::Layout layoutText(std::string_view text, const Font& font);

}  // namespace vistral::ui
