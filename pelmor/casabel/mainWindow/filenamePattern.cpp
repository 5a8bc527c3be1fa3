#include "pelmor/casabel/mainWindow/filenamePattern.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "pelmor/casabel/data/utf8Text.hpp"

namespace pelmor::casabel {

namespace {

// A file-name component holds 255 bytes; the job appends an extension of at least 4 (".jpg").
constexpr std::size_t kMaxNameBytes = 255 - 4;

struct KnownToken {
    std::string_view text;
    std::size_t shortest;  // bytes of its shortest value: a one-letter stem, 1, width 1, 2025-03-07
};
constexpr std::array<KnownToken, 4> kKnownTokens = {
    {{"{name}", 1}, {"{counter}", 1}, {"{width}", 1}, {"{date}", 10}}};

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool bracesBalanced(std::string_view pattern) {
    bool inside = false;
    for (const char c : pattern) {
        if (c == '{') {
            if (inside) {
                return false;
            }
            inside = true;
        } else if (c == '}') {
            if (!inside) {
                return false;
            }
            inside = false;
        }
    }
    return !inside;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever extension follows,
// tokens included. A token before the first dot adds to the name, so that it names no device.
bool isReservedDeviceName(std::string_view pattern) {
    std::string_view base = pattern.substr(0, pattern.find('.'));
    if (base.find('{') != std::string_view::npos) {
        return false;
    }
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    const std::string name = upper(base);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") {
        return true;
    }
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' &&
           name[3] <= '9';
}

// The bytes of the shortest name the pattern gives: its fixed text, with every known token at
// its shortest value.
std::size_t shortestNameBytes(std::string_view pattern) {
    std::size_t total = pattern.size();
    for (const KnownToken& token : kKnownTokens) {
        for (std::size_t at = pattern.find(token.text); at != std::string_view::npos;
             at = pattern.find(token.text, at + 1)) {
            total = total - token.text.size() + token.shortest;
        }
    }
    return total;
}

}  // namespace

bool isValidFilenamePattern(const std::string& pattern) {
    if (pattern.empty()) {
        return false;
    }
    constexpr std::string_view kForbidden = "\\/:*?\"<>|";
    if (pattern.find_first_of(kForbidden) != std::string::npos) {
        return false;
    }
    if (std::any_of(pattern.begin(), pattern.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return false;
    }
    if (!bracesBalanced(pattern)) {
        return false;
    }
    if (toValidUtf8(pattern) != pattern) {
        return false;
    }
    // A name ending in a dot or space loses it on Windows; one made of dots alone names a folder.
    if (pattern.back() == '.' || pattern.back() == ' ') {
        return false;
    }
    if (isReservedDeviceName(pattern)) {
        return false;
    }
    return shortestNameBytes(pattern) <= kMaxNameBytes;
}

}  // namespace pelmor::casabel
