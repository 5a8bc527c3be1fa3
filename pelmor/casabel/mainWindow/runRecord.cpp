/*
 * Keeps a file beside a run from which a later start can tell what a killed run left undone. begin
 * writes the first line, an 'o' entry for the output folder and an 'i' entry per input, then keeps
 * a descriptor open; finished appends a 'd' entry per result, and end closes and removes the file.
 * takeLostRun parses the same layout and insists on that order. One mutex covers finished and end,
 * which may run on different threads.
 */
#include "pelmor/casabel/mainWindow/runRecord.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "casabel/crash/privateFiles.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::casabel {

namespace {

// A record that begins otherwise is refused with bad_message, so a changed entry layout needs a
// changed line here.
constexpr std::string_view kFirstLine = "pelmor run record 1\n";

// "{kind} {bytes}:{path}\n": the length carries a path whatever its characters, line breaks too.
std::string entry(char kind, const std::filesystem::path& path) {
    // The size counts bytes of UTF-8, not characters: kind 'd' with "/a/b" becomes "d 4:/a/b" and
    // a line break.
    const std::string text = trellin::pathToUtf8(path);
    return std::string(1, kind) + ' ' + std::to_string(text.size()) + ':' + text + '\n';
}

struct Entry {
    char kind = 0;
    std::string_view text;
};

// The next entry, taken off the front of the rest; nullopt for anything else.
std::optional<Entry> nextEntry(std::string_view& rest) {
    if (rest.size() < 4 || rest[1] != ' ') return std::nullopt;
    std::size_t size = 0;
    const char* digits = rest.data() + 2;
    const auto [end, ec] = std::from_chars(digits, rest.data() + rest.size(), size);
    // When the digits run to the very end, *end is the terminating null of the string behind the
    // view. The rest must therefore reach to the end of a std::string, as it does in takeLostRun.
    if (ec != std::errc() || end == digits || *end != ':') return std::nullopt;
    const std::size_t from = static_cast<std::size_t>(end - rest.data()) + 1;
    // For "d 4:/a/b" and its line break, from is 4 and 5 bytes remain, just enough for the path
    // and the break. An entry cut short fails here.
    if (rest.size() - from < size + 1 || rest[from + size] != '\n') return std::nullopt;
    Entry found{rest[0], rest.substr(from, size)};
    rest.remove_prefix(from + size + 1);
    return found;
}

}  // namespace

std::filesystem::path RunRecord::fileIn(const std::filesystem::path& applicationFolder) {
    return applicationFolder / "run-in-progress.txt";
}

std::expected<std::shared_ptr<RunRecord>, std::error_code> RunRecord::begin(
    const std::filesystem::path& file, const std::filesystem::path& outputFolder,
    const std::vector<std::filesystem::path>& inputs) {
    std::string text(kFirstLine);
    text += entry('o', outputFolder);
    for (const auto& input : inputs) text += entry('i', input);
    if (const auto ec = ::casabel::crash::writePrivateFile(file, text)) return std::unexpected(ec);
    // O_APPEND puts each write at the end of the file, O_NOFOLLOW refuses a link in its place, and
    // O_CLOEXEC keeps the descriptor from programs started later.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // errno is saved before the removal, which may change it. The file goes because a run that
        // did not start must not be reported as lost.
        const std::error_code ec(errno, std::generic_category());
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return std::unexpected(ec);
    }
    return std::shared_ptr<RunRecord>(new RunRecord(file, descriptor));
}

RunRecord::RunRecord(std::filesystem::path file, int descriptor) : file_(std::move(file)), descriptor_(descriptor) {}

RunRecord::~RunRecord() { end(); }

void RunRecord::end() {
    std::lock_guard lock(mutex_);
    // The destructor calls this again after an explicit end; a second close could hit a descriptor
    // number already reused.
    if (ended_) return;
    ended_ = true;
    ::close(descriptor_);
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    if (ec) TRELLIN_LOG_WARNING << "run: the record " << trellin::pathToUtf8(file_) << " cannot be removed: " << ec.message();
}

void RunRecord::finished(const std::filesystem::path& input) {
    const std::string text = entry('d', input);
    std::lock_guard lock(mutex_);
    if (failed_ || ended_) return;
    ssize_t written;
    // A write interrupted before it took any byte fails with EINTR, so repeating the whole entry
    // duplicates nothing.
    do written = ::write(descriptor_, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    // A short write leaves a torn entry: nothing more is appended after it.
    if (written == static_cast<ssize_t>(text.size())) return;
    failed_ = true;
    TRELLIN_LOG_WARNING << "run: the record " << trellin::pathToUtf8(file_) << " cannot be written: "
                        << (written < 0 ? std::error_code(errno, std::generic_category()).message()
                                        : std::string("the disk took only part of an entry"));
}

std::expected<std::optional<LostRun>, std::error_code> takeLostRun(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        // A missing file may come with this error too; others, such as a folder that cannot be
        // searched, are passed on.
        if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec);
        return std::nullopt;
    }
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) ec = std::make_error_code(std::errc::io_error);
    }
    // Read or not, it is told once only.
    std::error_code removed;
    std::filesystem::remove(file, removed);
    if (ec) return std::unexpected(ec);

    const auto bad = std::unexpected(std::make_error_code(std::errc::bad_message));
    std::string_view rest(text);
    if (!rest.starts_with(kFirstLine)) return bad;
    rest.remove_prefix(kFirstLine.size());
    LostRun lost;
    std::vector<std::string_view> inputs;
    // These views, like those in inputs, point into text, which has to stay unchanged until the
    // paths are built.
    std::unordered_set<std::string_view> done;
    const auto output = nextEntry(rest);
    if (!output || output->kind != 'o') return bad;
    lost.outputFolder = trellin::pathFromUtf8(output->text);
    while (!rest.empty()) {
        const auto next = nextEntry(rest);
        if (!next) return bad;
        // begin writes all inputs before any result can be appended, so an 'i' after a 'd' marks a
        // broken record.
        if (next->kind == 'i' && done.empty()) {
            inputs.push_back(next->text);
        } else if (next->kind == 'd') {
            done.insert(next->text);
        } else {
            return bad;
        }
    }
    lost.total = inputs.size();
    for (const std::string_view input : inputs) {
        // Inputs a, b and c with a 'd' for b give total 3, done 1 and notDone a, c. A result
        // recorded twice counts once, since done is a set.
        if (done.contains(input))
            ++lost.done;
        else
            lost.notDone.push_back(trellin::pathFromUtf8(input));
    }
    return lost;
}

}  // namespace pelmor::casabel
