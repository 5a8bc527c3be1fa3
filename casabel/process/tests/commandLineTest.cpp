/*
 * Checks the building of command lines in two ways: as exact text for a few chosen words, and as a
 * round trip in which CommandLineToArgvW splits the built line and the words must come back
 * unchanged. split and narrow are the way back, from the wide line to UTF-8 words, so results are
 * compared with the very strings that went in. The remaining tests cover programs that are refused
 * and the conversion to UTF-16 on its own.
 */
#include "casabel/process/commandLine.hpp"

#include "winport/windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    // The first call measures and the second fills. With the size passed instead of -1, no closing
    // zero is counted or written.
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
    // The words lie in the one block that CommandLineToArgvW allocated, so they are copied out
    // before LocalFree.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.line));
        const auto line = casabel::buildCommandLine(c.program, c.arguments);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(*line, c.line);
    }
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
    const auto words = split(casabel::buildCommandLine("C:\\Program Files\\app\\setup.exe", awkward).value());
    ASSERT_EQ(words.size(), awkward.size() + 1);
    EXPECT_EQ(words.front(), "C:\\Program Files\\app\\setup.exe");
    for (std::size_t i = 0; i < awkward.size(); ++i) EXPECT_EQ(words[i + 1], awkward[i]) << i;
}

TEST(CommandLine, TheProgramComesBackAsWrittenByTheRuleForTheFirstWord) {
    // The first word knows no escapes: backslashes before its closing quote stay as they are.
    const std::vector<std::string> programs{
        "setup",
        "C:\\dir\\",
        "C:\\a b\\\\",
        "\\\\server\\share\\x.exe",
        "C:\\Program Files\\app\\setup.exe",
        "Grüße\\日本\\",
        "",
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program);
        // The arguments behind the program show where its word ended: had its last backslash
        // escaped the closing quote, they would have run into it.
        const auto line = casabel::buildCommandLine(program, {"C:\\dir\\", "x"});
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(split(*line), (std::vector<std::string>{program, "C:\\dir\\", "x"}));
    }
}

TEST(CommandLine, AProgramTheFirstWordCannotCarryIsRefused) {
    const std::error_code invalid(ERROR_INVALID_PARAMETER, std::system_category());
    // The explicit length 3 keeps the zero byte, at which a string built from the pointer alone
    // would stop.
    for (const std::string& program : {std::string("a\"b.exe"), std::string("\""), std::string("C:\\x\"", 5),
                                      std::string("a\0b", 3)}) {
        SCOPED_TRACE(program);
        const auto line = casabel::buildCommandLine(program, {"x"});
        ASSERT_FALSE(line.has_value()) << narrow(*line);
        EXPECT_EQ(line.error(), invalid);
    }
}

TEST(CommandLine, ToWideGivesUtf16AndKeepsInvalidBytes) {
    EXPECT_EQ(casabel::toWide(""), L"");
    EXPECT_EQ(casabel::toWide("a\xC3\xA9"), L"a\u00E9");
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    const std::wstring pair = casabel::toWide("\xF0\x9F\x98\x80");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
    // Bytes that are no UTF-8 stay what they are on their way to another program.
    EXPECT_EQ(casabel::toWide("a\xFF"), std::wstring(L"a") + wchar_t(0xDCFF));
}

}  // namespace
