#include "pelmor/image/damage/pngChunkClaims.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "pelmor/image/damage/damageSentences.hpp"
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

std::uint32_t bigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

std::string_view pngClaimBeyondFile(int descriptor) {
    const std::string start = fileStart(descriptor, kStartBytes);
    struct stat status {};
    if (!std::string_view(start).starts_with(kSignature) || ::fstat(descriptor, &status) != 0) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // Ends at the picture data or the end marker, at a header the file cuts (left to libpng,
    // which takes nothing for it), or at the first chunk that ends past the file: every step
    // moves on by at least a header.
    for (std::uint64_t at = kSignature.size(); at + kHeaderBytes <= size;) {
        std::array<unsigned char, kHeaderBytes> header{};
        if (at + kHeaderBytes <= start.size()) {
            start.copy(reinterpret_cast<char*>(header.data()), kHeaderBytes, at);
        } else if (::pread(descriptor, header.data(), header.size(), static_cast<off_t>(at)) !=
                   static_cast<ssize_t>(header.size())) {
            return {};
        }
        const std::uint32_t length = bigEndian(header.data());
        const std::string_view type(reinterpret_cast<const char*>(header.data()) + 4, 4);
        if (length > kLargestLength || type == "IDAT"sv || type == "IEND"sv) {
            return {};
        }
        const std::uint64_t end = at + kHeaderBytes + length + kCrcBytes;
        if (end > size) {
            return sentences::kEndsEarly;
        }
        at = end;
    }
    return {};
}

}  // namespace pelmor::image
