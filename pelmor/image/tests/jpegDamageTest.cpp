#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <vips/vips8>

#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/jpeg/jpegDetail.hpp"
#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"
#include "pelmor/image/tests/corpus/otherWriters.hpp"
#include "pelmor/image/tests/corpus/strayBytes.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// The decoder's messages as libvips passes them on, judged by libjpeg's own texts.
TEST(JpegDamage, MessagesAreJudgedByWhatTheyLose) {
    const std::vector<std::pair<std::string, JpegMessage>> cases{
        {"Corrupt JPEG data: 3 extraneous bytes before marker 0xda", JpegMessage::Harmless},
        {"Warning: unknown JFIF revision number 3.01", JpegMessage::Harmless},
        {"Invalid SOS parameters for sequential JPEG", JpegMessage::Harmless},
        {"Unknown Adobe color transform code 7", JpegMessage::Harmless},
        {"Corrupt JPEG data: bad ICC marker", JpegMessage::Harmless},
        {"Corrupt JPEG data: bad Huffman code", JpegMessage::Lost},
        {"Corrupt JPEG data: bad arithmetic code", JpegMessage::Lost},
        {"Corrupt JPEG data: premature end of data segment", JpegMessage::Lost},
        {"Corrupt JPEG data: found marker 0xd5 instead of RST0", JpegMessage::Lost},
        // The file's end loses nothing by itself: a read of all the data tells.
        {"Premature end of JPEG file", JpegMessage::Harmless},
        {"Premature end of input file", JpegMessage::Harmless},
        {"Maximum supported image dimension is 65500 pixels", JpegMessage::Other},
        {"Corrupt JPEG data: 3 extraneous bytes before marker 0xda and more", JpegMessage::Other},
        {"", JpegMessage::Other},
    };
    for (const auto& [message, judged] : cases) {
        EXPECT_EQ(judgeJpegMessage(message), judged) << message;
    }
}

