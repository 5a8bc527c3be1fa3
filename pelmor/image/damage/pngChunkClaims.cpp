#include "pelmor/image/damage/pngChunkClaims.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/pngEntries.hpp"
#include "pelmor/image/files/fileStart.hpp"

namespace pelmor::image {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
// The length and type before a chunk's data, its CRC after it.
constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::uint64_t kCrcBytes = 4;
// Larger lengths libpng refuses itself, before it takes any memory.
constexpr std::uint32_t kLargestLength = 0x7fffffff;
// Most files' chunks before their picture data lie within this start, read at once.
constexpr std::size_t kStartBytes = 4096;

// The chunks libpng reads whole into memory of their length; it reads through any other with a
// buffer of its own, or refuses a length other than its type's.
bool isReadWhole(std::string_view type) {
    static constexpr std::array kTypes{"tEXt"sv, "zTXt"sv, "iTXt"sv, "eXIf"sv, "sPLT"sv, "pCAL"sv, "sCAL"sv};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

struct Chunk {
    std::uint64_t at = 0;
    std::uint32_t length = 0;
    std::string type;
};

bool readAt(int descriptor, const std::string& start, std::uint64_t at, unsigned char* into, std::size_t size) {
    if (at + size <= start.size()) {
        start.copy(reinterpret_cast<char*>(into), size, at);
        return true;
    }
    return ::pread(descriptor, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// Whether the chunk's CRC fails, and with it libpng's read, which then ends there.
bool failsTheRead(int descriptor, const std::string& start, const Chunk& chunk) {
    std::vector<unsigned char> bytes(4 + chunk.length + kCrcBytes);
    if (!readAt(descriptor, start, chunk.at + 4, bytes.data(), bytes.size())) {
        return true;
    }
    const std::string_view checked(reinterpret_cast<const char*>(bytes.data()), 4 + chunk.length);
    return pngCrc(checked) != bigEndian(bytes.data() + 4 + chunk.length) && pngCheckFailed(chunk.type + ": CRC error");
}

}  // namespace

std::uint32_t pngCrc(std::string_view typeAndData) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : typeAndData) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xffffffffu;
}

std::string_view pngClaimBeyondFile(int descriptor) {
    const std::string start = fileStart(descriptor, kStartBytes);
    struct stat status {};
    if (!std::string_view(start).starts_with(kSignature) || ::fstat(descriptor, &status) != 0) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // Ends at the picture data or the end marker, at a header the file cuts or that libpng refuses
    // (left to libpng, which takes nothing for them), or at the first chunk that ends past the
    // file: every step moves on by at least a header.
    std::vector<Chunk> before;
    for (std::uint64_t at = kSignature.size(); at + kHeaderBytes <= size;) {
        std::array<unsigned char, kHeaderBytes> header{};
        if (!readAt(descriptor, start, at, header.data(), header.size())) {
            return {};
        }
        Chunk chunk{at, bigEndian(header.data()), std::string(reinterpret_cast<const char*>(header.data()) + 4, 4)};
        // A type of other bytes than letters libpng refuses as it reads the header.
        const bool letters = std::all_of(chunk.type.begin(), chunk.type.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (!letters || chunk.length > kLargestLength || chunk.type == "IDAT" || chunk.type == "IEND") {
            return {};
        }
        const std::uint64_t end = at + kHeaderBytes + chunk.length + kCrcBytes;
        if (end > size) {
            // Only a damaged file comes here: libpng reaches the chunk unless a chunk before it
            // fails its check first, and says so.
            if (!isReadWhole(chunk.type) ||
                std::any_of(before.begin(), before.end(), [&](const Chunk& earlier) {
                    return failsTheRead(descriptor, start, earlier);
                })) {
                return {};
            }
            return sentences::kEndsEarly;
        }
        before.push_back(std::move(chunk));
        at = end;
    }
    return {};
}

}  // namespace pelmor::image
