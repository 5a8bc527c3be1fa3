#pragma once

// What a crashing process hands its handler: one fixed-size record, built without allocating
// inside the signal handler and sent as one packet.

#include <cstdint>

namespace casabel::crash {

inline constexpr std::uint32_t kCrashMessageMagic = 0x43525348;  // "CRSH"
inline constexpr int kMaxCrashFrames = 64;

struct CrashMessage {
    std::uint32_t magic;
    std::int32_t signal;
    std::int32_t code;
    std::int32_t processId;
    std::int32_t threadId;
    std::uint32_t frameCount;
    std::uint64_t address;
    std::uint64_t frames[kMaxCrashFrames];
};

// The handler's answers on the same connection.
inline constexpr char kHandlerReady = 'R';
inline constexpr char kReportWritten = 'W';

}  // namespace casabel::crash