// A file of the test's own, open to be read by descriptor.
class OpenJpeg {
public:
    OpenJpeg(const fs::path& path, const std::string& bytes) {
        testsupport::writeFile(path, bytes);
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~OpenJpeg() { ::close(descriptor_); }
    OpenJpeg(const OpenJpeg&) = delete;
    OpenJpeg& operator=(const OpenJpeg&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;

std::optional<JpegDamage> damageOf(const testsupport::TempDir& dir, const std::string& bytes,
                                   std::uint64_t memoryLimit = kPlenty) {
    const OpenJpeg file(dir.path() / "picture.jpg", bytes);
    return readJpegDamage(file.descriptor(), memoryLimit);
}

std::string before(const std::string& jpeg, std::size_t at, const std::string& bytes) {
    return jpeg.substr(0, at) + bytes + jpeg.substr(at);
}

// Stray bytes lose nothing where no picture data is: between markers, and after a scan's data
// where each of its intervals ends as its encoder ended it. Garbage inside the scan leaves the
// decoder's blocks ending elsewhere, or decodes to blocks no picture has.
TEST(JpegDamage, StrayBytesAreJudgedByWhereTheyStand) {
    const testsupport::TempDir dir;
    const vips::VImage picture = test::photoImage(240, 160);
    const std::string baseline = test::jpegOf(picture, false);
    const std::string progressive = test::jpegOf(picture, true);
    VipsBlob* blob = picture.jpegsave_buffer(vips::VImage::option()->set("restart_interval", 4));
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    const std::string restarts(data, size);
    vips_area_unref(VIPS_AREA(blob));
    const std::size_t firstRestart = restarts.find("\xff\xd0", test::scanDataStart(restarts));
    // Progressive: the tables that follow the first scan's data, and the header of the second scan.
    const std::size_t secondScan = progressive.find("\xff\xda", progressive.find("\xff\xda") + 2);
    const std::size_t tablesAfterFirstScan = progressive.rfind("\xff\xc4", secondScan);
    std::mt19937 random(3);
    const std::string garbage = test::markerFreeBytes(random, 40);
    const std::string fill(40, '\0');

    struct Case {
        std::string name;
        std::string bytes;
        std::string lost;  // a part of the reason; empty: nothing lost
    };
    const std::vector<Case> cases{
        {"clean", baseline, ""},
        {"in the header", before(baseline, baseline.find("\xff\xc4"), garbage), ""},
        {"fill before the end", before(baseline, baseline.size() - 2, fill), ""},
        // Stray bytes after whole blocks, as scanners and webcams write them.
        {"garbage before the end", before(baseline, baseline.size() - 2, garbage), ""},
        // The blocks decoded from the inserted bytes tell.
        {"inserted in the scan", test::withInserted(baseline, 0.5, random), "Corrupt JPEG data"},
        {"clean with restarts", restarts, ""},
        {"fill before a restart", before(restarts, firstRestart, fill), ""},
        {"garbage before a restart", before(restarts, firstRestart, garbage), ""},
        {"progressive clean", progressive, ""},
        {"between the scans' markers", before(progressive, secondScan, garbage), ""},
        {"fill after a scan", before(progressive, tablesAfterFirstScan, fill), ""},
        // A progressive scan's intervals are read again too: the last one's with what it left of
        // each block.
        {"garbage after a scan", before(progressive, tablesAfterFirstScan, garbage), ""},
        {"garbage before the progressive end", before(progressive, progressive.size() - 2, garbage), ""},
    };
    for (const Case& form : cases) {
        SCOPED_TRACE(form.name);
        const std::optional<JpegDamage> damage = damageOf(dir, form.bytes);
        ASSERT_TRUE(damage.has_value());
        if (form.lost.empty()) {
            EXPECT_EQ(damage->lost, "");
        } else {
            EXPECT_FALSE(damage->lost.empty());
            EXPECT_NE(damage->lost.find(form.lost), std::string::npos) << damage->lost;
        }
    }
    EXPECT_FALSE(damageOf(dir, "not a JPEG at all").has_value());
}

// Hard-edged blocks: each 8 × 8 block black and white by the signs of one DCT basis function,
// the content that takes coefficients furthest (screenshots, line art and text come close).
vips::VImage basisSigns(int width, int height) {
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const auto basis = [](const vips::VImage& at) {
        // libvips' cosine takes degrees.
        const vips::VImage frequency = (at / 8).floor().remainder_const({8.0});
        return ((at.remainder_const({8.0}) * 2 + 1) * frequency * (180.0 / 16)).cos();
    };
    return ((basis(xy[0]) * basis(xy[1])) >= 0.0).cast(VIPS_FORMAT_UCHAR);
}

// Whole files as encoders write them, and stray bytes as scanners, webcams and other writers add
// them after whole data, lose nothing: each reads with the picture its encoder wrote.
TEST(JpegDamage, WholePicturesOfEveryWriterLoseNothing) {
    const testsupport::TempDir dir;
    const vips::VImage photo = test::photoImage(240, 160);
    const vips::VImage page = test::withFlatBottom(test::photoImage(400, 240), 80).colourspace(VIPS_INTERPRETATION_B_W);
    std::mt19937 random(66);
    const auto randomStray = [&](std::size_t least, std::size_t most) {
        return [&random, least, most] {
            return test::markerFreeBytes(random, std::uniform_int_distribution<std::size_t>(least, most)(random));
        };
    };
    const auto repeated = [](std::string unit, std::size_t count) {
        return [unit, count] {
            std::string bytes;
            while (bytes.size() < count) {
                bytes += unit;
            }
            return bytes.substr(0, count);
        };
    };
    const auto written = [](int quality, std::vector<corpus::ScanScript> scans, int restartRows = 0,
                            J_DCT_METHOD dct = JDCT_ISLOW) {
        corpus::EncodeOptions options;
        options.quality = quality;
        options.scans = std::move(scans);
        options.restartRows = restartRows;
        options.dct = dct;
        return options;
    };
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases{
        {"luma, then both chroma", test::libjpegOf(photo, written(85, {{{0}}, {{1, 2}}}))},
        {"chroma first", test::libjpegOf(photo, written(85, {{{1}}, {{0}}, {{2}}}))},
        {"multi-scan with restarts", test::libjpegOf(photo, written(75, {{{0}}, {{1}}, {{2}}}, 1))},
    };
    // Above 97 the fast DCT overflows and writes data libjpeg itself cannot read.
    for (const int quality : {90, 93, 95, 97}) {
        cases.push_back({fmt::format("hard edges, fast DCT, quality {}", quality),
                         test::libjpegOf(basisSigns(256, 256), written(quality, {}, 0, JDCT_IFAST))});
    }
    const std::string scanned = test::libjpegOf(page, written(80, {}, 1));
    for (int seed = 0; seed < 8; ++seed) {
        cases.push_back({fmt::format("1 to 21 stray bytes before every restart, {}", seed),
                         corpus::withStrayBeforeEveryRestart(scanned, randomStray(1, 21))});
        cases.push_back({fmt::format("100 to 1000 stray bytes before the end, {}", seed),
                         corpus::withStrayBeforeEnd(scanned, randomStray(100, 1000)())});
    }
    cases.push_back({"two zeros before the first restart", corpus::withStrayBeforeRestart(scanned, 0, std::string(2, '\0'))});
    // Progressive scans with a few zeros before each restart marker: libjpeg counts bytes its
    // decoder read ahead at one marker with those of a later one.
    corpus::EncodeOptions padded;
    padded.progressive = true;
    for (const int rows : {1, 2}) {
        padded.restartRows = rows;
        const std::string clean = test::libjpegOf(photo, padded);
        for (const std::size_t zeros : {1u, 2u, 3u}) {
            cases.push_back({fmt::format("progressive, restarts every {} rows, {} zeros before each", rows, zeros),
                             corpus::withStrayBeforeEveryRestart(clean, repeated(std::string(1, '\0'), zeros))});
        }
    }
    // ffmpeg's motion-JPEG encoder shapes its noise and chooses coefficients by their cost: ACs
    // many times what a DCT of the samples gives.
    const vips::VImage grey = basisSigns(128, 128) * 255;
    const corpus::Picture signs = corpus::pictureFromImage(vips::VImage::bandjoin({grey, grey, grey}).cast(VIPS_FORMAT_UCHAR));
    for (const int scale : {2, 16, 31}) {
        for (const int shaping : {2, 3}) {
            cases.push_back({fmt::format("ffmpeg, scale {}, noise shaping {}", scale, shaping),
                             corpus::runWriter({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", "{in}",
                                                "-frames:v", "1", "-c:v", "mjpeg", "-q:v", std::to_string(scale), "-trellis", "1",
                                                "-quantizer_noise_shaping", std::to_string(shaping), "{out}"},
                                               corpus::netpbmOf(signs), ".ppm", dir.path())});
        }
    }
    // An arithmetic scan that ends early, its last bytes left out, and a comment before the end
    // marker; stray bytes there that its decoder did not take.
    const std::string flat = test::arithmeticJpegOf(page, false);
    const std::size_t end = flat.size() - 2;
    cases.push_back({"arithmetic, a comment before the end", before(flat, end, std::string("\xff\xfe\x00\x06note", 8))});
    const std::string arithmetic = test::arithmeticJpegOf(photo, false);
    cases.push_back({"arithmetic, stray bytes before the end",
                     before(arithmetic, arithmetic.size() - 2, std::string(30, '\x01'))});
    for (const std::string unit : {"SCANNER PAD ", "\x01", "\x55"}) {
        cases.push_back({"a pad before the end: " + unit, corpus::withStrayBeforeEnd(scanned, repeated(unit, 500)())});
        cases.push_back({"a pad before every restart: " + unit, corpus::withStrayBeforeEveryRestart(scanned, repeated(unit, 500))});
    }
    for (const Case& form : cases) {
        SCOPED_TRACE(form.name);
        const std::optional<JpegDamage> damage = damageOf(dir, form.bytes);
        ASSERT_TRUE(damage.has_value());
        EXPECT_EQ(damage->lost, "");
    }
}

// libjpeg's arithmetic decoder supplies zeros for a scan that meets a marker early, an end marker
// or the start of another file, and says nothing. An arithmetic encoder ends a scan so where its
// last bytes would be zeros, so a scan that meets the end marker early is whole as far as any
// reader can tell; one that meets another file's start was cut, and a progressive one lacking its
// last scans lacks detail.
TEST(JpegDamage, AnArithmeticScanThatEndsEarlyIsJudgedByWhatFollowsIt) {
    const testsupport::TempDir dir;
    const vips::VImage picture = test::photoImage(240, 160);
    const std::string lost = "Corrupt JPEG data: premature end of data segment";
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        const std::string clean = test::arithmeticJpegOf(picture, progressive);
        const OpenJpeg file(dir.path() / "clean.jpg", clean);
        const std::optional<JpegHeader> header = readJpegHeader(file.descriptor());
        ASSERT_TRUE(header.has_value());
        EXPECT_TRUE(header->arithmetic);
        const std::optional<JpegDamage> whole = damageOf(dir, clean);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->lost, "");
        // A flat bottom margin, whose last bytes the encoder leaves out.
        EXPECT_EQ(damageOf(dir, test::arithmeticJpegOf(test::withFlatBottom(picture, 64), progressive))->lost, "");
        for (const double share : {0.3, 0.7}) {
            SCOPED_TRACE(share);
            const std::string atEnd = damageOf(dir, test::cutAt(clean, share, "\xff\xd9"))->lost;
            // A progressive file cut before its last scan lacks some of them; one cut inside it
            // reads as whole.
            EXPECT_TRUE(atEnd.empty() || (progressive && atEnd.starts_with("The picture's detail is incomplete")))
                << atEnd;
            EXPECT_EQ(damageOf(dir, test::cutAt(clean, share, clean))->lost, lost);
        }
    }
    const OpenJpeg huffman(dir.path() / "huffman.jpg", test::jpegOf(picture, false));
    EXPECT_FALSE(readJpegHeader(huffman.descriptor())->arithmetic);
}

// A few hundred bytes can claim 65000 × 65000 pixels: a progressive file's decoder holds every
// coefficient of the picture, 12 GiB (32 GiB as CMYK) taken before any scan data is read. The
// header tells, and the reader refuses what does not fit its share.
TEST(JpegDamage, APictureTooLargeForTheMemoryIsRefusedFromItsHeader) {
    const testsupport::TempDir dir;
    const vips::VImage colour = test::photoImage(16, 16);
    const vips::VImage cmyk = colour.bandjoin_const({128.0}).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    struct Case {
        std::string name;
        vips::VImage picture;
        std::uint64_t decoderBytes;
    };
    // Each component's blocks, rounded up to its sampling, 128 bytes a block: luma at full size
    // in 2 × 2 blocks and two chroma components at half, or four components at full size.
    const std::vector<Case> cases{
        {"YCbCr", colour, 128 * (std::uint64_t{8126} * 8126 + 2 * std::uint64_t{4063} * 4063)},
        {"CMYK", cmyk, 128 * 4 * std::uint64_t{8125} * 8125},
    };
    for (const Case& form : cases) {
        SCOPED_TRACE(form.name);
        const std::string bytes = test::claimingSize(test::jpegOf(form.picture, true), 65000, 65000);
        const OpenJpeg file(dir.path() / "claims.jpg", bytes);
        const std::optional<JpegHeader> header = readJpegHeader(file.descriptor());
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->width, 65000u);
        EXPECT_EQ(header->height, 65000u);
        EXPECT_EQ(header->decoderBytes, form.decoderBytes);
        const std::optional<JpegDamage> damage = readJpegDamage(file.descriptor(), kPlenty);
        ASSERT_TRUE(damage.has_value());
        EXPECT_EQ(damage->lost,
                  "The picture's declared size, 65000 × 65000 pixels, is too large to decode in the memory available");
    }
    // A file of one scan streams whatever its size, and a small progressive one fits.
    const OpenJpeg baseline(dir.path() / "baseline.jpg", test::claimingSize(test::jpegOf(colour, false), 65000, 65000));
    EXPECT_EQ(readJpegHeader(baseline.descriptor())->decoderBytes, 0u);
    const std::string small = test::jpegOf(test::photoImage(240, 160), true);
    const OpenJpeg fits(dir.path() / "fits.jpg", small);
    const std::uint64_t need = readJpegHeader(fits.descriptor())->decoderBytes;
    EXPECT_EQ(need, 128 * (std::uint64_t{30} * 20 + 2 * std::uint64_t{15} * 10));
    EXPECT_EQ(readJpegDamage(fits.descriptor(), need)->lost, "");
}

