/*
 * Ties the Error enum to std::error_code: make_error_code() pairs a value with the one category
 * object, whose message() turns the number back into text.
 */
#include "trellin/common/error.hpp"

#include <string>

namespace trellin {

namespace {

class TrellinCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "trellin"; }

    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
            case Error::ConfigLoadFailed: return "Failed to load configuration file";
            case Error::CommandLineParseFailed: return "Failed to parse command line arguments";
            case Error::UnsupportedPlatform: return "Unsupported platform";
        }
        return "Unknown error";
    }
};

}  // namespace

const std::error_category& errorCategory() {
    // Error codes compare their categories by address, so every caller must get this same object.
    static const TrellinCategory category;
    return category;
}

std::error_code make_error_code(Error error) {
    return {static_cast<int>(error), errorCategory()};
}

}  // namespace trellin
