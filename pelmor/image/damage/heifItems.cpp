#include "pelmor/image/damage/heifItems.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace pelmor::image {
namespace {

// Larger item boxes are left to libheif: a picture of thousands of tiles takes a few hundred
// kilobytes of them.
constexpr std::uint64_t kMostMetaBytes = std::uint64_t{64} << 20;
// The top-level boxes before the meta box are walked in reads of this size: a file of millions
// of small boxes costs a read per stretch, not per box.
constexpr std::size_t kWalkRead = 64 << 10;

// The pictures libheif derives itself; every other picture is coded.
constexpr std::array<std::string_view, 3> kDerivedTypes{"grid", "iden", "iovl"};

// The coded pictures' item types by the coding that libheif names them with.
constexpr std::array<std::pair<std::string_view, heif_compression_format>, 7> kCodings{{
    {"hvc1", heif_compression_HEVC},
    {"avc1", heif_compression_AVC},
    {"jpeg", heif_compression_JPEG},
    {"av01", heif_compression_AV1},
    {"vvc1", heif_compression_VVC},
    {"evc1", heif_compression_EVC},
    {"j2k1", heif_compression_JPEG2000},
}};

// Pictures in forms libheif names no coding for; only the words of a failure tell them from
// items that are no picture at all.
constexpr std::array<std::string_view, 4> kUncodedPictureTypes{"unci", "mski", "tmap", "hvt1"};

// The kinds of auxiliary item that libheif decodes with its picture, as its transparency.
constexpr std::array<std::string_view, 2> kAlphaKinds{"urn:mpeg:hevc:2015:auxid:1",
                                                      "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"};

template <std::size_t N> bool among(const std::array<std::string_view, N>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool derived(std::string_view type) { return among(kDerivedTypes, type); }

// Whether the installed libheif decodes pictures of the type.
bool decodes(std::string_view type) {
    if (derived(type)) {
        return true;
    }
    const auto coding = std::find_if(kCodings.begin(), kCodings.end(),
                                     [type](const auto& known) { return known.first == type; });
    return coding != kCodings.end() && heif_have_decoder_for_format(coding->second) != 0;
}

bool picture(std::string_view type) {
    return derived(type) || among(kUncodedPictureTypes, type) ||
           std::any_of(kCodings.begin(), kCodings.end(), [type](const auto& known) { return known.first == type; });
}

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
struct FullBox {
    int version = 0;
    std::uint32_t flags = 0;
    std::string_view body;
};

std::optional<FullBox> fullBox(std::string_view body) {
    if (body.size() < 4) {
        return std::nullopt;
    }
    return FullBox{static_cast<unsigned char>(body[0]), static_cast<std::uint32_t>(bigEndian(body, 1, 3)),
                   body.substr(4)};
}

// What libheif reads of the file's items: their types, the references by which one is made of
// others, and which are transparencies.
struct Items {
    std::optional<std::uint32_t> primary;
    std::map<std::uint32_t, std::string_view> types;
    // Each item's first reference of a kind: libheif reads no other.
    std::map<std::pair<std::string_view, std::uint32_t>, std::vector<std::uint32_t>> references;
    std::set<std::uint32_t> alphas;
};

void readPrimary(std::string_view pitm, Items& items) {
    const auto box = fullBox(pitm);
    const std::size_t id = box && box->version == 0 ? 2 : 4;
    if (box && box->body.size() >= id) {
        items.primary = static_cast<std::uint32_t>(bigEndian(box->body, 0, id));
    }
}

void readTypes(std::string_view iinf, Items& items) {
    const auto box = fullBox(iinf);
    if (!box) {
        return;
    }
    const std::size_t count = box->version == 0 ? 2 : 4;
    if (box->body.size() < count) {
        return;
    }
    for (const Box& entry : boxesIn(box->body.substr(count))) {
        const auto infe = fullBox(entry.body);
        if (entry.type != "infe" || !infe || infe->version < 2) {
            continue;
        }
        const std::size_t id = infe->version == 2 ? 2 : 4;
        if (infe->body.size() < id + 2 + 4) {
            continue;
        }
        items.types.emplace(static_cast<std::uint32_t>(bigEndian(infe->body, 0, id)), infe->body.substr(id + 2, 4));
    }
}

void readReferences(std::string_view iref, Items& items) {
    const auto box = fullBox(iref);
    if (!box) {
        return;
    }
    const std::size_t id = box->version == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(box->body)) {
        if (reference.body.size() < id + 2) {
            continue;
        }
        const auto from = static_cast<std::uint32_t>(bigEndian(reference.body, 0, id));
        const std::uint64_t count = bigEndian(reference.body, id, 2);
        std::vector<std::uint32_t> to;
        for (std::uint64_t i = 0; i < count && id + 2 + (i + 1) * id <= reference.body.size(); ++i) {
            to.push_back(static_cast<std::uint32_t>(bigEndian(reference.body, id + 2 + i * id, id)));
        }
        items.references.emplace(std::pair(reference.type, from), std::move(to));
    }
}

// The items whose properties say they are a transparency.
void readAlphas(std::string_view iprp, Items& items) {
    std::vector<Box> properties;
    std::optional<FullBox> ipma;
    for (const Box& child : boxesIn(iprp)) {
        if (child.type == "ipco" && properties.empty()) {
            properties = boxesIn(child.body);
        } else if (child.type == "ipma" && !ipma) {
            ipma = fullBox(child.body);
        }
    }
    if (!ipma || ipma->body.size() < 4) {
        return;
    }
    const auto isAlpha = [&](std::uint64_t index) {
        if (index == 0 || index > properties.size() || properties[index - 1].type != "auxC") {
            return false;
        }
        const auto auxC = fullBox(properties[index - 1].body);
        return auxC && among(kAlphaKinds, auxC->body.substr(0, auxC->body.find('\0')));
    };
    const std::string_view body = ipma->body;
    const std::size_t id = ipma->version < 1 ? 2 : 4;
    const std::size_t index = (ipma->flags & 1) != 0 ? 2 : 1;
    const std::uint64_t entries = bigEndian(body, 0, 4);
    std::size_t at = 4;
    for (std::uint64_t entry = 0; entry < entries && at + id + 1 <= body.size(); ++entry) {
        const auto item = static_cast<std::uint32_t>(bigEndian(body, at, id));
        const std::uint64_t count = bigEndian(body, at + id, 1);
        at += id + 1;
        for (std::uint64_t i = 0; i < count && at + index <= body.size(); ++i, at += index) {
            const std::uint64_t mask = index == 2 ? 0x7fff : 0x7f;
            if (isAlpha(bigEndian(body, at, index) & mask)) {
                items.alphas.insert(item);
            }
        }
    }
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
    std::string stretch;
    std::uint64_t stretchAt = 0;
    for (std::uint64_t at = 0; at + 8 <= end;) {
        if (at < stretchAt || at + std::min<std::uint64_t>(16, end - at) > stretchAt + stretch.size()) {
            auto read = readAt(descriptor, at, std::min<std::uint64_t>(kWalkRead, end - at));
            if (!read) {
                return std::nullopt;
            }
            stretch = std::move(*read);
            stretchAt = at;
        }
        const std::string_view header = std::string_view(stretch).substr(static_cast<std::size_t>(at - stretchAt));
        std::uint64_t size = bigEndian(header, 0, 4);
        std::uint64_t skip = 8;
        if (size == 1 && header.size() >= 16) {
            size = bigEndian(header, 8, 8);
            skip = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < skip || size > end - at) {
            return std::nullopt;
        }
        if (header.substr(4, 4) == "meta") {
            return size - skip <= kMostMetaBytes ? readAt(descriptor, at + skip, size - skip) : std::nullopt;
        }
        at += size;
    }
    return std::nullopt;
}

// What libheif decodes of the primary picture: the pictures a derived one is made of, and the
// transparency of each, followed to the end.
HeifDerivation derivationOf(const Items& items) {
    HeifDerivation found;
    if (!items.primary) {
        return found;
    }
    const auto typeOf = [&](std::uint32_t item) -> std::optional<std::string_view> {
        const auto known = items.types.find(item);
        return known == items.types.end() ? std::nullopt : std::optional(known->second);
    };
    if (const auto type = typeOf(*items.primary); type && picture(*type) && !decodes(*type)) {
        found.fault = fmt::format("item {}, the primary picture, is a picture of a kind that libheif does not decode ({})",
                                  *items.primary, *type);
        return found;
    }
    // Every picture that libheif holds, to be made of its parts or shown with its transparency.
    std::map<std::uint32_t, std::vector<std::uint32_t>> alphasOf;
    for (const auto& [key, to] : items.references) {
        const auto type = typeOf(key.second);
        if (key.first == "auxl" && items.alphas.contains(key.second) && type && decodes(*type)) {
            for (const std::uint32_t master : to) {
                alphasOf[master].push_back(key.second);
            }
        }
    }
    std::set<std::uint32_t> reached{*items.primary};
    std::deque<std::uint32_t> next{*items.primary};
    const auto reach = [&](std::uint32_t item) {
        if (reached.insert(item).second) {
            next.push_back(item);
        }
    };
    while (!next.empty()) {
        const std::uint32_t item = next.front();
        next.pop_front();
        const auto type = typeOf(item);
        if (type && derived(*type)) {
            const auto parts = items.references.find({"dimg", item});
            for (const std::uint32_t part : parts == items.references.end() ? std::vector<std::uint32_t>{}
                                                                             : parts->second) {
                const auto partType = typeOf(part);
                if (!partType || !picture(*partType)) {
                    found.fault = fmt::format("item {} is made of item {}, which is no picture of the file", item, part);
                    return found;
                }
                if (!decodes(*partType)) {
                    found.fault = fmt::format("item {} is made of item {}, a picture of a kind that libheif does not "
                                              "decode ({})",
                                              item, part, *partType);
                    return found;
                }
                found.derivedTiles = found.derivedTiles || (*type == "grid" && derived(*partType));
                reach(part);
            }
        }
        if (const auto alphas = alphasOf.find(item); alphas != alphasOf.end()) {
            std::for_each(alphas->second.begin(), alphas->second.end(), reach);
        }
    }
    return found;
}

}  // namespace

HeifDerivation heifDerivationOf(int descriptor) {
    const std::optional<std::string> meta = metaBody(descriptor);
    const auto box = meta ? fullBox(*meta) : std::nullopt;
    if (!box) {
        return {};
    }
    Items items;
    std::set<std::string_view> read;
    for (const Box& child : boxesIn(box->body)) {
        // libheif reads the first of each.
        if (!read.insert(child.type).second) {
            continue;
        }
        if (child.type == "pitm") {
            readPrimary(child.body, items);
        } else if (child.type == "iinf") {
            readTypes(child.body, items);
        } else if (child.type == "iref") {
            readReferences(child.body, items);
        } else if (child.type == "iprp") {
            readAlphas(child.body, items);
        }
    }
    return derivationOf(items);
}

}  // namespace pelmor::image
