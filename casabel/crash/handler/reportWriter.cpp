/*
 * Turns one crash message into a published report. writeReport prepares a folder in the database,
 * copies the attachments, builds the whole text in memory, writes it as report.txt and then
 * publishes the folder. Thread name and mappings are read from /proc, so the crashed process must
 * still exist during the call. The handler's main loop answers the client after writeReport
 * returns.
 */
#include "casabel/crash/handler/reportWriter.hpp"

#include "casabel/crash/privateFiles.hpp"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace casabel::crash {
namespace {

namespace fs = std::filesystem;

struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    std::string path;
};

// Lines without five fields and a path are skipped, which leaves out anonymous memory. A process
// whose maps cannot be opened gives an empty list, and the frames then stand as bare addresses.
std::vector<Mapping> readMappings(std::int32_t processId) {
    std::vector<Mapping> mappings;
    std::ifstream in("/proc/" + std::to_string(processId) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode;
        Mapping mapping;
        if (!(fields >> range >> permissions >> offset >> device >> inode)) continue;
        // Takes the rest of the line, so a path with spaces stays whole.
        std::getline(fields >> std::ws, mapping.path);
        const auto dash = range.find('-');
        if (dash == std::string::npos || mapping.path.empty()) continue;
        // The numbers are hexadecimal without a prefix: "1000-3000" gives start 4096 and end
        // 12288.
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        mapping.offset = std::stoull(offset, nullptr, 16);
        mappings.push_back(std::move(mapping));
    }
    return mappings;
}

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

// sigabbrev_np gives "SEGV" for 11, without the prefix, and null for a number it has no name for.
std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

std::string threadName(std::int32_t processId, std::int32_t threadId) {
    std::ifstream in("/proc/" + std::to_string(processId) + "/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

std::error_code writeReport(CrashDatabase& database, const ReportContext& context, const CrashMessage& crash) {
    auto report = database.prepareReport();
    if (!report) return report.error();

    std::vector<std::string> attached;
    if (!context.attachments.empty()) createPrivateFolder(report->folder / "attachments");
    for (const auto& file : context.attachments) {
        // Folders are dropped from the name. Of two attachments with the same file name the first
        // is kept, because the copy refuses an existing target.
        const fs::path copy = report->folder / "attachments" / file.filename();
        // A file that has gone since the start is left out, and so is one that a link now stands
        // for: the report stands without it.
        if (!copyToPrivateFile(file, copy)) attached.push_back(file.filename().string());
    }

    std::ostringstream text;
    text << "id: " << report->id << '\n'
         << "time: " << utcNow() << '\n'
         << "process: " << crash.processId << '\n'
         << "thread: " << crash.threadId << ' ' << threadName(crash.processId, crash.threadId) << '\n'
         << "signal: " << crash.signal << ' ' << signalName(crash.signal) << '\n'
         << "code: " << crash.code << '\n'
         << "address: " << hex(crash.address) << '\n';
    for (const auto& [key, value] : context.annotations) text << "annotation " << key << ": " << value << '\n';
    for (const auto& name : attached) text << "attachment: " << name << '\n';
    text << "backtrace:\n";
    const auto mappings = readMappings(crash.processId);
    // The count comes from the message, so it is capped before it serves as an index into frames.
    const std::uint32_t frames = std::min<std::uint32_t>(crash.frameCount, kMaxCrashFrames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint64_t pc = crash.frames[i];
        text << '#' << i << ' ' << hex(pc);
        for (const auto& m : mappings)
            if (pc >= m.start && pc < m.end) {
                // Gives the place in the file rather than in memory, which differs from run to
                // run: pc 0x401234 in a mapping from 0x401000 with offset 0x1000 becomes +0x1234.
                text << ' ' << m.path << '+' << hex(pc - m.start + m.offset);
                break;
            }
        text << '\n';
    }

    // Returning here leaves a report without its text unpublished.
    if (writePrivateFile(report->folder / "report.txt", text.str())) return std::make_error_code(std::errc::io_error);
    return database.publishReport(*report);
}

}  // namespace casabel::crash
