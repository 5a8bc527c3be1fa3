/*
 * Checks the log from the text it writes: layout, level filter, set-up and shutdown, rotation and
 * the level names. Tests on the LoggingTest fixture share one file; SetUp notes its size, and
 * written() flushes and returns only what was added since, which parseRecords splits and checks
 * line by line. Because the logger is global to the process, tests that shut it down rely on the
 * next SetUp to start it again, and behaviour at the first set-up is tested in child processes.
 */
#include <chrono>
#include <ctime>
#include <algorithm>
#include <atomic>
#include <iomanip>
#include <optional>
#include <string_view>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "testing/childTest.hpp"
#include "trellin/common/logging.hpp"

namespace {

using trellin::LogLevel;
using testsupport::TempDir;

// The kernel's number for the calling thread, to compare with the second bracketed field of a
// line.
long currentThreadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

struct LogLine {
    std::string stamp;  // "YYYY-MM-DD HH:MM:SS.mmm"
    long pid = 0;
    long tid = 0;
    std::string level;
    std::string message;
};

// Empty text is refused explicitly: all_of is true for it, and std::stol would then throw on the
// field.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD HH:MM:SS.mmm [pid] [tid] [LEVEL]: message", checked character by character.
std::optional<LogLine> parseLine(std::string_view raw) {
    const std::string_view shape = "0000-00-00 00:00:00.000";
    // The length test comes first because the loop indexes raw by the positions of shape.
    if (raw.size() < shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A '0' in shape stands for one digit of any value; every other character must match
        // exactly.
        if (shape[i] == '0' ? !isDigits(raw.substr(i, 1)) : raw[i] != shape[i]) return std::nullopt;
    }
    LogLine line;
    line.stamp = raw.substr(0, shape.size());
    std::string_view rest = raw.substr(shape.size());
    // Takes one " [text]" off the front of rest. From " [12] [34] [INFO]: hi" it yields "12" and
    // leaves " [34] [INFO]: hi"; when it fails, rest is unchanged.
    auto field = [&rest](std::string_view& out) {
        if (!rest.starts_with(" [")) return false;
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        out = rest.substr(2, close - 2);
        rest.remove_prefix(close + 1);
        return true;
    };
    std::string_view pid, tid, level;
    // The calls run from left to right and stop at the first failure, so their order is the order
    // of the columns.
    if (!field(pid) || !field(tid) || !field(level) || !isDigits(pid) || !isDigits(tid)) return std::nullopt;
    // Digits and the underscore are allowed because trace lines carry the level "TRACE_L1".
    if (level.empty() || !std::all_of(level.begin(), level.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
        })) {
        return std::nullopt;
    }
    if (!rest.starts_with(": ")) return std::nullopt;
    line.pid = std::stol(std::string(pid));
    line.tid = std::stol(std::string(tid));
    line.level = level;
    // The message may be empty, as for the blank line inside a multi-line record.
    line.message = rest.substr(2);
    return line;
}

// Splits what was written into lines, each in the log layout exactly.
std::vector<LogLine> parseRecords(const std::string& text) {
    std::vector<LogLine> lines;
    // Checked separately because getline accepts a last line without its line feed, and a record
    // cut short there would go unnoticed.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "record does not end with a line feed";
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        if (auto line = parseLine(raw)) {
            lines.push_back(*line);
        } else {
            ADD_FAILURE() << "line not in the log layout: \"" << raw << "\"";
        }
    }
    return lines;
}

