#include "pelmor/image/jpeg/jpegDamage.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/jpeg/arithmeticEnds.hpp"
#include "pelmor/image/jpeg/engineDecoders.hpp"
#include "pelmor/image/jpeg/jpegDetail.hpp"
#include "pelmor/image/jpeg/jpegBlocks.hpp"
#include "pelmor/image/jpeg/jpegMessages.hpp"
#include "pelmor/image/jpeg/scanIntervals.hpp"

// libjpeg's texts of its messages by code, which its headers do not declare.
extern "C" const char* const jpeg_std_message_table[];

namespace pelmor::image {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Past this many the file's verdict is long clear.
constexpr std::size_t kMostHarmless = 8;
// What libjpeg takes beside a picture's coefficients: its tables and a few rows of each
// component at a quarter of the size.
constexpr std::uint64_t kWorkingBytes = 32u << 20;

struct Reader {
    jpeg_source_mgr source{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
    int descriptor = -1;
    off_t offset = 0;
    // libjpeg read a marker segment after the current scan's data: bytes it finds astray now
    // stand between markers.
    bool markerSinceScan = false;
    std::array<JOCTET, kChunk> buffer{};
    std::vector<JSAMPLE> row;
    // Where the current scan's entropy-coded data starts, how far it has been read again for its
    // stray bytes, and the verdict of that read.
    off_t scanStart = 0;
    off_t judgedScan = -1;
    ScanRead scanRead;
    std::string scanLost;
    // Past the header: the file's end, which libjpeg's source gives an end marker, loses nothing
    // by itself (see onMessage).
    bool readingData = false;
    // libjpeg's line of the file's end, once its data reached it.
    std::string fileEnd;
    // The blocks of the current scan that refines a progressive picture's ACs, as the decoder
    // took them: which of their coefficients are non-zero tells which bits the scan holds.
    std::vector<const JCOEF*> refinedBlocks;
    int refinedScan = 0;
    JpegHeader header;
    JpegDamage damage;
    ArithmeticEnds ends;
};

Reader& readerOf(j_common_ptr info) { return *static_cast<Reader*>(info->client_data); }

std::string messageOf(j_common_ptr info) {
    std::array<char, JMSG_LENGTH_MAX> text{};
    info->err->format_message(info, text.data());
    return text.data();
}

// The warnings that lose no pixel wherever they come; every other one does, but for stray bytes,
// which are judged by where they stand, and an unknown Adobe transform, by what libjpeg makes of
// the colours for it.
bool losesNothing(int code) {
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC: return true;
    default: return false;
    }
}

// For an Adobe marker's unknown transform libjpeg reads three components as YCbCr and four as
// YCCK. Three components that do not name themselves R, G, B are read as YCbCr without the
// marker too; four would be CMYK, and components named R, G, B are RGB: there the guess changes
// the colours.
bool guessesColours(const jpeg_decompress_struct& info) {
    if (info.num_components != 3) {
        return info.num_components == 4;
    }
    const jpeg_component_info* ids = info.comp_info;
    return ids[0].component_id == 'R' && ids[1].component_id == 'G' && ids[2].component_id == 'B';
}

std::string unknownTransform(int code) {
    return fmt::format("The file's Adobe marker names a colour transform that does not exist (code {}), so its "
                       "colours cannot be read right",
                       code);
}

// Whether the text is the message that the printf format makes, whatever its numbers.
bool madeBy(std::string_view text, std::string_view format) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            if (at >= text.size() || text[at] != format[i]) {
                return false;
            }
            ++at;
            continue;
        }
        // Flags and width, then the conversion: a number, written in decimal or hexadecimal.
        constexpr std::string_view kFlagsAndWidth = "0123456789-+ #.l";
        while (i + 1 < format.size() && kFlagsAndWidth.find(format[i + 1]) != std::string_view::npos) {
            ++i;
        }
        ++i;
        const std::size_t start = at;
        while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        if (at == start) {
            return false;
        }
    }
    return at == text.size();
}