// Every reason of a JPEG says in a user's words what is wrong with the file; libjpeg's line is
// the job's detail.
TEST(JpegDamage, ReasonsAreInAUsersWords) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Premature end of JPEG file", "The file ends before the picture does: its last rows are missing"},
        {"Premature end of input file", "The file ends before the picture does: its last rows are missing"},
        {"Corrupt JPEG data: premature end of data segment", "The picture data is damaged: part of it is missing"},
        {"Corrupt JPEG data: bad Huffman code", "The picture data is damaged: part of it cannot be read"},
        {"Corrupt JPEG data: found marker 0xd5 instead of RST0",
         "The picture data is damaged: parts of it are missing or out of order"},
        {"Corrupt JPEG data: 3 extraneous bytes before marker 0xd1",
         "The picture data is damaged: it holds more data than its picture takes"},
        {"Corrupt JPEG data: the picture data decodes to blocks darker than black or brighter than white, in row 17",
         "The picture data is damaged in row 17: it gives parts of the picture darker than black or brighter than "
         "white"},
        {"Unsupported JPEG process: SOF type 0xc3", "This kind of JPEG (lossless) is not supported"},
        {"Unsupported JPEG process: SOF type 0xcb", "This kind of JPEG (lossless) is not supported"},
        {"Unsupported JPEG process: SOF type 0xc5", "This kind of JPEG (hierarchical) is not supported"},
        {"Unsupported JPEG process: SOF type 0xcd", "This kind of JPEG (hierarchical) is not supported"},
        {"Unsupported JPEG data precision 12", "This kind of JPEG (12-bit) is not supported"},
        {"Empty JPEG image (DNL not supported)",
         "This kind of JPEG (its height given after its picture data) is not supported"},
        {"Quantization table 0x00 was not defined", "The file is damaged: its header is broken"},
        {"Huffman table 0x01 was not defined", "The file is damaged: its header is broken"},
        {"Invalid JPEG file structure: two SOI markers", "The file is damaged: its header is broken"},
        {"Invalid JPEG file structure: missing SOS marker", std::string(kNoPicture)},
        {"JPEG datastream contains no image", std::string(kNoPicture)},
        // Reasons of the program's own stand as they are.
        {std::string(kIncompleteDetail), std::string(kIncompleteDetail)},
        {"The picture data is damaged in rows 0 to 15", "The picture data is damaged in rows 0 to 15"},
    };
    for (const auto& [message, words] : cases) {
        EXPECT_EQ(jpegLossWords(message), words) << message;
    }
    // A file whose header does not read has no picture begun.
    EXPECT_EQ(jpegLossWords("Premature end of input file", false), kNoPicture);
}

