/*
 * Checks detached Ed25519 signatures with libsodium; both factories end in fromBytes, which yields
 * a verifier only once the library is ready, so verify needs no check of its own.
 */
#include "casabel/update/ed25519Verifier.hpp"

#include <algorithm>

#include <sodium.h>

#include "casabel/update/base64.hpp"
#include "casabel/update/sodium.hpp"

namespace casabel::update {

std::unique_ptr<Ed25519Verifier> Ed25519Verifier::fromBytes(std::span<const std::uint8_t> key) {
    if (key.size() != 32 || !ensureSodium()) return nullptr;
    std::array<std::uint8_t, 32> copy{};
    std::ranges::copy(key, copy.begin());
    return std::unique_ptr<Ed25519Verifier>(new Ed25519Verifier(copy));
}

std::unique_ptr<Ed25519Verifier> Ed25519Verifier::fromBase64(std::string_view text) {
    const auto bytes = decodeBase64(text);
    if (!bytes) return nullptr;
    return fromBytes(*bytes);
}

bool Ed25519Verifier::verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) const {
    // libsodium reads 64 signature bytes through a bare pointer, so a shorter span must be turned
    // away first.
    if (signature.size() != crypto_sign_ed25519_BYTES) return false;
    // An empty span may hold a null pointer.
    static constexpr std::uint8_t kNothing = 0;
    const std::uint8_t* data = message.empty() ? &kNothing : message.data();
    return crypto_sign_ed25519_verify_detached(signature.data(), data, message.size(), key_.data()) == 0;
}

}  // namespace casabel::update
