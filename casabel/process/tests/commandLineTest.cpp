#include "casabel/process/commandLine.hpp"

#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

// What a program given this command line finds in its argument vector.
std::vector<std::string> split(const std::wstring& line) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(narrow(words[i]));
    LocalFree(words);
    return out;
}

struct Written {
    std::string program;
    std::vector<std::string> arguments;
    std::wstring line;
};

TEST(CommandLine, QuotesEveryWordAndEscapesQuotesAndBackslashesBeforeThem) {
    const std::vector<Written> cases{
        {"explorer", {"C:\\a b\\c.txt"}, L"\"explorer\" \"C:\\a b\\c.txt\""},
        {"p", {"say \"hi\""}, L"\"p\" \"say \\\"hi\\\"\""},
        {"p", {}, L"\"p\""},
        {"p", {""}, L"\"p\" \"\""},
        {"p", {"C:\\dir\\", "next"}, L"\"p\" \"C:\\dir\\\\\" \"next\""},
        {"p", {"a\\\"b"}, L"\"p\" \"a\\\\\\\"b\""},
        {"p", {"a\\\\b"}, L"\"p\" \"a\\\\b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(casabel::buildCommandLine(c.program, c.arguments), c.line) << narrow(c.line);
}

TEST(CommandLine, SplittingGivesEveryArgumentBackUnchanged) {
    const std::vector<std::string> awkward{
        "plain",
        "two words",
        "\ttab\t",
        "",
        "\"",
        "\"quoted\"",
        "say \"hi\" now",
        "C:\\dir\\",
        "C:\\dir with space\\",
        "\\",
        "\\\\",
        "a\\\"b",
        "a\\\\\"b\\\\",
        "back\\slash\\in\\middle",
        "\"\"",
        "--",
        "Grüße aus Köln",
        "日本語のフォルダ\\",
        "emoji 😀 \"quote\"",
        "%PATH% & | < > ^",
    };
    const auto words = split(casabel::buildCommandLine("C:\\Program Files\\app\\setup.exe", awkward));
    ASSERT_EQ(words.size(), awkward.size() + 1);
    EXPECT_EQ(words.front(), "C:\\Program Files\\app\\setup.exe");
    for (std::size_t i = 0; i < awkward.size(); ++i) EXPECT_EQ(words[i + 1], awkward[i]) << i;
}

TEST(CommandLine, ToWideGivesUtf16AndReplacesInvalidBytes) {
    EXPECT_EQ(casabel::toWide(""), L"");
    EXPECT_EQ(casabel::toWide("a\xC3\xA9"), L"a\u00E9");
    const std::wstring pair = casabel::toWide("\xF0\x9F\x98\x80");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
    EXPECT_EQ(casabel::toWide("a\xFF"), L"a\uFFFD");
}

}  // namespace
