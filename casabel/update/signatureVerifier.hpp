#pragma once

#include <cstdint>
#include <span>

namespace casabel::update {

class ISignatureVerifier {
public:
    virtual ~ISignatureVerifier() = default;
    // True only for a valid detached signature of exactly these message bytes.
    virtual bool verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) const = 0;
};

}  // namespace casabel::update
