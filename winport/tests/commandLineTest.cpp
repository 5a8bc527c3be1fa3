/*
 * Checks how a command line is split into words, how words are joined into a line that splits back
 * the same, and that the process's own line gives its arguments back. The split tests run tables
 * of lines through argv; the join tests compare words rather than the exact line. The last test
 * covers the console names passed to freopen_s.
 */
#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> argv(const wchar_t* line) {
    int count = -1;
    LPWSTR* words = CommandLineToArgvW(line, &count);
    // The words are copied out before LocalFree releases the array. The entry after the last word
    // must be null, as in a C argv.
    std::vector<std::wstring> out(words, words + count);
    EXPECT_EQ(words[count], nullptr);
    LocalFree(words);
    return out;
}

struct Split {
    const wchar_t* line;
    std::vector<std::wstring> words;
};

TEST(CommandLineToArgvW, FollowsTheWindowsRulesForArguments) {
    // Backslashes count as escapes only before a quote. Three and a quote give one backslash and a
    // literal quote; four and a quote give two backslashes, and the quote opens quoting, so the
    // blank in "b c" stays in the word. A doubled quote inside quotes is one literal quote and
    // quoting goes on, which keeps " c d" in the same word.
    const std::vector<Split> cases{
        {LR"(p "a b c" d e)", {L"p", L"a b c", L"d", L"e"}},
        {LR"(p "ab\"c" "\\" d)", {L"p", L"ab\"c", L"\\", L"d"}},
        {LR"(p a\\\b d"e f"g h)", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
        {LR"(p a\\\"b c d)", {L"p", L"a\\\"b", L"c", L"d"}},
        {LR"(p a\\\\"b c" d e)", {L"p", L"a\\\\b c", L"d", L"e"}},
        {LR"(p a"b"" c d)", {L"p", L"ab\" c d"}},
        {L"p \"\" x", {L"p", L"", L"x"}},
        {L"p   \t spaced\t\t", {L"p", L"spaced"}},
        {L"p \"unterminated quote", {L"p", L"unterminated quote"}},
        {L"p trailing\\", {L"p", L"trailing\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(argv(c.line), c.words);
    }
}

TEST(CommandLineToArgvW, TheProgramWordKnowsNoEscapes) {
    // The backslashes before the closing quote of "C:\dir\\" both stay; in a later argument they
    // would shrink to one. An empty pair of quotes is an empty program word, not a missing one.
    const std::vector<Split> cases{
        {LR"("C:\Program Files\a b\x.exe" arg)", {L"C:\\Program Files\\a b\\x.exe", L"arg"}},
        {LR"(C:\dir\\x.exe "a")", {L"C:\\dir\\\\x.exe", L"a"}},
        {LR"("C:\dir\\" a)", {L"C:\\dir\\\\", L"a"}},
        {L"\"\" a", {L"", L"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(argv(c.line), c.words);
    }
}

TEST(CommandLineToArgvW, AnEmptyLineNamesTheRunningProgram) {
    WCHAR path[4096];
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    EXPECT_EQ(argv(L""), std::vector<std::wstring>{std::wstring(path, length)});
    int count = 0;
    EXPECT_EQ(CommandLineToArgvW(L"p", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    LocalFree(CommandLineToArgvW(L"p", &count));
}

}  // namespace

namespace {

TEST(JoinCommandLine, SplitsBackIntoTheSameWords) {
    // An empty word, a blank or a tab needs quotes to survive, and backslashes before a quote need
    // doubling. A trailing backslash must not swallow a closing quote.
    const std::vector<std::vector<std::wstring>> cases{
        {L"/opt/pelmor/pelmor"},
        {L"/opt/my tools/pelmor", L"--help"},
        {L"p", L"a b", L"", L"tab\there"},
        {L"p", L"say \"hi\"", L"back\\slash", L"trailing\\", L"both \\\"", L"\\\\\""},
        {L"p", L"gr\u00f6\u00dfe", L"\u65e5\u672c"},
        // The program word knows no escapes, but a quote without a blank needs none.
        {L"/opt/a\"b/pelmor", L"--help"},
        {L"C:\\x\"", L"a"},
        {L""},
    };
    for (const auto& words : cases) {
        const auto line = winport::joinCommandLine(words);
        ASSERT_TRUE(line.has_value());
        // The narrowed line only serves the failure message; characters outside ASCII do not come
        // through it intact.
        EXPECT_EQ(winport::splitCommandLine(*line), words) << std::string(line->begin(), line->end());
    }
}

TEST(JoinCommandLine, AProgramWordThatCannotBeWrittenIsAnError) {
    const std::error_code invalid(ERROR_INVALID_PARAMETER, std::system_category());
    // A blank forces quotes around the program word, but a quote inside would end them early, and
    // there is no escape for it. A leading quote would itself be read as the opening one.
    for (const std::wstring program : {L"/opt/a\"b --x/pelmor", L"\"lead", L"tab\"\tx", L"\""}) {
        const auto line = winport::joinCommandLine({program, L"--help"});
        ASSERT_FALSE(line.has_value()) << std::string(line->begin(), line->end());
        EXPECT_EQ(line.error(), invalid);
    }
}

TEST(GetCommandLineW, GivesThisProcessesArgumentsBack) {
    const std::vector<std::string> own = winport::processArguments();
    ASSERT_FALSE(own.empty());
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(count), own.size());
    for (int i = 0; i < count; ++i) {
        char narrow[4096];
        // The length -1 includes the terminator, so even an empty argument gives n = 1 and passes
        // the check below.
        const int n = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, narrow, sizeof(narrow), nullptr, nullptr);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(narrow), own[static_cast<std::size_t>(i)]);
    }
    LocalFree(words);
    // One line for the life of the process.
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());
}

TEST(AttachConsole, SucceedsWhileTheStandardStreamsAreOpen) {
    EXPECT_TRUE(AttachConsole(ATTACH_PARENT_PROCESS));
    // The console names keep the streams as the process got them.
    FILE* stream = nullptr;
    EXPECT_EQ(freopen_s(&stream, "CONOUT$", "w", stdout), 0);
    EXPECT_EQ(stream, stdout);
    // The stream still holds stdout from the call before, so finding stdin afterwards shows that
    // this call set it.
    EXPECT_EQ(freopen_s(&stream, "CONIN$", "r", stdin), 0);
    EXPECT_EQ(stream, stdin);
}

}  // namespace
