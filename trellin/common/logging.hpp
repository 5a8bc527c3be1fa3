#pragma once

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

// The logging library's level numbering, which QuillStream carries.
enum QuillLevel : std::uint8_t {
    TraceL1 = 2,
    Debug = 3,
    Info = 4,
    Warning = 6,
    Error = 7,
    Critical = 8,
};

// One log line, handed to the logger when the full expression ends:
//   trellin::detail::QuillStream(trellin::detail::Error) << "Job::run: " << ec;
class QuillStream {
public:
    explicit QuillStream(std::uint8_t level) : level_(level) {}
    QuillStream(const QuillStream&) = delete;
    QuillStream& operator=(const QuillStream&) = delete;
    ~QuillStream();

    template <class T>
    QuillStream& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

private:
    std::uint8_t level_;
    std::ostringstream text_;
};

}  // namespace detail
}  // namespace trellin

#define TRELLIN_LOG_TRACE ::trellin::detail::QuillStream(::trellin::detail::TraceL1)
#define TRELLIN_LOG_DEBUG ::trellin::detail::QuillStream(::trellin::detail::Debug)
#define TRELLIN_LOG_INFO ::trellin::detail::QuillStream(::trellin::detail::Info)
#define TRELLIN_LOG_WARNING ::trellin::detail::QuillStream(::trellin::detail::Warning)
#define TRELLIN_LOG_ERROR ::trellin::detail::QuillStream(::trellin::detail::Error)
#define TRELLIN_LOG_FATAL ::trellin::detail::QuillStream(::trellin::detail::Critical)