// Leaves the read with the verdict in reader.damage.lost.
[[noreturn]] void stop(Reader& reader) { std::longjmp(reader.stop, 1); }

// Where libjpeg stands in its input: inside the headers before the first scan, inside a scan's
// data (a restart marker ends its stretch), or at the end of a scan's data.
bool followsScanData(const Reader& reader, j_decompress_ptr info) {
    if (info->input_scan_number == 0) {
        return false;
    }
    if (info->input_iMCU_row < info->total_iMCU_rows) {
        return true;
    }
    return !reader.markerSinceScan;
}

// Leaves the read with reader.damage.lost, which data lost where the file ended tells as the
// file's end. No value with a destructor may be alive in the caller's frame.
[[noreturn]] void stopLost(Reader& reader) {
    if (!reader.fileEnd.empty()) {
        reader.damage.lost = reader.fileEnd;
    }
    stop(reader);
}

// The verdict of an arithmetic-coded scan that met a marker early, when there is one.
void judgeEnd(Reader& reader, std::string_view lost) {
    if (!lost.empty()) {
        reader.damage.lost = lost;
        stopLost(reader);
    }
}

// Where the decoder stands in the file: the next byte it takes from the source.
off_t sourceOffset(const Reader& reader, j_decompress_ptr info) {
    return reader.offset - static_cast<off_t>(info->src->bytes_in_buffer);
}

// The blocks of the current scan that the decoder took so far, where it refines ACs.
std::span<const JCOEF* const> scanBlocks(const Reader& reader, j_decompress_ptr info) {
    return reader.refinedScan == info->input_scan_number ? std::span<const JCOEF* const>(reader.refinedBlocks)
                                                          : std::span<const JCOEF* const>();
}

// Stray bytes before a marker lose nothing where they stand between markers, or where the
// current scan's intervals each end as its encoder ended them (see scanIntervals.hpp), read on
// at each such warning as far as the decoder went; after a scan that is not read so, where they
// are fill, or stand before the end marker after arithmetic-coded data, whose decoder takes
// bytes only as it needs them: what it left there cannot be told from a writer's.
std::string strayBytesLost(Reader& reader, j_decompress_ptr info, long count, int marker) {
    if (!followsScanData(reader, info)) {
        return {};
    }
    if (!scanReadable(*info)) {
        const bool arithmeticEnd = info->arith_code != FALSE && marker == JPEG_EOI;
        return arithmeticEnd || strayBytesAreFill(reader.descriptor, sourceOffset(reader, info), count)
                   ? std::string()
                   : messageOf(reinterpret_cast<j_common_ptr>(info));
    }
    if (reader.judgedScan != reader.scanStart) {
        reader.judgedScan = reader.scanStart;
        reader.scanRead = {reader.scanStart, 0};
        reader.scanLost.clear();
    }
    if (reader.scanLost.empty()) {
        if (const std::optional<DamagedRows> rows =
                intervalLostStep(reader.descriptor, reader.scanRead, *info, scanBlocks(reader, info))) {
            reader.scanLost = fmt::format("The picture data is damaged in rows {} to {}", rows->first, rows->last);
        }
    }
    return reader.scanLost;
}

// Keeps the blocks of a scan that refines ACs, for a read of it again, and tells the arithmetic
// decoder's early ends each MCU.
void observeBlocks(void* context, j_decompress_ptr info, const JBLOCKROW* blocks) {
    Reader& reader = *static_cast<Reader*>(context);
    if (info->arith_code != FALSE) {
        reader.ends.mcuDecoded(*info, blocks);
    }
    if (info->progressive_mode == FALSE || info->Ss == 0 || info->Ah == 0) {
        return;
    }
    if (reader.refinedScan != info->input_scan_number) {
        reader.refinedScan = info->input_scan_number;
        reader.refinedBlocks.clear();
    }
    for (int b = 0; b < info->blocks_in_MCU; ++b) {
        reader.refinedBlocks.push_back(blocks[b][0]);
    }
}

