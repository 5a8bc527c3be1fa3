/*
 * Makes a small file in memory for each row of a table, most of them by encoding a picture and
 * then cutting or patching its bytes, and runs them all through a single job. The helpers at the
 * top encode and damage; the table pairs each file with the reason expected and a piece of the
 * decoder's line. The test writes the files into one folder and finds each result again by file
 * name, so file names in the table have to be unique.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/corpus/savedBytes.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/tempDir.hpp"

// A damaged file of each format the engine reads besides JPEG says what is wrong with it as a user
// would: that it ends early, which part of it is damaged, which kind is not supported; a file that
// begins as one of these formats is that format's file, damaged, never of no known format. The
// decoder's own line stays in the details, for the log.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using corpus::savedBytes;

// Noise, whose compressed data fills most of its file.
vips::VImage noise() {
    // libvips has to be running before its first operation, and the png and tiff helpers rely on
    // this call for it.
    ensureVipsStarted();
    // The noise comes as floats and the cast clips it to 0 to 255. The copy changes no pixel: it
    // only marks the three joined bands as sRGB, so that savers take them for colour.
    return vips::VImage::gaussnoise(96, 64, vips::VImage::option()->set("sigma", 60.0))
        .bandjoin({vips::VImage::gaussnoise(96, 64), vips::VImage::gaussnoise(96, 64)})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// With `palette` the saver reduces the picture to indexed colours, which gives the file the PLTE
// chunk that one row breaks.
std::string png(bool interlaced = false, bool palette = false) {
    return savedBytes(noise(), ".png", vips::VImage::option()->set("interlace", interlaced)->set("palette", palette));
}

std::string tiff(const char* compression) {
    return savedBytes(noise(), ".tif", vips::VImage::option()->set("compression", compression));
}

std::string heif(bool avif) {
    // The suffix picks the container's kind and `compression` the codec inside it, so the two have
    // to agree. Effort 0 keeps the encoding quick, as only the file's structure matters here.
    return savedBytes(test::makeImage(96, 64), avif ? ".avif" : ".heic",
                 vips::VImage::option()
                     ->set("compression", avif ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1 : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC)
                     ->set("effort", 0));
}

std::string cutTo(const std::string& bytes, double share) {
    // Rounds down: half of 1001 bytes keeps 500. Going by share and not by a fixed count leaves
    // the cut in proportion whatever size the encoder reaches.
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The cast to unsigned char stops a byte of 0x80 or more from spreading its sign over the bits
    // above. The bytes 00 00 01 2C give 300.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The checksum of a PNG's chunk broken: the last byte of the chunk named, after its data.
std::string badChecksum(std::string bytes, const std::string& chunk) {
    // Takes the first chunk of that name, which the file must have: the next line counts from it
    // unchecked.
    const std::size_t type = bytes.find(chunk);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. IHDR has its type
    // at 12 and 13 bytes of data, so the byte changed is 12 + 4 + 13 + 3 = 32. The data stay as
    // they were, and XOR with a value other than zero is sure to change the byte.
    bytes[type + 4 + bigEndian(bytes, type - 4) + 3] ^= 0x5A;
    return bytes;
}

// A little-endian TIFF's first directory entry of the tag, given a new short value.
std::string withTiffTag(std::string bytes, std::uint16_t tag, std::uint16_t value) {
    const auto little = [&](std::size_t at, std::size_t size) {
        std::uint32_t v = 0;
        // Goes from the last byte to the first, the highest first: 03 01 gives 259. The test comes
        // before the decrement, so the unsigned index ends at 0 without wrapping in the body.
        for (std::size_t i = size; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // Bytes 4 to 7 of the header say where the first directory starts.
    const std::size_t directory = little(4, 4);
    for (std::uint32_t entry = 0; entry < little(directory, 2); ++entry) {
        // The directory opens with a 2-byte count, and its entries take 12 bytes each: the entry
        // with index 2 starts 26 bytes in. Tag, type and count fill an entry's first 8 bytes, so a
        // short value sits at 8 and 9.
        const std::size_t at = directory + 2 + 12 * entry;
        if (little(at, 2) == tag) {
            // Low byte first: 34712 is 0x8798 and is stored as 98 87. A file without the tag comes
            // back unchanged.
            bytes[at + 8] = static_cast<char>(value & 0xFF);
            bytes[at + 9] = static_cast<char>(value >> 8);
        }
    }
    return bytes;
}

// `bytes` is a function, so a file is encoded when the test asks for it and not while the table is
// built. `file` is both the name on disk and the key to the result.
struct Row {
    std::string name;
    std::string file;
    std::function<std::string()> bytes;
    std::string reason;
    // The decoder's line, which the details keep.
    std::string logged;
};

const std::vector<Row>& rows() {
    // Built on the first call and kept, so the test's repeated calls see the same rows.
    static const std::vector<Row> table{
        {"png cut inside its header", "header.png", [] { return png().substr(0, 40); },
         "The file ends before the picture does", "not enough data"},
        {"interlaced png cut short", "interlaced.png", [] { return cutTo(png(true), 0.5); },
         "The file ends before the picture does", "not enough data"},
        {"png whose header's checksum is wrong", "ihdr.png", [] { return badChecksum(png(), "IHDR"); },
         "The file is damaged: its header is broken", "IHDR: CRC error"},
        {"palette png whose palette's checksum is wrong", "plte.png", [] { return badChecksum(png(false, true), "PLTE"); },
         "The file is damaged: its colour palette is broken", "PLTE: CRC error"},
        {"png whose data's checksum is wrong", "idat.png", [] { return badChecksum(png(), "IDAT"); },
         "The file is damaged: part of it does not match its checksum", "IDAT: CRC error"},
        {"tiff cut short", "cut.tif", [] { return cutTo(tiff("none"), 0.5); }, "The file ends before the picture does",
         "Seek error accessing TIFF directory"},
        {"tiff whose directory moved", "moved.tif",
         [] {
             std::string bytes = tiff("none");
             // The header's directory offset becomes 9, just behind the 8-byte header, so whatever
             // lies there is read as a directory.
             bytes[4] = 9;
             bytes[5] = bytes[6] = bytes[7] = 0;
             return bytes;
         },
         "The file is damaged: its header is broken", "TIFFReadDirectory"},
        {"lzw tiff whose data is damaged", "lzw.tif",
         [] {
             std::string bytes = tiff("lzw");
             // As many bytes go in as come out, so the offsets in the directory still hold and
             // only the data is wrong. A run of one bits reads as the highest code of its width,
             // which the LZW table has not reached.
             bytes.replace(200, 64, std::string(64, '\xff'));
             return bytes;
         },
         "The picture data is damaged: part of it cannot be read", "Using code not yet in table"},
        {"JPEG 2000 tiff", "j2k.tif", [] { return withTiffTag(tiff("none"), 259, 34712); },
         "This kind of TIFF (JPEG 2000 compression) is not supported", "Compression scheme 34712"},
        {"gif cut short", "cut.gif", [] { return cutTo(savedBytes(noise(), ".gif"), 0.6); },
         "The file ends before the picture does", "the picture's data ends after"},
        {"gif without a frame", "empty.gif", [] { return std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00\x3b", 14); },
         "The file holds no picture", "no frames in GIF"},
        {"webp cut short", "cut.webp", [] { return cutTo(savedBytes(noise(), ".webp"), 0.5); },
         "The file is damaged or ends early", "unable to parse image"},
        {"heic cut short", "cut.heic", [] { return cutTo(heif(false), 0.6); }, "The file ends before the picture does",
         "outside of file bounds"},
        {"avif without its meta box", "meta.avif",
         [] {
             std::string bytes = heif(true);
             // Only the box's type changes, to "xeta"; its length stays right, so the boxes around
             // it can still be found.
             bytes[bytes.find("meta")] = 'x';
             return bytes;
         },
         "The file is damaged: its header is broken", "No 'meta' box"},
        {"avif whose brands are damaged", "brands.avif",
         [] {
             std::string bytes = heif(true);
             // The first box's length is in bytes 0 to 3 and its type in 4 to 7, both left alone;
             // the brands fill the rest. A box of 32 bytes has bytes 8 to 31 overwritten.
             for (std::size_t at = 8; at < bigEndian(bytes, 0); ++at) bytes[at] = 'x';
             return bytes;
         },
         "The file is damaged: its header is broken", "supported brands"},
        {"text named as a png", "notes.png", [] { return std::string("shopping list\n"); },
         "\"notes.png\" is not a known file format", ""},
    };
    return table;
}

TEST(DamagedFormatReasons, EachFormatAndCauseIsSaidInTheUsersWords) {
    const testsupport::TempDir dir;
    fs::create_directories(dir / "in");
    std::vector<fs::path> inputs;
    for (const Row& row : rows()) {
        inputs.push_back(testsupport::writeFile(dir / "in" / row.file, row.bytes()));
    }
    const test::JobRun run = test::runJob(inputs, {}, dir / "out", ConflictPolicy::Skip, "{name}", 4);
    // With as many results as rows, and each file name found below, every input has exactly one
    // result.
    ASSERT_EQ(run.results.size(), rows().size());
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const auto result = std::find_if(run.results.begin(), run.results.end(),
                                         [&](const JobFileResult& r) { return r.input.filename() == row.file; });
        // Ends the test here, since the lines below dereference the iterator.
        ASSERT_NE(result, run.results.end());
        // Joined into one text, so the decoder's line may be in any entry of the details.
        const std::string details = fmt::format("{}", fmt::join(result->details, "\n"));
        SCOPED_TRACE(result->reason + "\n" + details);
        EXPECT_EQ(result->error, make_error_code(ErrorCode::LoadFailed)) << result->error.message();
        EXPECT_EQ(result->reason, row.reason);
        // Looks for a piece of the line and not the whole, so the text around it is free to
        // differ.
        EXPECT_NE(details.find(row.logged), std::string::npos) << row.logged;
    }
}

}  // namespace
}  // namespace pelmor::image
