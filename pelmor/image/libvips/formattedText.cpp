/*
 * Formats printf-style arguments into a string in two passes, the first only to measure the
 * length.
 */
#include "pelmor/image/libvips/formattedText.hpp"

#include <cstdio>

namespace pelmor::image {

std::string formattedText(const char* format, va_list arguments) {
    // Measuring uses up its list, so it reads a copy and leaves the caller's for the second pass.
    va_list measure;
    va_copy(measure, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

}  // namespace pelmor::image