void onError(j_common_ptr info) {
    Reader& reader = readerOf(info);
    reader.damage.lost = messageOf(info);
    stopLost(reader);
}

void onMessage(j_common_ptr info, int level) {
    Reader& reader = readerOf(info);
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (level >= 0) {
        // A trace line, which libjpeg writes for each marker it reads.
        if (decompress->input_scan_number > 0 && decompress->input_iMCU_row >= decompress->total_iMCU_rows) {
            reader.markerSinceScan = true;
        }
        return;
    }
    const int code = info->err->msg_code;
    if (code == JWRN_ADOBE_XFORM) {
        // Heard while the header is read, before any data: the header carries it.
        if (guessesColours(*decompress)) {
            reader.header.unreadable = unknownTransform(info->err->msg_parm.i[0]);
        } else if (reader.damage.harmless.size() < kMostHarmless) {
            reader.damage.harmless.push_back(messageOf(info));
        }
        return;
    }
    if (code == jpegBlockMessageCode() && ArithmeticEnds::metMarkerEarly(*decompress)) {
        // Blocks made of the zeros after an arithmetic scan's early end: where the scan ended
        // tells (see ArithmeticEnds).
        return;
    }
    if (code == JWRN_JPEG_EOF && reader.readingData) {
        // The file ends without its end marker, which the source gives it: a whole file may lack
        // it. Data that its last blocks lacked the decoder says next (a marker met early), or the
        // scans read (see detailComplete, ArithmeticEnds). Without a byte of the first scan's
        // data the file holds no picture.
        const bool noData = decompress->input_scan_number <= 1 && reader.offset == reader.scanStart;
        reader.fileEnd = noData ? std::string(kNoPicture) : messageOf(info);
    } else if (code == JWRN_EXTRANEOUS_DATA) {
        reader.damage.lost = strayBytesLost(reader, decompress, info->err->msg_parm.i[0], info->err->msg_parm.i[1]);
        if (!reader.damage.lost.empty()) {
            stopLost(reader);
        }
    } else if (!losesNothing(code)) {
        // The verdict is in: the rest need not be read.
        reader.damage.lost = messageOf(info);
        stopLost(reader);
    }
    if (reader.damage.harmless.size() < kMostHarmless) {
        reader.damage.harmless.push_back(messageOf(info));
    }
}

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info) {
    Reader& reader = readerOf(reinterpret_cast<j_common_ptr>(info));
    const ssize_t got = ::pread(reader.descriptor, reader.buffer.data(), reader.buffer.size(), reader.offset);
    if (got <= 0) {
        // As libjpeg's own readers do: warn, and end the data there.
        WARNMS(info, JWRN_JPEG_EOF);
        reader.buffer[0] = 0xFF;
        reader.buffer[1] = JPEG_EOI;
        info->src->next_input_byte = reader.buffer.data();
        info->src->bytes_in_buffer = 2;
        return TRUE;
    }
    reader.offset += got;
    info->src->next_input_byte = reader.buffer.data();
    info->src->bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

// Skipped segments (thumbnails, profiles) are passed over, not read.
void skipSource(j_decompress_ptr info, long count) {
    if (count <= 0) {
        return;
    }
    const auto buffered = static_cast<long>(info->src->bytes_in_buffer);
    if (count <= buffered) {
        info->src->next_input_byte += count;
        info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
        return;
    }
    Reader& reader = readerOf(reinterpret_cast<j_common_ptr>(info));
    reader.offset += count - buffered;
    info->src->next_input_byte = reader.buffer.data();
    info->src->bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

bool startsJpeg(int descriptor) {
    std::array<unsigned char, 2> start{};
    return ::pread(descriptor, start.data(), start.size(), 0) == 2 && start[0] == 0xFF && start[1] == 0xD8;
}

// The decoder on the descriptor's file, to be called inside the reader's setjmp.
void open(Reader& reader, jpeg_decompress_struct& info, int descriptor) {
    reader.descriptor = descriptor;
    // Its messages are its verdict's, not the file's.
    info.err = untiedJpegErrors(&reader.errors);
    reader.errors.error_exit = onError;
    reader.errors.emit_message = onMessage;
    info.client_data = &reader;
    jpeg_create_decompress(&info);
    info.client_data = &reader;
    observeJpegBlocks(&info, observeBlocks, &reader);
    reader.source.init_source = startSource;
    reader.source.fill_input_buffer = fillSource;
    reader.source.skip_input_data = skipSource;
    reader.source.resync_to_restart = jpeg_resync_to_restart;
    reader.source.term_source = termSource;
    info.src = &reader.source;
}

std::uint64_t roundedUp(JDIMENSION value, int multiple) {
    const auto step = static_cast<std::uint64_t>(std::max(multiple, 1));
    return (static_cast<std::uint64_t>(value) + step - 1) / step * step;
}

JpegHeader headerOf(const Reader& reader, jpeg_decompress_struct& info) {
    JpegHeader header;
    header.unreadable = reader.header.unreadable;
    header.width = info.image_width;
    header.height = info.image_height;
    header.arithmetic = info.arith_code != 0;
    // Each component's coefficient array, as libjpeg's coefficient buffer rounds it up to
    // whole blocks of the component's sampling.
    if (jpeg_has_multiple_scans(&info) != 0) {
        for (int i = 0; i < info.num_components; ++i) {
            const jpeg_component_info& component = info.comp_info[i];
            header.decoderBytes += roundedUp(component.width_in_blocks, component.h_samp_factor) *
                                   roundedUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
        }
    }
    return header;
}

// A single scan, streamed a quarter of its size: the smallest at which libjpeg keeps every
// coefficient of a block, which are judged as they are decoded (see jpegBlocks.hpp). The
// decoder reads on to the end of the data once the last line is out (see jpegReadToEnd.hpp),
// judging the bytes after the scan there.
void readLines(Reader& reader, jpeg_decompress_struct& info) {
    info.scale_num = 1;
    info.scale_denom = 4;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    reader.markerSinceScan = false;
    reader.row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    JSAMPROW rows[1] = {reader.row.data()};
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows, 1);
        judgeEnd(reader, reader.ends.afterRow(info));
    }
    jpeg_finish_decompress(&info);
    judgeEnd(reader, reader.ends.atEnd(!reader.fileEnd.empty()));
}

