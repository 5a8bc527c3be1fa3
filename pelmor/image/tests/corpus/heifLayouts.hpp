#pragma once

// HEIF files laid out item by item, as writers of tiled, derived and transparent HEIFs lay them
// out, around the coded picture of libvips' HEIF saver.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vips/vips8>

namespace pelmor::image::corpus {

inline std::string be(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return out;
}

inline std::string box(std::string_view type, const std::string& body) {
    return be(8 + body.size(), 4) + std::string(type) + body;
}

inline std::string fullBox(std::string_view type, int version, const std::string& body, std::uint32_t flags = 0) {
    return box(type, be(static_cast<std::uint64_t>(version) << 24 | flags, 4) + body);
}

// The body of the first box of that type among those in `bytes`; empty where there is none.
inline std::string bodyOf(std::string_view bytes, std::string_view type) {
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        if (size < 8) break;
        if (bytes.substr(at + 4, 4) == type) return std::string(bytes.substr(at + 8, size - 8));
        at += size;
    }
    return {};
}

// One picture as libvips' HEIF saver codes it: its decoder configuration box and its data.
struct CodedPicture {
    std::string config;
    std::string data;
};

// Empty where the saver fails.
inline CodedPicture codedPicture(const vips::VImage& picture) {
    void* buffer = nullptr;
    std::size_t size = 0;
    if (vips_heifsave_buffer(picture.get_image(), &buffer, &size, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC,
                             nullptr) != 0) {
        return {};
    }
    const std::string heif(static_cast<const char*>(buffer), size);
    g_free(buffer);
    const std::string meta = bodyOf(heif, "meta").substr(4);
    CodedPicture coded;
    coded.config = box("hvcC", bodyOf(bodyOf(bodyOf(meta, "iprp"), "ipco"), "hvcC"));
    // libheif's writer gives its picture one extent, at a file offset.
    const std::string iloc = bodyOf(meta, "iloc");
    const int offsetSize = static_cast<unsigned char>(iloc[4]) >> 4;
    const int lengthSize = static_cast<unsigned char>(iloc[4]) & 15;
    const int baseSize = static_cast<unsigned char>(iloc[5]) >> 4;
    // Past the first item's number, construction method (of version 1) and data reference.
    std::size_t at = 10 + (iloc[0] == 1 ? 2 : 0) + 2;
    auto number = [&](int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(iloc[at++]);
        return value;
    };
    const std::uint64_t base = number(baseSize);
    // One extent.
    number(2);
    const std::uint64_t offset = base + number(offsetSize);
    coded.data = heif.substr(offset, number(lengthSize));
    return coded;
}

inline std::string spatialExtent(std::uint32_t width, std::uint32_t height) { return fullBox("ispe", 0, be(width, 4) + be(height, 4)); }

// The property that makes an item the transparency of the picture it refers to.
inline std::string alphaProperty() { return fullBox("auxC", 0, std::string("urn:mpeg:hevc:2015:auxid:1") + '\0'); }

// A grid's description: rows and columns of tiles, and the picture's size.
inline std::string gridData(std::uint32_t rows, std::uint32_t columns, std::uint32_t width, std::uint32_t height) {
    return be(0, 1) + be(0, 1) + be(rows - 1, 1) + be(columns - 1, 1) + be(width, 2) + be(height, 2);
}

// An overlay's description: its layers all at the top left of a picture of that size.
inline std::string overlayData(int layers, std::uint32_t width, std::uint32_t height) {
    std::string data = be(0, 1) + be(0, 1) + be(0, 8) + be(width, 2) + be(height, 2);
    for (int i = 0; i < layers; ++i) data += be(0, 4);
    return data;
}

struct HeifItem {
    std::uint16_t id;
    std::string type;
    std::string data;
    std::vector<std::string> properties;
    bool hidden = false;
};

struct HeifReference {
    std::string type;
    std::uint16_t from;
    std::vector<std::uint16_t> to;
};

