/*
 * Computes SHA-256 digests of memory and of files as hex text, and compares a file's digest with
 * an expected one. Files are read in blocks, so memory use does not grow with their size. A file
 * that cannot be read counts as a mismatch in the comparison.
 */
#include "casabel/update/checksums.hpp"

#include <array>
#include <cctype>
#include <fstream>

#include <sodium.h>

#include "casabel/update/sodium.hpp"

namespace casabel::update {
namespace {

std::string toHex(const std::uint8_t* data, std::size_t length) {
    // sodium_bin2hex also writes a closing zero byte: a 32-byte digest needs 65 characters here
    // and leaves 64 after pop_back.
    std::string text(length * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), data, length);
    text.pop_back();
    return text;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for negative values other than EOF, and a
        // plain char may be negative.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string sha256Hex(const std::uint8_t* data, std::size_t length) {
    ensureSodium();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    static constexpr std::uint8_t kNothing = 0;
    crypto_hash_sha256(digest.data(), length == 0 ? &kNothing : data, length);
    return toHex(digest.data(), digest.size());
}

std::optional<std::string> sha256File(const std::filesystem::path& path) {
    ensureSodium();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::array<char, 65536> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        const auto got = in.gcount();
        // The last read may fall short and fail, yet its bytes count: 70,000 bytes arrive as
        // 65,536 and 4,464.
        if (got > 0) {
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
        }
    }
    // Reaching the end sets the eof and fail bits, not the bad bit, which marks a real read error.
    if (in.bad()) return std::nullopt;
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return toHex(digest.data(), digest.size());
}

bool verifySha256(const std::filesystem::path& path, std::string_view expectedHex) {
    const auto actual = sha256File(path);
    if (!actual || actual->size() != expectedHex.size()) return false;
    return equalsIgnoreCase(*actual, expectedHex);
}

}  // namespace casabel::update
