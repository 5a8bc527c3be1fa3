/*
 * Converts between a single command line and separate words, and builds the running process's own
 * line. The arguments are read as bytes, widened to UTF-16 and joined with the quoting that
 * splitCommandLine undoes. The joined line is built once and kept for the life of the process,
 * while CommandLineToArgvW allocates a new block on each successful call, which the caller gives
 * back through LocalFree.
 */
#include "winport/commandLine.hpp"

#include "winport/module.hpp"

#include "winport/text.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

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
    // Pushed even when empty, so the result holds at least one word: an empty line gives one empty
    // program name.
    words.push_back(std::move(program));

    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        std::wstring word;
        // Starts afresh for each word. Blanks belong to the word while it is set, so a quote that
        // is never closed takes in the rest of the line.
        bool quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t backslashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one
                    // makes the quote literal. With two, one backslash is added and the quote is
                    // left in place to switch the quoted state.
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
                // The state stays quoted after a doubled quote: "a""b" is the one word a"b.
                // Outside a quoted part the same pair opens and closes at once and adds nothing,
                // which is how an empty word is written.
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

namespace {

// Without quotes an empty word would vanish, since the splitter skips runs of blanks. Backslashes
// alone need no quoting because they are literal unless a quote follows.
bool needsQuotes(const std::wstring& word) {
    return word.empty() || word.find_first_of(L" \t\"") != std::wstring::npos;
}

// Backslashes are held back as a count until the next character shows whether they stand before a
// quote, since only then must they be doubled.
void appendQuoted(std::wstring& line, const std::wstring& word) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a quote becomes 1 * 2 + 1 = 3: two that read back as one, and
            // one that escapes the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    // Doubled, so that the closing quote stays a quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures and the second fills a buffer of that size. If measuring
    // reports nothing, the result is an empty string.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), needed);
    return out;
}

// The program word runs from a leading quote to the next one, or else to the first blank.
bool needsProgramQuotes(const std::wstring& word) {
    return word.empty() || word.front() == L'"' || word.find_first_of(L" \t") != std::wstring::npos;
}

// Each word after the program, after one space.
void appendArguments(std::wstring& line, const std::vector<std::wstring>& words) {
    // Starts at 1 because the caller has already written the program word. With no words the loop
    // does not run.
    for (std::size_t k = 1; k < words.size(); ++k) {
        line += L' ';
        if (needsQuotes(words[k])) {
            appendQuoted(line, words[k]);
        } else {
            line += words[k];
        }
    }
}

}  // namespace

std::expected<std::wstring, std::error_code> joinCommandLine(const std::vector<std::wstring>& words) {
    std::wstring line;
    if (!words.empty()) {
        const std::wstring& program = words.front();
        // A quote in the middle of a program word without blanks may stay bare: the splitter reads
        // such a word up to the first blank and keeps quotes as ordinary characters.
        if (!needsProgramQuotes(program)) {
            line = program;
        } else if (program.find(L'"') == std::wstring::npos) {
            line = L'"' + program + L'"';
        } else {
            return std::unexpected(std::error_code(ERROR_INVALID_PARAMETER, std::system_category()));
        }
    }
    appendArguments(line, words);
    return line;
}

std::vector<std::string> processArguments() {
    // Each argument ends in a zero byte, so empty arguments survive: an "a" followed by two zero
    // bytes gives "a" and an empty word.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // A last argument without its zero byte is still taken, up to the end of the text.
        if (end == std::string::npos) end = all.size();
        words.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return words;
}

const std::expected<std::wstring, std::error_code>& processCommandLine() {
    // The language runs this initialiser once even when threads race for it. A failed join is kept
    // as well and not tried again.
    static const std::expected<std::wstring, std::error_code> line = [] {
        std::vector<std::wstring> words;
        for (const auto& word : processArguments()) words.push_back(wide(word));
        return joinCommandLine(words);
    }();
    return line;
}

}  // namespace winport

LPWSTR GetCommandLineW() {
    static std::once_flag once;
    static std::wstring line;
    // Every caller gets the same writable buffer, so a change made by one is seen by the others.
    std::call_once(once, [] {
        if (const auto& joined = winport::processCommandLine()) {
            line = *joined;
            return;
        }
        // Quoted all the same: the arguments after it still split as they were given.
        std::vector<std::wstring> words;
        for (const auto& word : winport::processArguments()) words.push_back(winport::wide(word));
        line = L'"' + words.front() + L'"';
        winport::appendArguments(line, words);
    });
    return line.data();
}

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
    // One pointer more than there are words, for the closing null. For "a" and "bc" the block
    // holds three pointers and then 2 + 3 = 5 characters, terminators included.
    const std::size_t pointerBytes = sizeof(LPWSTR) * (words.size() + 1);
    auto* block = static_cast<unsigned char*>(std::malloc(pointerBytes + textUnits * sizeof(WCHAR)));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The pointers come first because malloc's result is aligned for them; the text behind them
    // needs no stricter alignment.
    auto* pointers = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + pointerBytes);
    for (std::size_t k = 0; k < words.size(); ++k) {
        pointers[k] = text;
        std::memcpy(text, words[k].data(), words[k].size() * sizeof(WCHAR));
        text += words[k].size();
        *text++ = L'\0';
    }
    // Ends the array as argv does; the count given to the caller leaves this entry out.
    pointers[words.size()] = nullptr;
    *pNumArgs = static_cast<int>(words.size());
    return pointers;
}

// Must stay paired with the malloc in CommandLineToArgvW. Null is accepted, as free ignores it,
// and the null result means success.
HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}
