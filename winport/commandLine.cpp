#include "winport/commandLine.hpp"

#include "winport/module.hpp"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace winport {
namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> words;
    std::size_t i = 0;
    const std::size_t n = line.size();

    std::wstring program;
    if (i < n && line[i] == L'"') {
        ++i;
        while (i < n && line[i] != L'"') program += line[i++];
        if (i < n) ++i;  // the closing quote ends the word even without a blank after it
    } else {
        while (i < n && !isBlank(line[i])) program += line[i++];
    }
    words.push_back(std::move(program));

    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        std::wstring word;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t backslashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    word.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        word += L'"';
                        ++i;
                    }
                    // An even count leaves the quote to the branch below.
                } else {
                    word.append(backslashes, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    word += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace winport

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
    if (pNumArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> words;
    if (lpCmdLine == nullptr || *lpCmdLine == L'\0') {
        // An empty line stands for the running program alone.
        WCHAR path[4096];
        const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
        words.emplace_back(path, length);
    } else {
        words = winport::splitCommandLine(lpCmdLine);
    }

    std::size_t textUnits = 0;
    for (const auto& word : words) textUnits += word.size() + 1;
    const std::size_t pointerBytes = sizeof(LPWSTR) * (words.size() + 1);
    auto* block = static_cast<unsigned char*>(std::malloc(pointerBytes + textUnits * sizeof(WCHAR)));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* pointers = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + pointerBytes);
    for (std::size_t k = 0; k < words.size(); ++k) {
        pointers[k] = text;
        std::memcpy(text, words[k].data(), words[k].size() * sizeof(WCHAR));
        text += words[k].size();
        *text++ = L'\0';
    }
    pointers[words.size()] = nullptr;
    *pNumArgs = static_cast<int>(words.size());
    return pointers;
}

HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}
