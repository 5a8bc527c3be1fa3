#include "pelmor/image/damage/heifItems.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

// Larger item boxes are left to libheif: a picture of thousands of tiles takes a few hundred
// kilobytes of them.
constexpr std::uint64_t kMostMetaBytes = std::uint64_t{64} << 20;

// The item types of pictures, coded or derived; every other item (EXIF, XMP, a MIME type) is
// none. More than libheif decodes: a tile of a type it does not decode fails in its own words.
constexpr std::array<std::string_view, 14> kPictureTypes{"hvc1", "av01", "grid", "iden", "iovl", "jpeg", "avc1",
                                                         "vvc1", "j2k1", "unci", "mski", "tmap", "hvt1", "evc1"};

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

struct Box {
    std::string_view type;
    std::string_view body;  // after the size and type
};

// The boxes one after another in `bytes`; a box that says it is longer than what holds it ends
// the walk.
std::vector<Box> boxesIn(std::string_view bytes) {
    std::vector<Box> boxes;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = bigEndian(bytes, at, 4);
        std::size_t header = 8;
        if (size == 1 && at + 16 <= bytes.size()) {
            size = bigEndian(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        if (size < header || size > bytes.size() - at) {
            break;
        }
        boxes.push_back({bytes.substr(at + 4, 4), bytes.substr(at + header, size - header)});
        at += size;
    }
    return boxes;
}

// A full box's version, its body after the version and flags.
std::optional<std::pair<int, std::string_view>> fullBox(std::string_view body) {
    if (body.size() < 4) {
        return std::nullopt;
    }
    return std::pair(static_cast<unsigned char>(body[0]), body.substr(4));
}

// The items whose info names a picture type.
std::set<std::uint32_t> pictureItems(std::string_view iinf) {
    std::set<std::uint32_t> items;
    const auto box = fullBox(iinf);
    if (!box) {
        return items;
    }
    const std::size_t count = box->first == 0 ? 2 : 4;
    if (box->second.size() < count) {
        return items;
    }
    for (const Box& entry : boxesIn(box->second.substr(count))) {
        const auto infe = fullBox(entry.body);
        if (entry.type != "infe" || !infe || infe->first < 2) {
            continue;
        }
        const std::size_t id = infe->first == 2 ? 2 : 4;
        if (infe->second.size() < id + 2 + 4) {
            continue;
        }
        const std::string_view type = infe->second.substr(id + 2, 4);
        if (std::find(kPictureTypes.begin(), kPictureTypes.end(), type) != kPictureTypes.end()) {
            items.insert(static_cast<std::uint32_t>(bigEndian(infe->second, 0, id)));
        }
    }
    return items;
}

// The first item a derived picture names that is no picture, as "from → to".
std::optional<std::pair<std::uint64_t, std::uint64_t>> firstUnheld(std::string_view iref,
                                                                    const std::set<std::uint32_t>& pictures) {
    const auto box = fullBox(iref);
    if (!box) {
        return std::nullopt;
    }
    const std::size_t id = box->first == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(box->second)) {
        if (reference.type != "dimg" || reference.body.size() < id + 2) {
            continue;
        }
        const std::uint64_t from = bigEndian(reference.body, 0, id);
        const std::uint64_t count = bigEndian(reference.body, id, 2);
        for (std::uint64_t i = 0; i < count && id + 2 + (i + 1) * id <= reference.body.size(); ++i) {
            const std::uint64_t to = bigEndian(reference.body, id + 2 + i * id, id);
            if (!pictures.contains(static_cast<std::uint32_t>(to))) {
                return std::pair(from, to);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> readAt(int descriptor, std::uint64_t offset, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// The body of the file's first top-level meta box; none where there is none, or it is too large.
std::optional<std::string> metaBody(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    const auto end = static_cast<std::uint64_t>(status.st_size);
    for (std::uint64_t at = 0; at + 8 <= end;) {
        const auto header = readAt(descriptor, at, std::min<std::uint64_t>(16, end - at));
        if (!header) {
            return std::nullopt;
        }
        std::uint64_t size = bigEndian(*header, 0, 4);
        std::uint64_t skip = 8;
        if (size == 1 && header->size() == 16) {
            size = bigEndian(*header, 8, 8);
            skip = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < skip || size > end - at) {
            return std::nullopt;
        }
        if (header->substr(4, 4) == "meta") {
            return size - skip <= kMostMetaBytes ? readAt(descriptor, at + skip, size - skip) : std::nullopt;
        }
        at += size;
    }
    return std::nullopt;
}

}  // namespace

std::string heifDerivationFault(int descriptor) {
    const std::optional<std::string> meta = metaBody(descriptor);
    const auto box = meta ? fullBox(*meta) : std::nullopt;
    if (!box) {
        return {};
    }
    std::optional<std::string_view> iinf;
    std::optional<std::string_view> iref;
    for (const Box& child : boxesIn(box->second)) {
        if (child.type == "iinf" && !iinf) {
            iinf = child.body;
        } else if (child.type == "iref" && !iref) {
            iref = child.body;
        }
    }
    if (!iref) {
        return {};
    }
    const auto unheld = firstUnheld(*iref, iinf ? pictureItems(*iinf) : std::set<std::uint32_t>{});
    if (!unheld) {
        return {};
    }
    return fmt::format("item {} is made of item {}, which is no picture of the file", unheld->first,
                       unheld->second);
}

}  // namespace pelmor::image
