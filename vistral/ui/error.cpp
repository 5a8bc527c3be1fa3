/*
 * Lets the toolkit's error enum travel as a std::error_code, by pairing its number with a category
 * that supplies the text.
 */
#include "vistral/ui/error.hpp"

#include <string>

namespace vistral::ui {

namespace {

class Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "vistral::ui"; }
    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::InitializationFailed: return "Failed to initialize native widget";
        case Error::RendererFailed: return "Failed to initialize renderer";
        default: return "Unknown error";
        }
    }
};

}  // namespace

const std::error_category& errorCategory() {
    // Categories compare by address, so codes are equal only if they share this one object.
    static const Category category;
    return category;
}

std::error_code make_error_code(Error error) { return {static_cast<int>(error), errorCategory()}; }

}  // namespace vistral::ui
