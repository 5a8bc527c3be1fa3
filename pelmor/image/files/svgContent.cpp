#include "pelmor/image/files/svgContent.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace pelmor::image {

bool holdsSvg(int descriptor) {
    // An SVG's root element comes after at most a declaration, a few comments and a document type.
    std::array<char, 4096> head{};
    ssize_t got = 0;
    do {
        got = ::pread(descriptor, head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return false;
    }
    std::string_view text(head.data(), static_cast<std::size_t>(got));
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (text.starts_with("<svg")) {
        return true;
    }
    const bool markup = text.starts_with("<?xml") || text.starts_with("<!--") || text.starts_with("<!DOCTYPE");
    return markup && text.find("<svg") != std::string_view::npos;
}

}  // namespace pelmor::image
