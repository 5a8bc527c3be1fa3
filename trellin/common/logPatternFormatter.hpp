#pragma once

#include <memory>
#include <string>

#include <spdlog/formatter.h>

namespace trellin {

// The line layout of the trellin logger, in the logging library's pattern words.
struct LogPatternOptions {
    std::string formatPattern;
    std::string timestampPattern;
    bool localTime = true;
    // Every line of a multi-line message repeats the full prefix.
    bool prefixEveryLine = true;
};

LogPatternOptions makeLogPatternOptions();

// Writes records as "<time> [<pid>] [<tid>] [<LEVEL>]: <message>\n". spdlog's own flags have no
// way to repeat the prefix per line nor to print these level names, hence a formatter of our own.
class LogPatternFormatter final : public spdlog::formatter {
public:
    explicit LogPatternFormatter(LogPatternOptions options);

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    void appendPrefix(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest);

    LogPatternOptions options_;
    long pid_;
    // Formatting the date and time is the expensive part; records arrive many per second.
    long long cachedSecond_ = -1;
    std::string cachedSecondText_;
};

// The level column: the names the framework's logging library gives its levels.
std::string_view logLevelColumnName(spdlog::level::level_enum level);

}  // namespace trellin
