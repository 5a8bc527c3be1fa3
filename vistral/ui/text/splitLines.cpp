/*
 * Cuts a text into views of the caller's buffer without copying, so the lines must not outlive
 * that buffer.
 */
#include "vistral/ui/text/splitLines.hpp"

namespace vistral::ui {

namespace {

std::string_view dropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
        lines.push_back(dropCarriageReturn(text.substr(start, nl - start)));
        start = nl + 1;
    }
    // After a final '\n', start equals the size, which substr accepts: "a\r\nb\n" gives "a", "b"
    // and "".
    lines.push_back(dropCarriageReturn(text.substr(start)));
    return lines;
}

}  // namespace vistral::ui
