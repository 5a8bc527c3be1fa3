#pragma once

// Splitting a command line into arguments by Windows' rules, as the C runtime builds its wide
// argument vector (CommandLineToArgvW agrees on every line that fully quoted words make up).

#include "winport/base.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace winport {

// The first word names the program and knows no escapes: it runs to the next quote when it starts
// with one, else to the first space or tab. The words after it follow the argument rules:
// 2n backslashes before a quote give n backslashes and the quote opens or closes a quoted part,
// 2n+1 give n backslashes and a literal quote, "" inside a quoted part is one literal quote, and
// other backslashes stand for themselves.
std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine);

// The words joined into one line that splitCommandLine gives back word for word: the program
// word is quoted when it holds a blank, every other word when it is empty or holds a blank or a
// quote (with its backslashes doubled before a quote and at its end). The program word knows no
// escapes, so one that holds a quote and would need quoting (a blank, a leading quote, nothing
// else) cannot be written: ERROR_INVALID_PARAMETER in the system category.
std::expected<std::wstring, std::error_code> joinCommandLine(const std::vector<std::wstring>& words);

}  // namespace winport

namespace winport {

// The process's own argument vector as it was started (the text of /proc/self/cmdline), UTF-8.
std::vector<std::string> processArguments();

// The process's command line, joined once from its argument vector; the join's error when its
// program word cannot be written. GetCommandLineW gives the same line.
const std::expected<std::wstring, std::error_code>& processCommandLine();

}  // namespace winport

using HLOCAL = HANDLE;

// An array of pointers followed by the texts, in one block released with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
// The process's command line, built once from its argument vector; valid for the process' life.
// A program word that cannot be written is quoted all the same (processCommandLine says so).
LPWSTR GetCommandLineW();
HLOCAL LocalFree(HLOCAL hMem);