// Every scan of a file of several, row by row into the coefficient buffer, no pixel made.
void readScans(Reader& reader, jpeg_decompress_struct& info) {
    info.buffered_image = TRUE;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    reader.markerSinceScan = false;
    for (;;) {
        const int got = jpeg_consume_input(&info);
        if (got == JPEG_REACHED_EOI || got == JPEG_SUSPENDED) {
            break;
        }
        if (got == JPEG_REACHED_SOS) {
            reader.scanStart = sourceOffset(reader, &info);
            reader.markerSinceScan = false;
            reader.ends.scanHeaderRead();
        } else if (got == JPEG_ROW_COMPLETED) {
            judgeEnd(reader, reader.ends.afterRow(info));
        }
    }
    // Scans missing say more than how the last one ended.
    if (!detailComplete(info)) {
        reader.damage.lost = kIncompleteDetail;
        stop(reader);
    }
    judgeEnd(reader, reader.ends.atEnd(!reader.fileEnd.empty()));
    jpeg_finish_decompress(&info);
}

// The file's header into reader.header, inside the reader's setjmp, out of line as judge is.
[[gnu::noinline]] void readHeader(Reader& reader, jpeg_decompress_struct& info, int descriptor) {
    open(reader, info, descriptor);
    jpeg_read_header(&info, TRUE);
    reader.scanStart = sourceOffset(reader, &info);
    reader.header = headerOf(reader, info);
}

