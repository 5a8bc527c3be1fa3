#pragma once

#include <system_error>

namespace pelmor::image {

// Error codes of the image engine; every engine result carries one of these in the
// "pelmor::image" category. Success is a default-constructed std::error_code.
enum class ErrorCode : int {
    LoadFailed = 1,
    OperationFailed = 2,
    SaveFailed = 3,
    ReadFileFailed = 4,
    UnknownAction = 5,
    MissingParameter = 6,
    InvalidParameterType = 7,
    ParameterOutOfRange = 8,
    InvalidEnumValue = 9,
    RequiredParameterEmpty = 10,
    FileSkipped = 11,
    OutputDirectoryFailed = 12,
    ProcessingThrew = 13,
    OutputOutsideDirectory = 14,
    NotRegularFile = 15,
    TextFileTooLarge = 16,
    // The run was stopped while the file waited: it is not reported.
    Stopped = 17,
};

const std::error_category& imageErrorCategory();

std::error_code make_error_code(ErrorCode code);

}  // namespace pelmor::image

template <>
struct std::is_error_code_enum<pelmor::image::ErrorCode> : std::true_type {};
