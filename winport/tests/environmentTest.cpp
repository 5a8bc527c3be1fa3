/*
 * Checks the lengths and last-error codes that the Windows environment and system directory calls
 * return, and what APPDATA falls back to when unset. The tests change the real process environment
 * with setenv and unsetenv, then read it back through the Windows calls. A SavedVariable made
 * before the first change puts the old state back at scope exit.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "winport/windows.hpp"

namespace {

// Restores one variable after a test.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name) {
        // Copied, because a later setenv or unsetenv may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~SavedVariable() {
        if (value_) {
            ::setenv(name_, value_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was unset, which differs from being set to "".
    std::optional<std::string> value_;
};

TEST(Environment, SizesValuesAsWindowsDoes) {
    SavedVariable saved("WINPORT_TEST_VALUE");
    ::setenv("WINPORT_TEST_VALUE", "abcdef", 1);
    char small[4];
    // Too small a buffer gives the size needed with the terminator, 6 + 1; a successful read gives
    // the length without it, 6.
    EXPECT_EQ(GetEnvironmentVariableA("WINPORT_TEST_VALUE", small, sizeof small), 7u);
    char buffer[16];
    EXPECT_EQ(GetEnvironmentVariableA("WINPORT_TEST_VALUE", buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "abcdef");

    ::setenv("WINPORT_TEST_VALUE", "\xC3\xBC", 1);
    wchar_t wide[4];
    // The two UTF-8 bytes become one wide character, so the length is 1.
    EXPECT_EQ(GetEnvironmentVariableW(L"WINPORT_TEST_VALUE", wide, 4), 1u);
    EXPECT_EQ(std::wstring(wide), L"\u00FC");

    ::setenv("WINPORT_TEST_VALUE", "", 1);
    // An empty and a missing variable both return 0, and only the last error tells them apart. A
    // stale error set here shows that the call resets it.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_EQ(GetEnvironmentVariableA("WINPORT_TEST_VALUE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    ::unsetenv("WINPORT_TEST_VALUE");
    EXPECT_EQ(GetEnvironmentVariableA("WINPORT_TEST_VALUE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Environment, MissingAppDataIsTheDesktopConfigFolder) {
    SavedVariable appData("APPDATA"), config("XDG_CONFIG_HOME"), home("HOME");
    char buffer[256];
    struct Case {
        const char* appData;
        const char* config;
        const char* home;
        const char* expected;  // nullptr: not found
    };
    // An empty APPDATA still counts as set, but an empty XDG_CONFIG_HOME is passed over for HOME's
    // .config.
    const Case cases[] = {
        {"/roaming", "/xdg", "/home/u", "/roaming"},
        {"", "/xdg", "/home/u", ""},
        {nullptr, "/xdg", "/home/u", "/xdg"},
        {nullptr, "", "/home/u", "/home/u/.config"},
        {nullptr, nullptr, "/home/u", "/home/u/.config"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        auto put = [](const char* name, const char* value) {
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        put("APPDATA", c.appData);
        put("XDG_CONFIG_HOME", c.config);
        put("HOME", c.home);
        const DWORD n = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
        if (c.expected) {
            EXPECT_EQ(std::string(buffer, n), c.expected);
        } else {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
        }
    }
}

TEST(SystemDirectory, IsTheSystemsProgramFolderSizedAsWindowsDoes) {
    wchar_t small[4];
    // "/usr/bin" has 8 characters, so 4 are too few and the answer is 9, terminator included.
    EXPECT_EQ(GetSystemDirectoryW(small, 4), 9u);
    wchar_t buffer[16];
    EXPECT_EQ(GetSystemDirectoryW(buffer, 16), 8u);
    EXPECT_EQ(std::wstring(buffer), L"/usr/bin");
}

}  // namespace
