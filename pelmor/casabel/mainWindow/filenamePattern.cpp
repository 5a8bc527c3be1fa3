#include "pelmor/casabel/mainWindow/filenamePattern.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "pelmor/casabel/data/utf8Text.hpp"

namespace pelmor::casabel {

namespace {

// A file-name component holds 255 bytes; the job appends an extension of at least 4 (".jpg").
constexpr std::size_t kMaxFixedBytes = 255 - 4;
constexpr std::array<std::string_view, 4> kKnownTokens = {"{name}", "{counter}", "{width}", "{date}"};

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

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever extension follows.
bool isReservedDeviceName(std::string_view pattern) {
    std::string_view base = pattern.substr(0, pattern.find('.'));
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

// The pattern's text that every output name contains: everything but the known tokens.
std::size_t fixedBytes(std::string_view pattern) {
    std::size_t total = pattern.size();
    for (const std::string_view token : kKnownTokens) {
        for (std::size_t at = pattern.find(token); at != std::string_view::npos; at = pattern.find(token, at + 1)) {
            total -= token.size();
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
    if (pattern.find('{') == std::string::npos && isReservedDeviceName(pattern)) {
        return false;
    }
    return fixedBytes(pattern) <= kMaxFixedBytes;
}

}  // namespace pelmor::casabel
