#include "pelmor/image/files/svgContent.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "pelmor/image/files/fileStart.hpp"

namespace pelmor::image {

bool holdsSvg(int descriptor) {
    // An SVG's root element comes after at most a declaration, a few comments and a document type.
    const std::string head = fileStart(descriptor, 4096);
    std::string_view text(head);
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
