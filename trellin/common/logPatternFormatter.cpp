/*
 * Turns a log record into finished text lines. format() splits the message at its line feeds and
 * has appendPrefix() write the time, process, thread and level before each line, or once when
 * prefixEveryLine is off. The formatted date and time are kept between calls and reused while the
 * second stays the same.
 */
#include "trellin/common/logPatternFormatter.hpp"

#include <chrono>
#include <ctime>
#include <string_view>

#include <fmt/format.h>
#include <unistd.h>

namespace trellin {

LogPatternOptions makeLogPatternOptions() {
    LogPatternOptions options;
    options.formatPattern = "%(time) [%(process_id)] [%(thread_id)] [%(log_level)]: %(message)";
    options.timestampPattern = "%Y-%m-%d %H:%M:%S.%Qms";
    options.localTime = true;
    options.prefixEveryLine = true;
    return options;
}

// Levels without a name here, such as off, give NONE.
std::string_view logLevelColumnName(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace: return "TRACE_L1";
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::info: return "INFO";
        case spdlog::level::warn: return "WARNING";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::critical: return "CRITICAL";
        default: return "NONE";
    }
}

LogPatternFormatter::LogPatternFormatter(LogPatternOptions options)
    : options_(std::move(options)), pid_(static_cast<long>(::getpid())) {}

// Copies the options only; the new formatter starts with an empty time cache of its own.
std::unique_ptr<spdlog::formatter> LogPatternFormatter::clone() const {
    return std::make_unique<LogPatternFormatter>(options_);
}

// Changes the cached second and its text without a lock, so two threads must not use one formatter
// at the same time.
void LogPatternFormatter::appendPrefix(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    using namespace std::chrono;
    const auto sinceEpoch = msg.time.time_since_epoch();
    const long long second = duration_cast<seconds>(sinceEpoch).count();
    // A record at 1700000000007 ms gives second 1700000000 and millis 7, printed as .007 by the
    // three-digit format below.
    const long long millis = duration_cast<milliseconds>(sinceEpoch).count() - second * 1000;
    if (second != cachedSecond_) {
        const std::time_t t = static_cast<std::time_t>(second);
        std::tm tm{};
        if (options_.localTime) {
            ::localtime_r(&t, &tm);
        } else {
            ::gmtime_r(&t, &tm);
        }
        char text[32];
        const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        cachedSecondText_.assign(text, n);
        cachedSecond_ = second;
    }
    fmt::format_to(std::back_inserter(dest), "{}.{:03d} [{}] [{}] [{}]: ", cachedSecondText_,
                   static_cast<int>(millis), pid_, msg.thread_id, logLevelColumnName(msg.level));
}

void LogPatternFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (!options_.prefixEveryLine) {
        appendPrefix(msg, dest);
        dest.append(text.data(), text.data() + text.size());
        dest.push_back('\n');
        return;
    }
    // A line feed that ends the message closes its last line; it starts no empty one.
    std::size_t start = 0;
    // Runs at least once, so an empty message still gives a line with just the prefix. For
    // "a\nb\n", of size 4, start goes from 0 to 2 to 4 and two lines come out.
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        appendPrefix(msg, dest);
        dest.append(text.data() + start, text.data() + end);
        dest.push_back('\n');
        start = end + 1;
    } while (start < text.size());
}

}  // namespace trellin
