/*
 * Turns a failed move or creation into a sentence for the user, but only when both the error code
 * and the name's own characters point to a file system that refuses such names.
 */
#include "pelmor/image/files/storableName.hpp"

#include <cerrno>
#include <vector>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

// Holds "/", so pass a single name: a path's separators would be reported as refused.
constexpr std::string_view kRefused = "\"*/:<>?\\|";

}  // namespace

std::optional<std::string> unstorableNameWords(std::string_view name, std::error_code error) {
    // Another category's numbers mean other things; 0 matches none of the codes below.
    const int value = error.category() == std::generic_category() || error.category() == std::system_category()
                          ? error.value()
                          : 0;
    if (value != ENOENT && value != EPERM && value != EINVAL && value != EILSEQ) {
        return std::nullopt;
    }
    // Each refused character once, in the order the name holds them.
    std::string refused;
    bool control = false;
    for (const char c : name) {
        // Without the cast, UTF-8 bytes would be negative where char is signed, and count as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            control = true;
        } else if (kRefused.find(c) != std::string_view::npos && refused.find(c) == std::string::npos) {
            refused += c;
        }
    }
    // ENOENT or EPERM alone can have other causes. Past here `said` has an entry, which front()
    // needs.
    if (refused.empty() && !control) {
        return std::nullopt;
    }
    // ":", "?" or control characters
    std::vector<std::string> said;
    for (const char c : refused) {
        said.push_back(fmt::format("\"{}\"", c));
    }
    if (control) {
        said.emplace_back("control characters");
    }
    std::string which = said.front();
    for (std::size_t i = 1; i < said.size(); ++i) {
        // "a*b?c" gives "*" or "?"; a tab added gives "*", "?" or control characters.
        which += (i + 1 == said.size() ? " or " : ", ") + said[i];
    }
    return fmt::format("This disk cannot store the name \"{}\": its file system allows no {} in a name", name, which);
}

}  // namespace pelmor::image