// The whole file's verdict into reader.damage, inside the reader's setjmp; kept out of line, so
// that none of its values live in the frame the jump returns to.
[[gnu::noinline]] void judge(Reader& reader, jpeg_decompress_struct& info, int descriptor, std::uint64_t memoryLimit) {
    readHeader(reader, info, descriptor);
    if (!reader.header.unreadable.empty()) {
        reader.damage.lost = reader.header.unreadable;
        return;
    }
    if (reader.header.decoderBytes > memoryLimit) {
        reader.damage.lost = tooLargeToDecode(reader.header);
        return;
    }
    // libjpeg keeps to it, and fails rather than take more.
    info.mem->max_memory_to_use = static_cast<long>(reader.header.decoderBytes + kWorkingBytes);
    reader.readingData = true;
    if (jpeg_has_multiple_scans(&info) != 0) {
        readScans(reader, info);
    } else {
        readLines(reader, info);
    }
}

}  // namespace

bool endsTheFile(std::string_view message) {
    return madeBy(message, jpeg_std_message_table[JERR_INPUT_EOF]) ||
           madeBy(message, jpeg_std_message_table[JWRN_JPEG_EOF]);
}

std::string_view fileEndMessage() { return jpeg_std_message_table[JWRN_JPEG_EOF]; }

JpegMessage judgeJpegMessage(std::string_view message) {
    // The program's line read, where the scans leave the detail incomplete; the block watch,
    // where the decoder made blocks of garbage.
    if (message == kIncompleteDetail || madeBy(message, jpegBlockMessage())) {
        return JpegMessage::Lost;
    }
    // libvips' JPEG reader ends a strict read where the file ends, as libjpeg's source warns:
    // whether the data lacked any of the picture, a read of it all tells.
    if (madeBy(message, jpeg_std_message_table[JERR_INPUT_EOF]) ||
        madeBy(message, jpeg_std_message_table[JWRN_JPEG_EOF])) {
        return JpegMessage::Harmless;
    }
    for (const int code : {JWRN_ADOBE_XFORM, JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA,
                           JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_JFIF_MAJOR, JWRN_MUST_RESYNC,
                           JWRN_NOT_SEQUENTIAL, JWRN_TOO_MUCH_DATA, JWRN_BOGUS_ICC}) {
        if (madeBy(message, jpeg_std_message_table[code])) {
            return losesNothing(code) || code == JWRN_ADOBE_XFORM ? JpegMessage::Harmless : JpegMessage::Lost;
        }
    }
    return JpegMessage::Other;
}

namespace {

// A frame header's process that libjpeg does not decode, by its marker's code.
std::string unsupportedProcess(std::string_view message) {
    const std::size_t at = message.rfind("0x");
    const unsigned long code =
        at == std::string_view::npos ? 0 : std::strtoul(std::string(message.substr(at)).c_str(), nullptr, 16);
    // SOF3 and SOF11 are lossless; SOF5 to SOF7 and SOF13 to SOF15 hierarchical, lossless or not.
    if (code == 0xC3 || code == 0xCB) {
        return "This kind of JPEG (lossless) is not supported";
    }
    if ((code >= 0xC5 && code <= 0xC7) || (code >= 0xCD && code <= 0xCF)) {
        return "This kind of JPEG (hierarchical) is not supported";
    }
    return "This kind of JPEG is not supported";
}

}  // namespace

