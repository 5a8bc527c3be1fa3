/*
 * Tests the text and digest helpers: trimming, strict Base64 decoding and SHA-256 of memory and
 * files. The digests are checked in two ways, against fixed known values and against OpenSSL for
 * generated data. Most other cases are near misses, inputs that a more lenient helper would
 * accept.
 */
#include "casabel/update/base64.hpp"
#include "casabel/update/checksums.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

#include "testing/tempDir.hpp"

namespace casabel::update {
namespace {

using testsupport::TempDir;
using testsupport::writeFile;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// An independent digest to compare with: OpenSSL's.
std::string opensslSha256(const std::string& data) {
    // Each byte gives two lower-case digits, high half first: 0xba becomes 'b' (0xba >> 4 is 11)
    // and then 'a' (0xba & 15 is 10).
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

TEST(TrimWhitespace, RemovesOnlySpaceTabCarriageReturnAndLineFeedAtTheEnds) {
    EXPECT_EQ(trimWhitespace(" \t\r\nab c\r\n \t"), "ab c");
    EXPECT_EQ(trimWhitespace(" \t\r\n"), "");
    EXPECT_EQ(trimWhitespace(""), "");
    // Vertical tab and form feed count as space for std::isspace, yet they must stay here. The
    // next line does the same for a UTF-8 no-break space, whose two bytes must not be cut.
    EXPECT_EQ(trimWhitespace("\vx\f"), "\vx\f");
    EXPECT_EQ(trimWhitespace("\xc2\xa0x"), "\xc2\xa0x");
}

TEST(DecodeBase64, AcceptsOnlyStrictPaddedStandardBase64) {
    EXPECT_EQ(decodeBase64("QUJD"), bytesOf("ABC"));
    EXPECT_EQ(decodeBase64("QQ=="), bytesOf("A"));
    EXPECT_EQ(decodeBase64("QUI="), bytesOf("AB"));
    // This input uses both special characters: '+' is 62, '/' is 63 and '8' is 60, so the bits
    // 111110 111111 111100 give 0xfb, 0xff and two zero bits left over.
    EXPECT_EQ(decodeBase64("+/8="), (std::vector<std::uint8_t>{0xfb, 0xff}));
    // Empty text is a success with no bytes, which differs from the empty optional returned for
    // bad input.
    const auto empty = decodeBase64("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // "QR==" is refused because of its unused bits: 'R' is 17 (010001), so its low four bits are
    // not zero. A lenient decoder would return "A" for it, the same as for "QQ==".
    for (const char* text : {"QQ", "QQ==\n", " QUJD", "QR==", "-_8=", "QUJD=", "QU JD", "Q===", "QUJD\r\n"}) {
        EXPECT_FALSE(decodeBase64(text)) << '"' << text << '"';
    }
    // The literal is split because a hex escape takes every hex digit that follows, so the last
    // "a" would otherwise become part of \xfe.
    EXPECT_FALSE(decodeBase64("aa\xfe" "a"));
    // Every byte outside the alphabet, in a place where "/" would decode.
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    // The view leaves out the literal's terminating zero, so byte 0 is tested too.
    for (int byte = 0; byte < 256; ++byte) {
        if (alphabet.find(static_cast<char>(byte)) != std::string_view::npos) continue;
        const std::string text = std::string("QUJ") + static_cast<char>(byte);
        EXPECT_FALSE(decodeBase64(text)) << "byte " << byte;
    }
}

TEST(Sha256, MatchesKnownDigests) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256Hex(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    TempDir dir;
    writeFile(dir / "empty", "");
    EXPECT_EQ(sha256File(dir / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The sizes sit one below, at and one above 64 KiB, plus one spanning several such blocks, to
    // catch a reader that loses or repeats bytes at a block edge.
    for (const std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
        std::string data(size, '\0');
        // The term i * 7 alone repeats every 256 bytes, which would make all 64 KiB blocks equal.
        // Adding i / 251 makes them differ, so swapped or repeated blocks change the digest.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
        writeFile(dir / "blob", data);
        EXPECT_EQ(sha256File(dir / "blob"), opensslSha256(data)) << size;
    }
    EXPECT_FALSE(sha256File(dir / "missing"));
    EXPECT_FALSE(sha256File(dir.path()));  // a folder cannot be read as a file
}

TEST(Sha256, VerifiesAFileAgainstAnExpectedDigest) {
    TempDir dir;
    writeFile(dir / "f", "abc");
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = digest;
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_TRUE(verifySha256(dir / "f", digest));
    EXPECT_TRUE(verifySha256(dir / "f", upper));
    // The expected digest is not trimmed: a trailing space or line feed makes the check fail, so
    // text read from a file has to be trimmed beforehand.
    EXPECT_FALSE(verifySha256(dir / "f", digest + " "));
    EXPECT_FALSE(verifySha256(dir / "f", digest + "\n"));
    EXPECT_FALSE(verifySha256(dir / "f", digest.substr(1)));
    EXPECT_FALSE(verifySha256(dir / "f", digest + "0"));
    EXPECT_FALSE(verifySha256(dir / "f", std::string(64, '0')));
    EXPECT_FALSE(verifySha256(dir / "missing", digest));
}

}  // namespace
}  // namespace casabel::update
