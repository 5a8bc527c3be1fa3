#pragma once

#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/crashMessage.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace casabel::crash {

// What the client gave the handler at its start, for every report.
struct ReportContext {
    std::map<std::string, std::string> annotations;
    std::vector<std::filesystem::path> attachments;
};

// Writes one report of the crash into the database's pending reports: "report.txt" with the
// signal, the fault address, the thread, the backtrace (each frame with its module and offset,
// read from the crashed process while it waits) and the annotations, and a copy of each
// attachment as it is at the moment of the crash.
std::error_code writeReport(CrashDatabase& database, const ReportContext& context, const CrashMessage& crash);

}  // namespace casabel::crash
