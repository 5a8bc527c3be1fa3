// crashpad_handler: started by a program's crash client with the crash database, the annotations
// and the attachments; waits on its connection to the client and writes one report into the
// database for every crash the client hands it. Ends when the client closes the connection.
#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/crashMessage.hpp"
#include "casabel/crash/handler/reportWriter.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using casabel::crash::CrashMessage;

bool option(std::string_view argument, std::string_view name, std::string& value) {
    if (!argument.starts_with(name)) return false;
    value = argument.substr(name.size());
    return true;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "crashpad_handler: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string database, value;
    int client = -1;
    casabel::crash::ReportContext context;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (option(argument, "--database=", value)) {
            database = value;
        } else if (option(argument, "--metrics-dir=", value) || option(argument, "--url=", value)) {
            // No metrics are kept and nothing is uploaded here: reports stay on the computer.
        } else if (option(argument, "--annotation=", value)) {
            const auto equals = value.find('=');
            if (equals == std::string::npos) return fail("annotation without '=': " + value);
            context.annotations[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (option(argument, "--attachment=", value)) {
            context.attachments.emplace_back(value);
        } else if (option(argument, "--client-fd=", value)) {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), client);
            if (error != std::errc() || end != value.data() + value.size()) return fail("bad client fd: " + value);
        } else {
            return fail("unknown argument: " + std::string(argument));
        }
    }
    if (database.empty() || client < 0) return fail("--database and --client-fd are required");

    // The crashed process is the one at the other end of the connection, whatever a message says:
    // a forged one must not make a report about some other process.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.pid <= 0)
        return fail("cannot identify the client");

    const auto crashes = casabel::crash::CrashDatabase::initialize(database);
    if (!crashes) return fail("cannot open the crash database at " + database);
    if (send(client, &casabel::crash::kHandlerReady, 1, MSG_NOSIGNAL) != 1) return 1;

    for (;;) {
        CrashMessage crash{};
        const ssize_t n = recv(client, &crash, sizeof crash, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the client has ended
        if (n != static_cast<ssize_t>(sizeof crash) || crash.magic != casabel::crash::kCrashMessageMagic) continue;
        crash.processId = peer.pid;
        if (const auto ec = casabel::crash::writeReport(*crashes, context, crash))
            std::fprintf(stderr, "crashpad_handler: report not written: %s\n", ec.message().c_str());
        send(client, &casabel::crash::kReportWritten, 1, MSG_NOSIGNAL);
    }
    return 0;
}
