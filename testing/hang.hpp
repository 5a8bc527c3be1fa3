#pragma once

// The bound on every wait of the shared helpers. It is a generous wall-clock limit that only ends a
// hang, so that a fault fails its own test with what it waited for instead of running into CTest's
// limit; it never judges speed. No test framework needed: the hang is thrown, and GoogleTest
// reports an exception from a test as that test's failure, naming it.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <source_location>
#include <stdexcept>
#include <string>

namespace testsupport {

// 60 seconds, or PELMOR_TEST_HANG_SECONDS where a slow machine needs more.
inline std::chrono::steady_clock::duration hangLimit() {
    if (const char* seconds = std::getenv("PELMOR_TEST_HANG_SECONDS"); seconds && std::atoi(seconds) > 0)
        return std::chrono::seconds(std::atoi(seconds));
    return std::chrono::seconds(60);
}

// What a wait waits for: the caller's words when it gives them, else the line of source that asked.
class Awaited {
public:
    Awaited(const char* what = nullptr, std::source_location where = std::source_location::current())
        : what_(what ? what : ""), where_(where) {}
    Awaited(std::string what, std::source_location where = std::source_location::current())
        : what_(std::move(what)), where_(where) {}

    std::string text() const {
        std::string text = std::string(where_.file_name()) + ":" + std::to_string(where_.line()) + ": ";
        if (!what_.empty()) return text + what_;
        std::ifstream source(where_.file_name());
        std::string line;
        for (unsigned n = 0; n < where_.line() && std::getline(source, line); ++n) {
        }
        const auto start = line.find_first_not_of(' ');
        return text + (start == std::string::npos ? "the condition asked for here" : line.substr(start));
    }

private:
    std::string what_;
    std::source_location where_;
};

class Hang : public std::runtime_error {
public:
    explicit Hang(const Awaited& awaited)
        : std::runtime_error("still waiting after " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(hangLimit()).count()) +
                             " s for " + awaited.text()) {}
};

}  // namespace testsupport
