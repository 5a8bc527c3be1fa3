#include "trellin/common/logging.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "trellin/common/logPatternFormatter.hpp"
#include "trellin/common/privateFile.hpp"

namespace trellin {

namespace {

constexpr const char* kLoggerName = "trellin";
constexpr const char* kConsoleSinkName = "console";
constexpr std::size_t kQueueSize = 8192;


// Tells flushLogging when the logging thread has worked through its flush request. It belongs to a
// logger of its own on the same single logging thread, so the lines' own flushes never reach it
// and its flush comes after everything queued before the request.
class FlushSignalSink final : public spdlog::sinks::sink {
public:
    void log(const spdlog::details::log_msg&) override {}
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    void flush() override {
        {
            std::lock_guard lock(mutex_);
            ++flushes_;
        }
        changed_.notify_all();
    }

    std::uint64_t flushes() {
        std::lock_guard lock(mutex_);
        return flushes_;
    }

    void waitBeyond(std::uint64_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return flushes_ > count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t flushes_ = 0;
};

struct LoggingState {
    std::mutex mutex;
    std::once_flag exitHandlerInstalled;
    std::map<std::string, std::shared_ptr<spdlog::sinks::sink>> sinks;
    std::shared_ptr<FlushSignalSink> flushSignal = std::make_shared<FlushSignalSink>();
    std::shared_ptr<spdlog::logger> logger;
};

LoggingState& state() {
    static LoggingState s;
    return s;
}

// Shared, so that a line being handed over on another thread keeps the logger alive while
// shutdownLogging clears it.
std::atomic<std::shared_ptr<spdlog::logger>> g_logger;
// Queues the flush signal behind the lines; set and cleared with g_logger.
std::atomic<std::shared_ptr<spdlog::logger>> g_flushMarker;

// A value outside the six (a cast number) counts as Info.
spdlog::level::level_enum libraryLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return spdlog::level::trace;
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
        case LogLevel::Fatal: return spdlog::level::critical;
    }
    return spdlog::level::info;
}

// Writes what is queued and stops the logging thread before static destruction begins.
void shutdownAtExit() {
    if (auto logger = g_logger.exchange(nullptr, std::memory_order_acq_rel)) logger->flush();
    g_flushMarker.store(nullptr, std::memory_order_release);
    spdlog::shutdown();
}

// The back end starts again after shutdownLogging stopped it.
void startBackend(LoggingState& s) {
    if (!spdlog::thread_pool()) spdlog::init_thread_pool(kQueueSize, 1);
    std::call_once(s.exitHandlerInstalled, [] { std::atexit(shutdownAtExit); });
}

std::shared_ptr<spdlog::sinks::sink> sinkNamed(LoggingState& s, const std::string& name,
                                                const auto& make) {
    auto it = s.sinks.find(name);
    if (it != s.sinks.end()) return it->second;
    auto sink = make();
    s.sinks.emplace(name, sink);
    return sink;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return os << "trace";
        case LogLevel::Debug: return os << "debug";
        case LogLevel::Info: return os << "info";
        case LogLevel::Warning: return os << "warning";
        case LogLevel::Error: return os << "error";
        case LogLevel::Fatal: return os << "fatal";
    }
    return os << "unknown";
}

LogLevel parseLogLevelName(std::string_view text) {
    if (text == "trace") return LogLevel::Trace;
    if (text == "debug") return LogLevel::Debug;
    if (text == "info") return LogLevel::Info;
    if (text == "warning" || text == "warn") return LogLevel::Warning;
    if (text == "error") return LogLevel::Error;
    if (text == "fatal") return LogLevel::Fatal;
    std::cerr << "Unknown logging level; using trace..." << std::endl;
    return LogLevel::Trace;
}

LogLevel setupLogging(std::string_view type, std::string_view level,
                      const std::optional<std::filesystem::path>& file) {
    LoggingState& s = state();
    std::lock_guard lock(s.mutex);
    startBackend(s);

    std::shared_ptr<spdlog::sinks::sink> sink;
    if (type == "stdout") {
        sink = sinkNamed(s, kConsoleSinkName, [] { return std::make_shared<spdlog::sinks::stdout_sink_mt>(); });
    } else if (type == "file" && file) {
        const std::string name = file->string();
        sink = sinkNamed(s, name, [&] {
            // The log names the user's files.
            std::error_code ignored;
            if (file->has_parent_path()) std::filesystem::create_directories(file->parent_path(), ignored);
            spdlog::file_event_handlers events;
            // Each file that rotation starts is private too.
            events.before_open = [](const spdlog::filename_t& opened) { createPrivateFile(opened); };
            return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(name, kLogFileBytes, kOlderLogFiles,
                                                                          false, events);
        });
    } else if (!s.logger) {
        std::cerr << "Unknown logging type; using stdout..." << std::endl;
        sink = sinkNamed(s, kConsoleSinkName, [] { return std::make_shared<spdlog::sinks::stdout_sink_mt>(); });
    }

    // The first logger stays, with the sink it was made with, until shutdownLogging.
    if (sink && !s.logger) {
        auto logger = std::make_shared<spdlog::async_logger>(
            kLoggerName, spdlog::sinks_init_list{sink}, spdlog::thread_pool(),
            spdlog::async_overflow_policy::block);
        logger->set_formatter(std::make_unique<LogPatternFormatter>(makeLogPatternOptions()));
        // A line that raced with shutdownLogging finds the back end gone: drop it quietly.
        logger->set_error_handler([](const std::string&) {});
        // The file is read while the program runs and must hold the last lines after a crash.
        logger->flush_on(spdlog::level::info);
        s.logger = logger;
        auto marker = std::make_shared<spdlog::async_logger>(
            "trellin-flush", spdlog::sinks_init_list{s.flushSignal}, spdlog::thread_pool(),
            spdlog::async_overflow_policy::block);
        marker->set_error_handler([](const std::string&) {});
        g_flushMarker.store(marker, std::memory_order_release);
        g_logger.store(logger, std::memory_order_release);
    }

    const LogLevel parsed = parseLogLevelName(level);
    if (s.logger) {
        s.logger->set_level(libraryLevel(parsed));
    }
    return parsed;
}

spdlog::logger* trellinLogger() {
    return g_logger.load(std::memory_order_acquire).get();
}

void flushLogging() {
    auto logger = g_logger.load(std::memory_order_acquire);
    auto marker = g_flushMarker.load(std::memory_order_acquire);
    if (!logger || !marker) return;
    LoggingState& s = state();
    const std::uint64_t before = s.flushSignal->flushes();
    logger->flush();
    marker->flush();
    s.flushSignal->waitBeyond(before);
}

void shutdownLogging() {
    LoggingState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.logger) return;
    flushLogging();
    g_logger.store(nullptr, std::memory_order_release);
    g_flushMarker.store(nullptr, std::memory_order_release);
    s.logger.reset();
    // Closes the log file once no racing line holds the logger any more.
    s.sinks.clear();
    // Joins the back-end thread after it has written what is queued.
    spdlog::shutdown();
}

namespace detail {

QuillStream::~QuillStream() {
    const auto logger = g_logger.load(std::memory_order_acquire);
    if (!logger) return;
    const auto level = libraryLevel(level_);
    if (!logger->should_log(level)) return;
    logger->log(level, "{}", text_.str());
}

}  // namespace detail
}  // namespace trellin
