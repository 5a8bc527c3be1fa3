#include "pelmor/casabel/mainWindow/jobFailureLog.hpp"

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"

namespace pelmor::casabel {

void JobFailureLog::record(const pelmor::image::JobFileResult& result) {
    if (!result.error || result.error == pelmor::image::ErrorCode::FileSkipped) {
        return;
    }
    const std::string message = result.error.message();
    // The engine's own text (libvips) says why; the box has room only for the short message.
    TRELLIN_LOG_WARNING << "run: failed " << trellin::pathToUtf8(result.input) << ": " << message
                        << (result.reason.empty() ? std::string() : " (" + result.reason + ")");
    std::lock_guard lock(mutex);
    ++failedCount;
    if (lines.size() < kKeptLines) {
        lines.push_back(fmt::format("{} — {}", trellin::pathToUtf8(result.input.filename()), message));
    }
}

std::string formatFailureList(JobFailureLog& log) {
    std::lock_guard lock(log.mutex);
    std::string text;
    for (const std::string& line : log.lines) {
        text += line;
        text += '\n';
    }
    if (log.lines.size() < log.failedCount) {
        text += fmt::format("…and {} more (the log file has the full list)", log.failedCount - log.lines.size());
    }
    return text;
}

}  // namespace pelmor::casabel
