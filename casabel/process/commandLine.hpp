#pragma once

#include <string>
#include <vector>

namespace casabel {

// UTF-8 to UTF-16; invalid bytes become the replacement character.
std::wstring toWide(const std::string& text);

// One command-line word, always in double quotes, that a program splitting its command line by
// the Windows rules reads back as `text`.
std::wstring quoteArgument(const std::string& text);

// The quoted program, then each quoted argument after one space.
std::wstring buildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace casabel