// A HEIF of the items, each with its data in the media data, its properties and the references
// between them; `metaAfter` ends the meta box.
inline std::string heifFile(const std::vector<HeifItem>& items, const std::vector<HeifReference>& references,
                            std::uint16_t primary, const std::string& metaAfter = {}) {
    auto metaWith = [&](std::uint64_t start) {
        std::string infes;
        std::string locations;
        std::vector<std::string> properties;
        std::string associations;
        std::uint64_t at = start;
        for (const HeifItem& item : items) {
            infes += fullBox("infe", 2, be(item.id, 2) + be(0, 2) + item.type + std::string(1, '\0'), item.hidden ? 1 : 0);
            locations += be(item.id, 2) + be(0, 2) + be(1, 2) + be(at, 4) + be(item.data.size(), 4);
            at += item.data.size();
            std::string indexes;
            for (const std::string& property : item.properties) {
                auto known = std::find(properties.begin(), properties.end(), property);
                if (known == properties.end()) known = properties.insert(properties.end(), property);
                indexes += be(static_cast<std::uint64_t>(known - properties.begin() + 1), 1);
            }
            associations += be(item.id, 2) + be(item.properties.size(), 1) + indexes;
        }
        std::string links;
        for (const HeifReference& reference : references) {
            std::string to;
            for (const std::uint16_t id : reference.to) to += be(id, 2);
            links += box(reference.type, be(reference.from, 2) + be(reference.to.size(), 2) + to);
        }
        std::string ipco;
        for (const std::string& property : properties) ipco += property;
        return fullBox("meta", 0,
                       fullBox("hdlr", 0, be(0, 4) + "pict" + std::string(13, '\0')) + fullBox("pitm", 0, be(primary, 2)) +
                           fullBox("iloc", 0, be(0x44, 1) + be(0, 1) + be(items.size(), 2) + locations) +
                           fullBox("iinf", 0, be(items.size(), 2) + infes) +
                           (references.empty() ? std::string() : fullBox("iref", 0, links)) +
                           box("iprp", box("ipco", ipco) + fullBox("ipma", 0, be(items.size(), 4) + associations)) +
                           metaAfter);
    };
    std::string media;
    for (const HeifItem& item : items) media += item.data;
    const std::string ftyp = box("ftyp", std::string("heic") + be(0, 4) + "mif1heic");
    const std::uint64_t start = ftyp.size() + metaWith(0).size() + 8;
    return ftyp + metaWith(start) + box("mdat", media);
}

// Pictures derived from a coded 64 × 64 tile, in each way libheif derives them, each with the
// type of one of its items given: whole where that type is "hvc1".
class DerivedHeifs {
public:
    explicit DerivedHeifs(const vips::VImage& tile) : tile_(codedPicture(tile)) {}

    HeifItem coded(std::uint16_t id, std::string type = "hvc1", bool hidden = true) const {
        return {id, std::move(type), tile_.data, {tile_.config, spatialExtent(64, 64)}, hidden};
    }
    static HeifItem identity(std::uint16_t id, std::vector<std::string> properties = {}, bool hidden = true) {
        properties.insert(properties.begin(), spatialExtent(64, 64));
        return {id, "iden", {}, std::move(properties), hidden};
    }
    static HeifItem grid(std::uint16_t id, std::uint32_t rows, std::uint32_t columns) {
        return {id, "grid", gridData(rows, columns, 64 * columns, 64 * rows), {spatialExtent(64 * columns, 64 * rows)}};
    }

    // An identity of an item of that type, as the primary picture.
    std::string identityOf(const std::string& type) const {
        return heifFile({identity(2, {}, false), coded(3, type)}, {{"dimg", 2, {3}}}, 2);
    }
    // A grid of two tiles: a picture, and an identity of an item of that type, which libheif
    // decodes on a thread of its own.
    std::string gridWithIdentityOf(const std::string& type) const {
        return heifFile({grid(2, 1, 2), coded(1), identity(4), coded(3, type)}, {{"dimg", 2, {1, 4}}, {"dimg", 4, {3}}},
                        2);
    }
    // A picture whose transparency is an identity of an item of that type.
    std::string transparencyOf(const std::string& type, const std::string& metaAfter = {}) const {
        return heifFile({coded(1, "hvc1", false), identity(4, {alphaProperty()}), coded(3, type)},
                        {{"dimg", 4, {3}}, {"auxl", 4, {1}}}, 1, metaAfter);
    }
    // An overlay of a picture and an item of that type.
    std::string overlayOf(const std::string& type) const {
        return heifFile({{2, "iovl", overlayData(2, 64, 64), {spatialExtent(64, 64)}}, coded(1), coded(3, type)},
                        {{"dimg", 2, {1, 3}}}, 2);
    }

    // One whole file of each layout, by name.
    std::vector<std::pair<std::string, std::string>> whole() const {
        return {{"identity", identityOf("hvc1")},
                {"grid with an identity", gridWithIdentityOf("hvc1")},
                {"transparency of an identity", transparencyOf("hvc1")},
                {"overlay", overlayOf("hvc1")}};
    }

private:
    CodedPicture tile_;
};

}  // namespace pelmor::image::corpus
