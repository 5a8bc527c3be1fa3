#pragma once

#include <cstdint>
#include <variant>

#include "pelmor/image/params.hpp"

namespace pelmor::image {

// A number that may be given in pixels (integer) or in percent (real). Any other alternative
// throws std::bad_variant_access, as for every unvalidated map.
inline double paramValueAsDouble(const ParamValue& value) {
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        return static_cast<double>(*integer);
    }
    return std::get<double>(value);
}

}  // namespace pelmor::image
