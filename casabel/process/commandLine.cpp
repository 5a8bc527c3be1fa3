#include "casabel/process/commandLine.hpp"

#include <string_view>
#include <utility>

#include "winport/windows.hpp"
#ifndef _WIN32
#include "winport/detail/byteText.hpp"
#endif

namespace casabel {

std::wstring toWide(const std::string& text) {
#ifndef _WIN32
    // Paths are bytes here: a program started gets each argument unchanged, UTF-8 or not.
    return winport::widenBytes(text);
#else
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
#endif
}

std::wstring quoteArgument(const std::string& text) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : toWide(text)) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes mean something only before a quote: there each is doubled and the quote
        // gets one more, so that a folder path like C:\dir\ or a\"b arrives unchanged.
        out.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += unit;
    }
    // The closing quote must stay a quote.
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

std::expected<std::wstring, std::error_code> quoteProgram(const std::string& program) {
    // The first word knows no escapes: it runs from its quote to the next one, backslashes and
    // all. A quote, or a zero that ends the line, cannot be carried in it.
    if (program.find_first_of(std::string_view("\"\0", 2)) != std::string::npos)
        return std::unexpected(std::error_code(ERROR_INVALID_PARAMETER, std::system_category()));
    return L"\"" + toWide(program) + L"\"";
}

std::expected<std::wstring, std::error_code> buildCommandLine(const std::string& program,
                                                              const std::vector<std::string>& arguments) {
    auto quoted = quoteProgram(program);
    if (!quoted) return quoted;
    std::wstring line = std::move(*quoted);
    for (const auto& argument : arguments) {
        line += L' ';
        line += quoteArgument(argument);
    }
    return line;
}

}  // namespace casabel
