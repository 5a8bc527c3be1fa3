#pragma once

#include <cstdarg>
#include <string>

namespace pelmor::image {

// A C library's message, printf's format and its arguments, as text; the arguments are used up.
std::string formattedText(const char* format, va_list arguments);

}  // namespace pelmor::image
