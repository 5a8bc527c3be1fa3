/*
 * Checks an Ed25519 verifier against a fixed standard vector and against signatures that libsodium
 * makes with freshly generated keys. The verifier comes from one of two factories, one for raw key
 * bytes and one for Base64 text; both return something that tests false for an unusable key, so
 * the tests assert it before they call verify. The helpers turn hex literals and raw keys into the
 * forms the factories take. The refusals cover changed bytes, a foreign key, wrong lengths and a
 * second encoding of a valid signature.
 */
#include "casabel/update/ed25519Verifier.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

namespace casabel::update {
namespace {

// Two digits make one byte, so "d75a" gives 0xd7, 0x5a. An odd last digit is dropped by the
// division, and std::stoi throws on a pair such as "zz".
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    // The encoded length counts the terminating NUL that libsodium writes: 45 for a 32-byte key.
    // The pop_back below takes it off again, which leaves the 44 characters of text.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

struct KeyPair {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};
    // Draws a new random pair, so two KeyPair objects in one test stand for two different signers.
    KeyPair() { crypto_sign_keypair(publicKey.data(), secretKey.data()); }

    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& message) const {
        std::vector<std::uint8_t> signature(crypto_sign_BYTES);
        // The length output may be null because a detached signature has the fixed length
        // crypto_sign_BYTES.
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secretKey.data());
        return signature;
    }
};

TEST(Ed25519Verifier, VerifiesTheStandardTestVector) {
    // The first test vector of the Ed25519 definition: the empty message.
    const auto key = fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const auto signature = fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    const auto verifier = Ed25519Verifier::fromBytes(key);
    ASSERT_TRUE(verifier);
    EXPECT_TRUE(verifier->verify({}, signature));
    // One zero byte is not the same message as no bytes at all.
    const std::vector<std::uint8_t> notEmpty{0};
    EXPECT_FALSE(verifier->verify(notEmpty, signature));
}

TEST(Ed25519Verifier, BuildsOnlyFromA32ByteKeyInPaddedBase64) {
    const KeyPair pair;
    const std::vector<std::uint8_t> key(pair.publicKey.begin(), pair.publicKey.end());
    const std::string text = base64Of(key);
    // 32 bytes are ten groups of three and two left over: eleven groups of four characters, the
    // last ending in one '='.
    ASSERT_EQ(text.size(), 44u);
    EXPECT_TRUE(Ed25519Verifier::fromBase64(text));
    // 31 and 33 bytes also encode to 44 characters, with two '=' and with none, so the text length
    // cannot expose them; the decoded size must be checked.
    EXPECT_FALSE(Ed25519Verifier::fromBase64(base64Of(std::vector<std::uint8_t>(31, 1))));
    EXPECT_FALSE(Ed25519Verifier::fromBase64(base64Of(std::vector<std::uint8_t>(33, 1))));
    EXPECT_FALSE(Ed25519Verifier::fromBase64(text.substr(0, 43)));  // padding dropped
    EXPECT_FALSE(Ed25519Verifier::fromBase64(text + "\n"));
    EXPECT_FALSE(Ed25519Verifier::fromBase64(" " + text));
    EXPECT_FALSE(Ed25519Verifier::fromBase64(""));
    EXPECT_FALSE(Ed25519Verifier::fromBytes(std::vector<std::uint8_t>(31, 1)));
}

TEST(Ed25519Verifier, RejectsAnyAlteredOrForeignSignature) {
    const KeyPair pair;
    const KeyPair other;
    const auto verifier = Ed25519Verifier::fromBytes(pair.publicKey);
    ASSERT_TRUE(verifier);
    const std::string text = R"({"entries":[]})";
    const std::vector<std::uint8_t> message(text.begin(), text.end());
    const auto signature = pair.sign(message);
    EXPECT_TRUE(verifier->verify(message, signature));

    for (std::size_t i = 0; i < message.size(); ++i) {
        auto changed = message;
        changed[i] ^= 0x01;
        EXPECT_FALSE(verifier->verify(changed, signature)) << "message byte " << i;
    }
    // Bytes 0 to 31 hold the point R and bytes 32 to 63 the scalar S; the loop damages both
    // halves.
    for (std::size_t i = 0; i < signature.size(); ++i) {
        auto changed = signature;
        changed[i] ^= 0x01;
        EXPECT_FALSE(verifier->verify(message, changed)) << "signature byte " << i;
    }
    EXPECT_FALSE(verifier->verify(message, other.sign(message)));
    auto shorter = signature;
    shorter.pop_back();
    auto longer = signature;
    longer.push_back(0);
    // 63 and 65 bytes: the length must match exactly, even where the first 64 bytes are a valid
    // signature.
    EXPECT_FALSE(verifier->verify(message, shorter));
    EXPECT_FALSE(verifier->verify(message, longer));
}

TEST(Ed25519Verifier, RejectsANonCanonicalSignature) {
    const KeyPair pair;
    const auto verifier = Ed25519Verifier::fromBytes(pair.publicKey);
    const std::vector<std::uint8_t> message{'h', 'i'};
    auto signature = pair.sign(message);
    // S + L is the same scalar modulo the group order, in a form a verifier must refuse.
    const auto order = fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    // S is the second half, lowest byte first, so the addition runs upwards with a carry. If the
    // first byte of S is 0xf0, then 0xf0 + 0xed = 0x1dd stores 0xdd and carries 1.
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum & 0xff);
        carry = sum >> 8;
    }
    // S is below L, and L is a little over 2^252, so the sum fits in 32 bytes. A carry left here
    // would mean the bytes no longer hold S + L.
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(verifier->verify(message, signature));
}

}  // namespace
}  // namespace casabel::update