std::string jpegLossWords(std::string_view message, bool pictureBegan) {
    if (madeBy(message, jpeg_std_message_table[JERR_INPUT_EOF]) ||
        madeBy(message, jpeg_std_message_table[JWRN_JPEG_EOF])) {
        return pictureBegan ? "The file ends before the picture does: its last rows are missing"
                            : std::string(kNoPicture);
    }
    if (madeBy(message, jpegBlockMessage())) {
        const std::string_view row = message.substr(message.rfind(' ') + 1);
        return fmt::format("The picture data is damaged in row {}: it gives parts of the picture darker than black or "
                           "brighter than white",
                           row);
    }
    if (madeBy(message, jpeg_std_message_table[JERR_SOF_UNSUPPORTED])) {
        return unsupportedProcess(message);
    }
    if (madeBy(message, jpeg_std_message_table[JERR_BAD_PRECISION])) {
        const std::string_view bits = message.substr(message.rfind(' ') + 1);
        return fmt::format("This kind of JPEG ({}-bit) is not supported", bits);
    }
    struct Words {
        int code;
        std::string_view words;
    };
    static constexpr std::array kWords{
        Words{JWRN_HIT_MARKER, sentences::kMissing},
        Words{JWRN_HUFF_BAD_CODE, sentences::kUnreadable},
        Words{JWRN_ARITH_BAD_CODE, sentences::kUnreadable},
        Words{JWRN_MUST_RESYNC, "The picture data is damaged: parts of it are missing or out of order"},
        Words{JWRN_EXTRANEOUS_DATA, sentences::kTooMuch},
        Words{JWRN_BOGUS_PROGRESSION, "The picture data is damaged: its passes of detail are out of order"},
        Words{JERR_EMPTY_IMAGE, "This kind of JPEG (its height given after its picture data) is not supported"},
        Words{JERR_NO_IMAGE, kNoPicture},
        Words{JERR_SOF_NO_SOS, kNoPicture},
        Words{JERR_NO_QUANT_TABLE, sentences::kHeader},
        Words{JERR_NO_HUFF_TABLE, sentences::kHeader},
        Words{JERR_SOI_DUPLICATE, sentences::kHeader},
        Words{JERR_SOF_DUPLICATE, sentences::kHeader},
        Words{JERR_SOS_NO_SOF, sentences::kHeader},
        Words{JERR_BAD_LENGTH, sentences::kHeader},
        Words{JERR_BAD_HUFF_TABLE, sentences::kHeader},
        Words{JERR_DHT_INDEX, sentences::kHeader},
        Words{JERR_DQT_INDEX, sentences::kHeader},
        Words{JERR_BAD_COMPONENT_ID, sentences::kHeader},
        Words{JERR_COMPONENT_COUNT, sentences::kHeader},
        Words{JERR_BAD_SAMPLING, sentences::kHeader},
        Words{JERR_BAD_MCU_SIZE, sentences::kHeader},
        Words{JERR_BAD_PROGRESSION, sentences::kHeader},
        Words{JERR_UNKNOWN_MARKER, sentences::kHeader},
    };
    for (const Words& known : kWords) {
        if (madeBy(message, jpeg_std_message_table[known.code])) {
            return std::string(known.words);
        }
    }
    return std::string(message);
}

std::optional<JpegHeader> readJpegHeader(int descriptor) {
    if (!startsJpeg(descriptor)) {
        return std::nullopt;
    }
    auto reader = std::make_unique<Reader>();
    jpeg_decompress_struct info{};
    // The engine's decoder, once libvips' start-up has checked libjpeg.
    ensureVipsStarted();
    const EngineJpegRead engine;
    // Nothing with a destructor lives inside: the jump leaves the block from anywhere.
    if (setjmp(reader->stop) == 0) {
        readHeader(*reader, info, descriptor);
    }
    jpeg_destroy_decompress(&info);
    // Every jump out gives the reason it stopped.
    if (!reader->damage.lost.empty()) {
        return std::nullopt;
    }
    return reader->header;
}

std::string tooLargeToDecode(const JpegHeader& header) { return tooLargeToDecode(header.width, header.height); }

std::optional<JpegDamage> readJpegDamage(int descriptor, std::uint64_t memoryLimit) {
    if (!startsJpeg(descriptor)) {
        return std::nullopt;
    }
    auto reader = std::make_unique<Reader>();
    jpeg_decompress_struct info{};
    ensureVipsStarted();
    const EngineJpegRead engine;
    // Nothing with a destructor lives here: the jump leaves the reading from anywhere.
    if (setjmp(reader->stop) == 0) {
        judge(*reader, info, descriptor, memoryLimit);
    }
    jpeg_destroy_decompress(&info);
    return std::move(reader->damage);
}

}  // namespace pelmor::image
