#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

namespace trellin {

enum class LogLevel : std::uint8_t { Trace = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };

std::ostream& operator<<(std::ostream& os, LogLevel level);

struct LoggingOptions {
    std::string type;   // "stdout" or "file"
    std::string level;  // a level name
    std::optional<std::filesystem::path> file;
};

// A log file that would grow beyond this many bytes is renamed "<name>.1<ext>" (the older ones
// moving up one number) and started afresh; only this many older files are kept.
inline constexpr std::size_t kLogFileBytes = std::size_t{4} << 20;
inline constexpr std::size_t kOlderLogFiles = 3;

LogLevel setupLogging(std::string_view type, std::string_view level,
                      const std::optional<std::filesystem::path>& file);
LogLevel parseLogLevelName(std::string_view text);

// The process-wide logger "trellin"; empty until setupLogging has run and after shutdownLogging.
spdlog::logger* trellinLogger();

// Blocks until every line ended so far has been written out by the logging thread.
void flushLogging();

// Writes what is queued, clears the logger and stops the logging thread: later lines are dropped
// until setupLogging runs again, which starts afresh with the sink it is given.
void shutdownLogging();

namespace detail {

// One log line, handed to the logger when the full expression ends:
//   trellin::detail::QuillStream(trellin::LogLevel::Error) << "Job::run: " << ec;
// A level outside the six is logged as Info.
class QuillStream {
public:
    explicit QuillStream(LogLevel level) : level_(level) {}
    QuillStream(const QuillStream&) = delete;
    QuillStream& operator=(const QuillStream&) = delete;
    ~QuillStream();

    template <class T>
    QuillStream& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

private:
    LogLevel level_;
    std::ostringstream text_;
};

}  // namespace detail
}  // namespace trellin

#define TRELLIN_LOG_TRACE ::trellin::detail::QuillStream(::trellin::LogLevel::Trace)
#define TRELLIN_LOG_DEBUG ::trellin::detail::QuillStream(::trellin::LogLevel::Debug)
#define TRELLIN_LOG_INFO ::trellin::detail::QuillStream(::trellin::LogLevel::Info)
#define TRELLIN_LOG_WARNING ::trellin::detail::QuillStream(::trellin::LogLevel::Warning)
#define TRELLIN_LOG_ERROR ::trellin::detail::QuillStream(::trellin::LogLevel::Error)
#define TRELLIN_LOG_FATAL ::trellin::detail::QuillStream(::trellin::LogLevel::Fatal)