std::time_t localStampSeconds(const std::string& stamp) {
    std::tm tm{};
    // The first 19 characters end at the seconds; the milliseconds after them are not part of the
    // format given to get_time.
    std::istringstream in(stamp.substr(0, 19));
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    // A negative value lets mktime work out whether daylight saving time applies to the stamp.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// One logger per process: the file sink is set up once and every test reads what it added.
class LoggingTest : public ::testing::Test {
protected:
    // The logger keeps its first sink for the whole process, so the file stays until the exit.
    static void SetUpTestSuite() {
        static TempDir dir;
        logFile_ = dir.path() / "logs" / "trellin.log";
        trellin::setupLogging("file", "trace", logFile_);
    }

    void SetUp() override {
        // Puts the level back to trace, and starts the logger again if the test before shut it
        // down. The flush must come before the size is read, or lines still queued would be
        // counted as this test's.
        trellin::setupLogging("file", "trace", logFile_);
        trellin::flushLogging();
        offset_ = testsupport::readFile(logFile_).size();
    }

    // The offset holds only while the file grows: substr throws if the file has become shorter
    // than it was at SetUp.
    std::string written() {
        trellin::flushLogging();
        return testsupport::readFile(logFile_).substr(offset_);
    }

    static std::filesystem::path logFile_;
    std::size_t offset_ = 0;
};

std::filesystem::path LoggingTest::logFile_;

TEST_F(LoggingTest, LinesCarryTimeProcessThreadAndLevelColumn) {
    // The logger's own clock: std::time reads the kernel's tick-coarse seconds, which can still
    // name the second before for a tick after the fine clock the stamps come from has passed it.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Whole seconds on both sides: the stamps lose their milliseconds when parsed, so a line
    // logged within this same second still compares as equal.
    const std::time_t before = now();
    TRELLIN_LOG_TRACE << "trace " << 1;
    TRELLIN_LOG_DEBUG << "debug " << 2.5;
    TRELLIN_LOG_INFO << "info " << std::filesystem::path("/a/b");
    TRELLIN_LOG_WARNING << "warning";
    TRELLIN_LOG_ERROR << "Job::run: " << std::make_error_code(std::errc::invalid_argument);
    TRELLIN_LOG_FATAL << "fatal";
    long workerTid = 0;
    // Joining at once makes workerTid readable here and puts the worker's line after the six of
    // this thread.
    std::thread([&] {
        workerTid = currentThreadId();
        TRELLIN_LOG_INFO << "from another thread";
    }).join();
    const std::time_t after = now();

    const auto lines = parseRecords(written());
    ASSERT_EQ(lines.size(), 7u);
    // Trace and Fatal appear under the names TRACE_L1 and CRITICAL. A path is streamed in quotes,
    // and an error code as its category and number.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TRACE_L1", "trace 1"},  {"DEBUG", "debug 2.5"},
        {"INFO", "info \"/a/b\""}, {"WARNING", "warning"},
        {"ERROR", "Job::run: generic:22"}, {"CRITICAL", "fatal"},
        {"INFO", "from another thread"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].first);
        EXPECT_EQ(lines[i].message, expected[i].second);
        EXPECT_EQ(lines[i].pid, static_cast<long>(::getpid()));
        EXPECT_EQ(lines[i].tid, i < 6 ? currentThreadId() : workerTid);
        // Local time, to the second (the milliseconds are checked by the layout).
        const std::time_t stamp = localStampSeconds(lines[i].stamp);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
}

TEST_F(LoggingTest, EveryLineOfAMultiLineMessageCarriesThePrefix) {
    TRELLIN_LOG_WARNING << "first\nsecond\n\nfourth";
    TRELLIN_LOG_INFO << "closed by a line feed\n";
    const std::string text = written();
    const auto lines = parseRecords(text);
    // Four lines come from the first record, whose blank line is kept, and one from the second,
    // whose closing line feed starts no further line.
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_THAT((std::vector<std::string>{lines[0].message, lines[1].message, lines[2].message, lines[3].message,
                                          lines[4].message}),
                ::testing::ElementsAre("first", "second", "", "fourth", "closed by a line feed"));
    // Byte for byte: the four lines of one record share one prefix.
    const std::string prefix = text.substr(0, text.find("first"));
    // The prefix includes the milliseconds, so the lines must be split from one record and not
    // logged one after another.
    const std::string record = prefix + "first\n" + prefix + "second\n" + prefix + "\n" + prefix + "fourth\n";
    EXPECT_EQ(text.substr(0, record.size()), record);
}

// A running program's log is read (and survives a crash) without anyone flushing it: lines from
// info up reach the file by themselves.
TEST_F(LoggingTest, InfoLinesReachTheFileWithoutAFlush) {
    TRELLIN_LOG_INFO << "written at once";
    // The deadline only bounds a failing run; a passing one leaves the loop as soon as the text
    // appears. The steady clock is unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (testsupport::readFile(logFile_).substr(offset_).find("written at once\n") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(testsupport::readFile(logFile_).substr(offset_).find("written at once\n"), std::string::npos);
}

TEST_F(LoggingTest, BracesAreWrittenUnchanged) {
    // If the message were taken as a format string, "{{" would shrink to "{" and the other fields
    // would ask for arguments.
    TRELLIN_LOG_INFO << "{} {0} {:>8} {{";
    const auto lines = parseRecords(written());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "{} {0} {:>8} {{");
}

