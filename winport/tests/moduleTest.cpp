/*
 * Checks GetModuleFileNameW against the path that /proc/self/exe links to, with a buffer that just
 * fits, one that is a character short, and a handle that belongs to no module. The return value
 * and the last error are checked together, since a cut-off name still returns a nonzero count.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "winport/windows.hpp"

namespace {

std::wstring expectedPath() {
    const std::string narrow = std::filesystem::read_symlink("/proc/self/exe").string();
    std::wstring wide(narrow.size(), L'\0');
    // UTF-8 never needs more wide characters than bytes, so the byte count is room enough; a
    // two-byte letter yields one, and the resize drops the rest.
    const int n = MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n));
    return wide;
}

TEST(ModuleFileName, WholeNameWhenItFits) {
    const std::wstring expected = expectedPath();
    std::wstring buffer(expected.size() + 1, L'#');
    // A stale error set beforehand shows that success resets it.
    SetLastError(ERROR_GEN_FAILURE);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(buffer.substr(0, n), expected);
    EXPECT_EQ(buffer[n], L'\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer.data(), static_cast<DWORD>(buffer.size())), n);
}

TEST(ModuleFileName, CutOffNameReturnsTheBufferSize) {
    const std::wstring expected = expectedPath();
    const DWORD size = static_cast<DWORD>(expected.size());  // one short of the terminating zero
    std::wstring buffer(size, L'#');
    // A 10-character path in a buffer of 10 leaves 9 characters and the zero, and returns 10.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), size), size);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(buffer.substr(0, size - 1), expected.substr(0, size - 1));
    EXPECT_EQ(buffer[size - 1], L'\0');
}

TEST(ModuleFileName, UnknownModuleFails) {
    wchar_t buffer[MAX_PATH];
    EXPECT_EQ(GetModuleHandleW(L"other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The address of a local serves as a handle that is not null but names no module.
    char other;
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&other), buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
