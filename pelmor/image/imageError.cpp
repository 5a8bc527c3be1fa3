/*
 * Gives the engine's ErrorCode values the form of std::error_code. make_error_code pairs a code's
 * number with the one category object, and that category's message() later turns the number back
 * into words.
 */
#include "pelmor/image/imageError.hpp"

#include <string>

namespace pelmor::image {
namespace {

class ImageErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "pelmor::image"; }

    std::string message(int value) const override {
        switch (static_cast<ErrorCode>(value)) {
        case ErrorCode::LoadFailed: return "Failed to load image";
        case ErrorCode::OperationFailed: return "Image operation failed";
        case ErrorCode::SaveFailed: return "Failed to save image";
        case ErrorCode::ReadFileFailed: return "Failed to read file";
        case ErrorCode::UnknownAction: return "Unknown action";
        case ErrorCode::MissingParameter: return "Missing parameter";
        case ErrorCode::InvalidParameterType: return "Invalid parameter type";
        case ErrorCode::ParameterOutOfRange: return "Parameter out of range";
        case ErrorCode::InvalidEnumValue: return "Parameter is not a valid enum value";
        case ErrorCode::RequiredParameterEmpty: return "Required parameter is empty";
        case ErrorCode::FileSkipped: return "File skipped: output already exists";
        case ErrorCode::OutputDirectoryFailed: return "Failed to create output directory";
        case ErrorCode::OutputOutsideDirectory: return "Output name leads outside the output directory";
        case ErrorCode::NotRegularFile: return "Not a regular file";
        case ErrorCode::TextFileTooLarge: return "Text file is larger than 64 KiB";
        case ErrorCode::Stopped: return "Stopped before the file was done";
        // An error_code can carry any int, so a number without a case of its own still gets a
        // text.
        default: return "Unknown error";
        }
    }
};

}  // namespace

const std::error_category& imageErrorCategory() {
    // Categories compare by address, so there must be a single object; a local static is built on
    // first use, even during the start-up of other globals.
    static const ImageErrorCategory category;
    return category;
}

// std::error_code finds this by argument-dependent lookup when an ErrorCode converts to it, so the
// name and namespace must stay.
std::error_code make_error_code(ErrorCode code) {
    return {static_cast<int>(code), imageErrorCategory()};
}

}  // namespace pelmor::image