TEST_F(LoggingTest, LevelFiltersLinesAndUnknownLevelsCountAsInfo) {
    struct Case {
        const char* level;
        std::vector<std::string> written;
    };
    // Each entry is the printed level and the number streamed. Values 6 and 255 are no enumerators
    // and count as Info, so they show up at "info" but are filtered at "warn" and "fatal".
    const Case cases[] = {
        {"info", {"INFO 2", "WARNING 3", "ERROR 4", "CRITICAL 5", "INFO 6", "INFO 255"}},
        {"warn", {"WARNING 3", "ERROR 4", "CRITICAL 5"}},
        {"fatal", {"CRITICAL 5"}},
    };
    for (const auto& c : cases) {
        trellin::setupLogging("file", c.level, logFile_);
        trellin::flushLogging();
        // Moves the start forward for every case, so that written() returns this case's lines
        // alone.
        offset_ = testsupport::readFile(logFile_).size();
        for (const int level : {0, 1, 2, 3, 4, 5, 6, 255}) {
            // The cast is well defined for 6 and 255 because the enum has a fixed 8-bit underlying
            // type.
            trellin::detail::QuillStream(static_cast<LogLevel>(level)) << static_cast<int>(level);
        }
        std::vector<std::string> seen;
        for (const auto& line : parseRecords(written())) seen.push_back(line.level + " " + line.message);
        EXPECT_EQ(seen, c.written) << "level " << c.level;
    }
}

TEST_F(LoggingTest, SecondSetupKeepsTheFirstSinkAndChangesOnlyTheLevel) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The level is replaced and returned, while the type "stdout" has no effect because a logger
    // already exists.
    EXPECT_EQ(trellin::setupLogging("stdout", "error", std::nullopt), LogLevel::Error);
    TRELLIN_LOG_WARNING << "filtered";
    TRELLIN_LOG_ERROR << "still to the file";
    // Another unknown type once a logger exists: no message, no change of sink.
    EXPECT_EQ(trellin::setupLogging("syslog", "debug", std::nullopt), LogLevel::Debug);
    TRELLIN_LOG_DEBUG << "debug again";
    // The logging thread writes later than the macros run; without the flush, empty captures would
    // prove nothing.
    trellin::flushLogging();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    const auto lines = parseRecords(written());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "still to the file");
    EXPECT_EQ(lines[1].message, "debug again");
    EXPECT_EQ(trellin::trellinLogger(), trellin::trellinLogger());
    EXPECT_NE(trellin::trellinLogger(), nullptr);
}

TEST_F(LoggingTest, ShutdownWritesWhatIsQueuedAndDropsLaterLinesUntilTheNextSetup) {
    TRELLIN_LOG_INFO << "before shutdown";
    trellin::shutdownLogging();
    EXPECT_EQ(trellin::trellinLogger(), nullptr);
    TRELLIN_LOG_ERROR << "after shutdown";
    trellin::shutdownLogging();  // a second call finds nothing to do
    // Read without a flush: shutdownLogging has already written the queue.
    const auto lines = parseRecords(testsupport::readFile(logFile_).substr(offset_));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "before shutdown");

    // A new set-up starts afresh, with the sink it is given this time.
    TempDir other;
    trellin::setupLogging("file", "info", other / "next.log");
    TRELLIN_LOG_INFO << "next run";
    trellin::flushLogging();
    ASSERT_EQ(parseRecords(testsupport::readFile(other / "next.log")).size(), 1u);
    EXPECT_EQ(testsupport::readFile(logFile_).substr(offset_).find("next run"), std::string::npos);
    // Without this, the next SetUp would find a logger and keep its sink in the temporary folder
    // that is about to go.
    trellin::shutdownLogging();
}

// Run after run the log stays within a few files of a bounded size, each private, each line whole,
// the newest lines in the file of the name it was given.
TEST_F(LoggingTest, TheFileRotatesAndKeepsAFewOlderOnes) {
    // The fixture's logger has to go first, or the set-ups below would keep its file.
    trellin::shutdownLogging();
    TempDir dir;
    const std::filesystem::path file = dir / "app.log";
    const std::string filler(1000, 'x');
    // Five files' worth in all: 5 * 4194304 / 1000 gives 20971 lines, of which each run writes
    // 10485. That is about 21 million bytes against the 16.8 million that four files can hold, so
    // the oldest lines must be discarded.
    const std::size_t lines = (trellin::kOlderLogFiles + 2) * trellin::kLogFileBytes / filler.size();
    // The second run starts on the files the first one left, so size limit and numbering have to
    // hold across a restart.
    for (int run = 0; run < 2; ++run) {
        trellin::setupLogging("file", "info", file);
        for (std::size_t i = 0; i < lines / 2; ++i) TRELLIN_LOG_INFO << run << " " << i << " " << filler;
        TRELLIN_LOG_INFO << "last of run " << run;
        trellin::shutdownLogging();
    }

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
        EXPECT_LE(entry.file_size(), trellin::kLogFileBytes) << names.back();
        // Checked for every file, since each rotation creates a new one that must again be private
        // to its owner.
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << names.back();
    }
    // A directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"app.1.log", "app.2.log", "app.3.log", "app.log"}));

    const auto newest = parseRecords(testsupport::readFile(file));
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back().message, "last of run 1");
    const auto older = parseRecords(testsupport::readFile(dir / "app.1.log"));
    ASSERT_FALSE(older.empty());
    // The older file ends in a complete filler, so the rotation fell between two lines.
    EXPECT_THAT(older.back().message, ::testing::EndsWith(filler));
}

