#include "pelmor/image/jpeg/jpegDamage.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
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
    // Where the current scan's entropy-coded data starts, and the verdict of the last scan read
    // for its stray bytes.
    off_t scanStart = 0;
    off_t judgedScan = -1;
    std::string scanLost;
    // The blocks of the current scan that refines a progressive picture's ACs, as the decoder
    // took them: what the scan left of each tells which bits the scan holds for it.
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

// The verdict of an arithmetic-coded scan that met a marker early, when there is one.
void judgeEnd(Reader& reader, std::string_view lost) {
    if (!lost.empty()) {
        reader.damage.lost = lost;
        stop(reader);
    }
}

// Where the decoder stands in the file: the next byte it takes from the source.
off_t sourceOffset(const Reader& reader, j_decompress_ptr info) {
    return reader.offset - static_cast<off_t>(info->src->bytes_in_buffer);
}

// Stray bytes before a marker lose nothing where they stand between markers, or where the
// current scan's intervals each end as its encoder ended them (see scanIntervals.hpp), read once,
// at the scan's first such warning; after a scan that is not read so, where they are fill.
std::string strayBytesLost(Reader& reader, j_decompress_ptr info, long count, int marker) {
    if (!followsScanData(reader, info)) {
        return {};
    }
    // Before the end marker the last scan's blocks are as the scan left them.
    const std::span<const JCOEF* const> finals =
        marker == JPEG_EOI ? std::span<const JCOEF* const>(reader.refinedBlocks) : std::span<const JCOEF* const>();
    if (!scanReadable(*info, finals)) {
        return strayBytesAreFill(reader.descriptor, sourceOffset(reader, info), count)
                   ? std::string()
                   : messageOf(reinterpret_cast<j_common_ptr>(info));
    }
    if (reader.judgedScan != reader.scanStart) {
        reader.judgedScan = reader.scanStart;
        reader.scanLost.clear();
        if (const std::optional<DamagedRows> rows =
                intervalLostStep(reader.descriptor, reader.scanStart, *info, finals)) {
            reader.scanLost = fmt::format("The picture data is damaged in rows {} to {}: its blocks there are not "
                                          "the data the file holds",
                                          rows->first, rows->last);
        }
    }
    return reader.scanLost;
}

// Keeps the blocks of a scan that refines ACs, for a read of it again.
void observeBlocks(void* context, j_decompress_ptr info, const JBLOCKROW* blocks) {
    if (info->progressive_mode == FALSE || info->Ss == 0 || info->Ah == 0) {
        return;
    }
    Reader& reader = *static_cast<Reader*>(context);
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
    stop(reader);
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
    if (code == JWRN_EXTRANEOUS_DATA) {
        std::string lost =
            strayBytesLost(reader, decompress, info->err->msg_parm.i[0], info->err->msg_parm.i[1]);
        if (!lost.empty()) {
            reader.damage.lost = std::move(lost);
            stop(reader);
        }
    } else if (!losesNothing(code)) {
        // The verdict is in: the rest need not be read.
        reader.damage.lost = messageOf(info);
        stop(reader);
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
    judgeEnd(reader, reader.ends.atEnd());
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
    judgeEnd(reader, reader.ends.atEnd());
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
    if (jpeg_has_multiple_scans(&info) != 0) {
        readScans(reader, info);
    } else {
        readLines(reader, info);
    }
}

}  // namespace

JpegMessage judgeJpegMessage(std::string_view message) {
    // libvips' JPEG reader says this where the file ends before its data does; the program's
    // line read, where the scans leave the detail incomplete; the block watch, where the decoder
    // made blocks of garbage.
    if (message == "Premature end of input file" || message == kIncompleteDetail ||
        madeBy(message, jpegBlockMessage())) {
        return JpegMessage::Lost;
    }
    for (const int code : {JWRN_ADOBE_XFORM, JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA,
                           JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_JFIF_MAJOR, JWRN_JPEG_EOF, JWRN_MUST_RESYNC,
                           JWRN_NOT_SEQUENTIAL, JWRN_TOO_MUCH_DATA, JWRN_BOGUS_ICC}) {
        if (madeBy(message, jpeg_std_message_table[code])) {
            return losesNothing(code) || code == JWRN_ADOBE_XFORM ? JpegMessage::Harmless : JpegMessage::Lost;
        }
    }
    return JpegMessage::Other;
}

std::string jpegLossWords(std::string_view message) {
    if (message == "Premature end of input file" || madeBy(message, jpeg_std_message_table[JWRN_JPEG_EOF])) {
        return "The file ends before the picture does: its last rows are missing";
    }
    if (madeBy(message, jpegBlockMessage())) {
        const std::string_view row = message.substr(message.rfind(' ') + 1);
        return fmt::format("The picture data is damaged in row {}: it decodes to blocks that no picture has", row);
    }
    struct Words {
        int code;
        std::string_view words;
    };
    static constexpr std::array kWords{
        Words{JWRN_HIT_MARKER, "The picture data is damaged: part of it is missing"},
        Words{JWRN_HUFF_BAD_CODE, "The picture data is damaged: it holds codes that no encoder writes"},
        Words{JWRN_ARITH_BAD_CODE, "The picture data is damaged: it holds codes that no encoder writes"},
        Words{JWRN_MUST_RESYNC, "The picture data is damaged: its restart markers are out of order"},
        Words{JWRN_EXTRANEOUS_DATA, "The picture data is damaged: bytes are left over after its blocks"},
        Words{JWRN_BOGUS_PROGRESSION, "The picture data is damaged: its scans refine what no scan began"},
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

std::string tooLargeToDecode(const JpegHeader& header) {
    return fmt::format("The picture's declared size, {} × {} pixels, is too large to decode in the memory available",
                       header.width, header.height);
}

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
