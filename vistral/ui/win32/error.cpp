/*
 * Gives the platform's failures an error category with readable messages, so that they travel as
 * std::error_code and std::system_error.
 */
#include "vistral/ui/win32/error.hpp"

#include <string>

namespace vistral::ui::win32 {
namespace {

class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vistral::ui::win32"; }

    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::InitializationFailed: return "Failed to initialize Win32 application";
        case Error::EventLoopFailed: return "Win32 event loop failed";
        }
        return "Unknown error";
    }
};

}  // namespace

const std::error_category& errorCategory() {
    // One instance for all callers, because error categories compare by address.
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(Error error) { return {static_cast<int>(error), errorCategory()}; }

}  // namespace vistral::ui::win32