// A whole file may lack its end marker, or keep only its FF: libjpeg's source ends the data there
// and the decoder lacks no bit of the picture. A file cut inside its data lacks the rest, and one
// that ends before its data holds no picture.
TEST(JpegDamage, AFileIsJudgedByWhatItsEndLeavesOut) {
    const testsupport::TempDir dir;
    const vips::VImage picture = test::photoImage(240, 160);
    const std::string baseline = test::jpegOf(picture, false);
    const std::string progressive = test::jpegOf(picture, true);
    const std::string restarts = test::jpegOf(picture, false, 3);
    const std::string arithmetic = test::arithmeticJpegOf(picture, false);
    const std::string ended = "Premature end of JPEG file";
    struct Case {
        std::string name;
        std::string bytes;
        std::string lost;
    };
    std::vector<Case> cases;
    for (const auto& [name, whole] : std::vector<std::pair<std::string, std::string>>{
             {"baseline", baseline}, {"progressive", progressive}, {"restarts", restarts}, {"arithmetic", arithmetic}}) {
        cases.push_back({name + " without its end marker", whole.substr(0, whole.size() - 2), ""});
        cases.push_back({name + " with the marker's FF alone", whole.substr(0, whole.size() - 1), ""});
        cases.push_back({name + " cut inside its last scan", test::cutAt(whole, 0.8, ""), ended});
    }
    cases.push_back({"baseline cut in the middle", test::cutAt(baseline, 0.5, ""), ended});
    cases.push_back({"arithmetic cut in the middle", test::cutAt(arithmetic, 0.5, ""), ended});
    cases.push_back({"the header alone", baseline.substr(0, test::scanDataStart(baseline)), std::string(kNoPicture)});
    for (const Case& form : cases) {
        SCOPED_TRACE(form.name);
        const std::optional<JpegDamage> damage = damageOf(dir, form.bytes);
        ASSERT_TRUE(damage.has_value());
        EXPECT_EQ(damage->lost, form.lost);
    }
}

}  // namespace
}  // namespace pelmor::image
