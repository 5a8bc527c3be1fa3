/*
 * Turns the results of a run's files into log lines and into the entries of a message box. Each
 * result is logged before the mutex is taken; the count and the kept entries change only under it.
 * The list for the box is built under the same mutex, which is released before the box opens, so
 * workers can go on recording while the user reads.
 */
#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::casabel {

namespace {

using vistral::ui::MessageBox;

// Neighbouring parts that stay whole are joined into one, so the message, the colon and the first
// words of the reason form a single part. A part to shorten stands alone.
void appendPart(MessageBox::ListEntry& entry, std::string_view text, bool shortened) {
    if (text.empty()) return;
    if (!shortened && !entry.empty() && !entry.back().shortened) {
        entry.back().text += text;
    } else {
        entry.push_back(MessageBox::ListPart{std::string(text), shortened});
    }
}

// The reason with each of the file's paths and names in it as a part to shorten: a path may be far
// wider than the box, the words around it say why the file failed.
void appendReason(MessageBox::ListEntry& entry, std::string_view reason, const pelmor::image::JobFileResult& result) {
    std::vector<std::string> paths;
    for (const auto& path : {result.output, result.input, result.output.parent_path(), result.input.parent_path(),
                             result.output.filename(), result.input.filename()}) {
        std::string text = trellin::pathToUtf8(path);
        // One-byte texts such as "/" or "." would match all over the reason. An empty one would
        // match with length 0, and the loop below would stop moving forward.
        if (text.size() > 1) paths.push_back(std::move(text));
    }
    // At the same place the longer path wins: a file's path starts with its folder's.
    std::ranges::sort(paths, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    while (!reason.empty()) {
        std::size_t at = std::string_view::npos;
        std::size_t length = 0;
        for (const std::string& path : paths) {
            const std::size_t found = reason.find(path);
            // A path that is not found gives npos, which is never less than at, so it drops out by
            // itself.
            if (found < at) {
                at = found;
                length = path.size();
            }
        }
        // With no path left, at is npos and this takes the whole rest. For the input /a/b.png,
        // "cannot open /a/b.png: denied" gives "cannot open ", the path to shorten, and ":
        // denied".
        appendPart(entry, reason.substr(0, at), false);
        if (at == std::string_view::npos) break;
        appendPart(entry, reason.substr(at, length), true);
        reason.remove_prefix(at + length);
    }
}

}  // namespace

void JobFailureLog::record(const pelmor::image::JobFileResult& result) {
    if (!result.error && !result.note.empty()) {
        TRELLIN_LOG_INFO << "run: " << trellin::pathToUtf8(result.input) << ": " << result.note;
    }
    if (!result.error || result.error == pelmor::image::ErrorCode::FileSkipped) {
        return;
    }
    const std::string message = result.error.message();
    const std::string input = trellin::pathToUtf8(result.input);
    TRELLIN_LOG_WARNING << "run: failed " << input << ": " << message
                        << (result.reason.empty() ? std::string() : " (" + result.reason + ")");
    // What the box leaves out, on a line of its own: the output and libvips' own lines.
    TRELLIN_LOG_WARNING << "run: the failed " << input << " was to be " << trellin::pathToUtf8(result.output)
                        << (result.details.empty() ? std::string() : fmt::format("; {}", fmt::join(result.details, "; ")));
    std::lock_guard lock(mutex);
    // Counted even when no entry is kept: after 20 failures there are 15 entries and a count of
    // 20.
    ++failedCount;
    if (entries.size() < kKeptLines) {
        MessageBox::ListEntry entry;
        appendPart(entry, trellin::pathToUtf8(result.input.filename()), true);
        appendPart(entry, " — " + message, false);
        if (!result.reason.empty()) {
            appendPart(entry, ": ", false);
            appendReason(entry, result.reason, result);
        }
        entries.push_back(std::move(entry));
    }
}

MessageBox::List failureList(JobFailureLog& log) {
    std::lock_guard lock(log.mutex);
    return MessageBox::List{log.entries, log.failedCount, [](std::uint64_t more) {
                                return fmt::format("…and {} more (the log file has the full list)", more);
                            }};
}

void showFailureBox(vistral::ui::Window* owner, JobFailureLog& log) {
    // The title and the list come from this one snapshot, so their counts agree even if another
    // file fails meanwhile.
    MessageBox::List list = failureList(log);
    MessageBox::warning(owner, fmt::format("{} file{} failed", list.count, list.count == 1 ? "" : "s"), list,
                        MessageBox::Buttons::Ok);
}

}  // namespace pelmor::casabel
