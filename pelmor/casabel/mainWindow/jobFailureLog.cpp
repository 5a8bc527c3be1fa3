#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/styles/elideText.hpp"

namespace pelmor::casabel {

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
    ++failedCount;
    if (lines.size() < kKeptLines) {
        lines.push_back(fmt::format("{} — {}", trellin::pathToUtf8(result.input.filename()), message));
        reasons.push_back(result.reason);
    }
}

std::string formatFailureList(JobFailureLog& log) {
    std::lock_guard lock(log.mutex);
    std::string text;
    // A reason says why the file failed; libvips may give many lines of it, which the log keeps.
    const float reasonWidth = JobFailureLog::kReasonLines * static_cast<float>(vistral::ui::MessageBox::kTextWidth);
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        text += log.lines[i];
        if (i < log.reasons.size() && !log.reasons[i].empty())
            text += ": " + vistral::ui::elideText(log.reasons[i], vistral::ui::MessageBox::messageFont(), reasonWidth);
        text += '\n';
    }
    if (log.lines.size() < log.failedCount) {
        text += fmt::format("…and {} more (the log file has the full list)", log.failedCount - log.lines.size());
    }
    return text;
}

}  // namespace pelmor::casabel
