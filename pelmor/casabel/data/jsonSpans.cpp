/*
 * Finds where the parts of a JSON array or object begin and end by moving one cursor over the
 * text, without decoding what it passes. The two functions at the end drive a Scanner in the same
 * way: an opening bracket, then values parted by commas, then the closing bracket and the end of
 * the text. The spans they return point into the caller's text, which must outlive them. A
 * mismatch discards what was collected, so an empty result can mean an empty container as well as
 * text that does not fit.
 */
#include "pelmor/casabel/data/jsonSpans.hpp"

#include <cstddef>

namespace pelmor::casabel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks text that a JSON parser has already accepted; it checks only what it needs to find the ends.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) {
            ++at_;
        }
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    // The next value, or an empty span when the text ends first.
    std::string_view value() {
        skipSpace();
        const std::size_t begin = at_;
        if (at_ >= text_.size()) {
            return {};
        }
        const char first = text_[at_];
        if (first == '"') {
            skipString();
        } else if (first == '[' || first == '{') {
            skipNested();
        } else {
            // A number, true, false or null has no closing mark, so it runs up to white space or
            // the next delimiter. Standing on a delimiter already, the span is empty, which is how
            // the callers refuse "[1,]".
            while (at_ < text_.size() && !isSpace(text_[at_]) && text_[at_] != ',' && text_[at_] != ']' &&
                   text_[at_] != '}') {
                ++at_;
            }
        }
        return text_.substr(begin, at_ - begin);
    }

private:
    // From an opening quote to just past the closing one.
    void skipString() {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            // A backslash takes the character after it along, so an escaped quote does not end the
            // string.
            at_ += text_[at_] == '\\' ? 2u : 1u;
        }
        // A backslash at the very end would carry the cursor one past the text; atEnd() and
        // substr() need it to stay within.
        at_ = at_ < text_.size() ? at_ + 1 : text_.size();
    }

    // From an opening bracket or brace to just past its partner.
    void skipNested() {
        // Brackets and braces share one count: [1,{"a":2}] goes 1, 2, 1, 0. Strings are skipped
        // whole, since a bracket inside one must not count.
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                skipString();
                continue;
            }
            ++at_;
            if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && --depth == 0) {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<std::string_view> jsonArrayElements(std::string_view array) {
    std::vector<std::string_view> elements;
    Scanner scanner(array);
    if (!scanner.take('[')) {
        return {};
    }
    if (scanner.take(']')) {
        return scanner.atEnd() ? elements : std::vector<std::string_view>{};
    }
    do {
        const std::string_view element = scanner.value();
        if (element.empty()) {
            return {};
        }
        elements.push_back(element);
    } while (scanner.take(','));
    if (!scanner.take(']') || !scanner.atEnd()) {
        return {};
    }
    return elements;
}

std::vector<JsonMemberSpan> jsonObjectMembers(std::string_view object) {
    std::vector<JsonMemberSpan> members;
    Scanner scanner(object);
    if (!scanner.take('{')) {
        return {};
    }
    if (scanner.take('}')) {
        return scanner.atEnd() ? members : std::vector<JsonMemberSpan>{};
    }
    do {
        const std::string_view key = scanner.value();
        // value() accepts any kind of value, so the quote is what proves this one a key.
        if (key.empty() || key.front() != '"' || !scanner.take(':')) {
            return {};
        }
        const std::string_view value = scanner.value();
        if (value.empty()) {
            return {};
        }
        members.push_back({key, value});
    } while (scanner.take(','));
    if (!scanner.take('}') || !scanner.atEnd()) {
        return {};
    }
    return members;
}

}  // namespace pelmor::casabel
