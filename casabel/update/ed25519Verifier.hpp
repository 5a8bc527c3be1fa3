#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "casabel/update/signatureVerifier.hpp"

namespace casabel::update {

// Plain Ed25519 over the message itself. Made only by the factories, so a verifier always holds
// a 32-byte key and libsodium is ready.
class Ed25519Verifier : public ISignatureVerifier {
public:
    // Empty unless exactly 32 bytes are given and libsodium initialises.
    static std::unique_ptr<Ed25519Verifier> fromBytes(std::span<const std::uint8_t> key);
    // The key's padded Base64 text, as it stands (no trimming).
    static std::unique_ptr<Ed25519Verifier> fromBase64(std::string_view text);

    bool verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) const override;

private:
    explicit Ed25519Verifier(const std::array<std::uint8_t, 32>& key) : key_(key) {}

    std::array<std::uint8_t, 32> key_;
};

}  // namespace casabel::update
