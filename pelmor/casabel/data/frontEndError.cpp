/*
 * Lets FrontEndError values travel as std::error_code: make_error_code pairs the number with the
 * category, which later turns it back into text.
 */
#include "pelmor/casabel/data/frontEndError.hpp"

#include <string>

namespace pelmor::casabel {

namespace {

class FrontEndCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "pelmor::casabel"; }
    std::string message(int code) const override {
        switch (static_cast<FrontEndError>(code)) {
            case FrontEndError::StoredPresetsUnreadable:
                return "The stored presets cannot be read; saving would replace them";
        }
        return "Unknown error";
    }
};

}  // namespace

const std::error_category& frontEndCategory() {
    // Categories compare by address, so all codes must share this one instance.
    static const FrontEndCategory category;
    return category;
}

std::error_code make_error_code(FrontEndError error) { return {static_cast<int>(error), frontEndCategory()}; }

}  // namespace pelmor::casabel
