#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace casabel {

// UTF-8 to UTF-16; invalid bytes become the replacement character on Windows and travel unchanged
// (as lone surrogates that the process layer turns back into them) elsewhere.
std::wstring toWide(const std::string& text);

// One command-line word, always in double quotes, that a program splitting its command line by
// the Windows rules reads back as `text`.
std::wstring quoteArgument(const std::string& text);

// The program in double quotes, read back as written by the rule for the first word (no
// escapes); ERROR_INVALID_PARAMETER in the system category for a program holding a double quote
// or a zero byte, which that rule cannot carry.
std::expected<std::wstring, std::error_code> quoteProgram(const std::string& program);

// The quoted program, then each quoted argument after one space; the program's error when it
// cannot be quoted.
std::expected<std::wstring, std::error_code> buildCommandLine(const std::string& program,
                                                              const std::vector<std::string>& arguments);

}  // namespace casabel