TEST_F(LoggingTest, LinesRacingWithTheShutdownAreWrittenOrDropped) {
    std::atomic<bool> stop{false};
    // This counter hides the fixture's written(), so the file is read directly at the end.
    std::atomic<int> written{0};
    std::thread writer([&] {
        while (!stop.load()) {
            TRELLIN_LOG_INFO << "racing";
            written.fetch_add(1);
        }
    });
    while (written.load() < 100) std::this_thread::yield();
    // By now the writer has logged 100 lines and is still running, so the shutdown meets lines in
    // progress.
    trellin::shutdownLogging();
    // Waiting for 100 more shows that logging without a logger neither blocks nor stops the
    // writer.
    const int atShutdown = written.load();
    while (written.load() < atShutdown + 100) std::this_thread::yield();
    stop = true;
    // Joined before the file is read, and because destroying a thread that is still joinable ends
    // the program.
    writer.join();
    // Every line that reached the file is whole.
    for (const auto& line : parseRecords(testsupport::readFile(logFile_).substr(offset_)))
        EXPECT_EQ(line.message, "racing");
}

TEST(LogLevelNames, ParseAndPrint) {
    struct Case {
        std::string text;
        LogLevel level;
        bool known;
    };
    // Names must match exactly: a capital letter or a trailing space makes them unknown, which
    // gives Trace and a message on stderr. "warn" is accepted as a second spelling of "warning".
    const Case cases[] = {
        {"trace", LogLevel::Trace, true}, {"debug", LogLevel::Debug, true},
        {"info", LogLevel::Info, true},   {"warning", LogLevel::Warning, true},
        {"warn", LogLevel::Warning, true}, {"error", LogLevel::Error, true},
        {"fatal", LogLevel::Fatal, true}, {"Warning", LogLevel::Trace, false},
        {"INFO", LogLevel::Trace, false}, {"", LogLevel::Trace, false},
        {"info ", LogLevel::Trace, false},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(trellin::parseLogLevelName(c.text), c.level) << '"' << c.text << '"';
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  c.known ? "" : "Unknown logging level; using trace...\n")
            << '"' << c.text << '"';
    }

    std::ostringstream names;
    // Goes one past Fatal, so that the text for a value outside the enum is checked too.
    for (int v = 0; v <= 6; ++v) names << static_cast<LogLevel>(v) << ' ';
    EXPECT_EQ(names.str(), "trace debug info warning error fatal unknown ");
}

// Fresh processes: what happens before and at the first set-up.

TEST(LoggingDisabledChild, DISABLED_UnknownTypeFallsBackToStdout) {
    // Logged with no logger in place; the parent checks that this text never comes out.
    TRELLIN_LOG_ERROR << "before set-up";
    const char* type = std::getenv("TRELLIN_TEST_LOG_TYPE");
    const LogLevel level = trellin::setupLogging(type ? type : "", "info", std::nullopt);
    EXPECT_EQ(level, LogLevel::Info);
    TRELLIN_LOG_DEBUG << "below the level";
    TRELLIN_LOG_WARNING << "after set-up\nsecond line";
    // No flush: the exit writes what is queued.
}

TEST(LoggingFreshProcess, UnknownTypeOrFileWithoutPathWritesToStdoutAfterAMessage) {
    TempDir dir;
    // "file" is refused here because the child passes no path, and "Stdout" because case counts.
    for (const char* type : {"syslog", "file", "Stdout"}) {
        const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                       "LoggingDisabledChild.DISABLED_UnknownTypeFallsBackToStdout",
                                                       dir.path(), {std::string("TRELLIN_TEST_LOG_TYPE=") + type});
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_THAT(child.err, ::testing::HasSubstr("Unknown logging type; using stdout...\n"));
        const auto lines = testsupport::logLines(child.out);
        // Both lines come from the one two-line warning; the debug line is below the level "info".
        ASSERT_EQ(lines.size(), 2u) << child.out;
        EXPECT_THAT(lines[0], ::testing::EndsWith("] [WARNING]: after set-up"));
        EXPECT_THAT(lines[1], ::testing::EndsWith("] [WARNING]: second line"));
        EXPECT_THAT(child.out, ::testing::Not(::testing::HasSubstr("before set-up")));
    }
}

TEST(LoggingFreshProcess, LinesBeforeSetupAreDropped) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // When tests share a process an earlier one may have left a logger, and the line would then
    // reach its sink.
    if (trellin::trellinLogger() == nullptr) {
        TRELLIN_LOG_FATAL << "nobody hears this";
        trellin::flushLogging();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
