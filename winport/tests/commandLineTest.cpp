#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> argv(const wchar_t* line) {
    int count = -1;
    LPWSTR* words = CommandLineToArgvW(line, &count);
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
