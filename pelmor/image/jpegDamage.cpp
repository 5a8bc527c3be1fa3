/*
 * Decodes a JPEG with libjpeg to learn whether its data loses pixels, and sorts the texts of
 * messages by the same measure. readJpegDamage hangs a Reader on the decoder through client_data,
 * where the source callbacks and message handlers find it; the first message that costs pixels is
 * recorded there and jumps out of the decode. judgeJpegMessage has only a text, so it finds the
 * warning by matching libjpeg's formats. Both leave the verdict on a warning to losesNothing.
 */
#include "pelmor/image/jpegDamage.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

// libjpeg's texts of its messages by code, which its headers do not declare.
extern "C" const char* const jpeg_std_message_table[];

namespace pelmor::image {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Past this many the file's verdict is long clear.
constexpr std::size_t kMostHarmless = 8;

// Lives on the heap, so what the handlers wrote is still there after a longjmp, and the row's
// memory is freed in the ordinary way.
struct Reader {
    jpeg_source_mgr source{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
    int descriptor = -1;
    off_t offset = 0;
    std::array<JOCTET, kChunk> buffer{};
    std::vector<JSAMPLE> row;
    JpegDamage damage;
};

Reader& readerOf(j_common_ptr info) { return *static_cast<Reader*>(info->client_data); }

std::string messageOf(j_common_ptr info) {
    std::array<char, JMSG_LENGTH_MAX> text{};
    info->err->format_message(info, text.data());
    return text.data();
}

// The warnings that lose no pixel; every other one does.
bool losesNothing(int code) {
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC: return true;
    default: return false;
    }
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
        // Steps onto the conversion letter, which the loop's own increment then passes. With the
        // format "%u bytes before 0x%02x" and the text "12 bytes before 0xd9", the first
        // conversion takes 12, the second skips its 02 and takes d9.
        ++i;
        const std::size_t start = at;
        // Takes the longest run of hex digits and never backs off, so a format with a hex letter
        // right after its number could not match; nor does a minus sign.
        while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        if (at == start) {
            return false;
        }
    }
    return at == text.size();
}

// libjpeg requires that error_exit not return: the jump makes setjmp in readJpegDamage yield 1,
// which leads to the clean-up.
void onError(j_common_ptr info) {
    Reader& reader = readerOf(info);
    reader.damage.lost = messageOf(info);
    std::longjmp(reader.stop, 1);
}

void onMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;  // a trace line
    }
    Reader& reader = readerOf(info);
    if (!losesNothing(info->err->msg_code)) {
        // The verdict is in: the rest need not be read.
        reader.damage.lost = messageOf(info);
        std::longjmp(reader.stop, 1);
    }
    // Texts past the limit are dropped, but the decode goes on, since a later warning may still
    // cost pixels.
    if (reader.damage.harmless.size() < kMostHarmless) {
        reader.damage.harmless.push_back(messageOf(info));
    }
}

// The source starts zeroed, so with no bytes in the buffer libjpeg's first read calls fillSource.
void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info) {
    Reader& reader = readerOf(reinterpret_cast<j_common_ptr>(info));
    const ssize_t got = ::pread(reader.descriptor, reader.buffer.data(), reader.buffer.size(), reader.offset);
    // A failed read counts as the file's end. losesNothing does not pass this warning, so
    // onMessage records the loss and jumps out.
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

// A skip may pass the buffer's end: with 30000 bytes left of a skip of 40000, it uses those up,
// refills and skips 10000 more.
void skipSource(j_decompress_ptr info, long count) {
    while (count > 0) {
        const auto step = std::min(static_cast<std::size_t>(count), info->src->bytes_in_buffer);
        info->src->next_input_byte += step;
        info->src->bytes_in_buffer -= step;
        count -= static_cast<long>(step);
        if (count > 0) {
            fillSource(info);
        }
    }
}

void termSource(j_decompress_ptr) {}

}  // namespace

JpegMessage judgeJpegMessage(std::string_view message) {
    // libvips' JPEG reader says this where the file ends before its data does.
    if (message == "Premature end of input file") {
        return JpegMessage::Lost;
    }
    // The first format that fits decides; a text that fits none is Other, judged neither way.
    for (const int code : {JWRN_ADOBE_XFORM, JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA,
                           JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_JFIF_MAJOR, JWRN_JPEG_EOF, JWRN_MUST_RESYNC,
                           JWRN_NOT_SEQUENTIAL, JWRN_TOO_MUCH_DATA, JWRN_BOGUS_ICC}) {
        if (madeBy(message, jpeg_std_message_table[code])) {
            return losesNothing(code) ? JpegMessage::Harmless : JpegMessage::Lost;
        }
    }
    return JpegMessage::Other;
}

std::optional<JpegDamage> readJpegDamage(int descriptor) {
    std::array<unsigned char, 2> start{};
    if (::pread(descriptor, start.data(), start.size(), 0) != 2 || start[0] != 0xFF || start[1] != 0xD8) {
        return std::nullopt;
    }
    auto reader = std::make_unique<Reader>();
    reader->descriptor = descriptor;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&reader->errors);
    reader->errors.error_exit = onError;
    reader->errors.emit_message = onMessage;
    // Needed before the decoder is created: a version or size mismatch there already calls
    // onError, which looks for its Reader here.
    info.client_data = reader.get();
    // Nothing with a destructor lives inside: the jump leaves the block from anywhere.
    if (setjmp(reader->stop) == 0) {
        jpeg_create_decompress(&info);
        info.client_data = reader.get();
        reader->source.init_source = startSource;
        reader->source.fill_input_buffer = fillSource;
        reader->source.skip_input_data = skipSource;
        reader->source.resync_to_restart = jpeg_resync_to_restart;
        reader->source.term_source = termSource;
        info.src = &reader->source;
        jpeg_read_header(&info, TRUE);
        // At an eighth of the size the transforms cost little, yet the entropy-coded data, where
        // damage shows, is still decoded.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        reader->row.resize(static_cast<std::size_t>(info.output_width) *
                           static_cast<std::size_t>(info.output_components));
        JSAMPROW rows[1] = {reader->row.data()};
        // Each row overwrites the last, as only the messages matter. fillSource never returns
        // FALSE, so libjpeg does not suspend and the loop moves on.
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, rows, 1);
        }
        // Reads on to the end-of-image marker, so warnings after the last row are heard too.
        jpeg_finish_decompress(&info);
    }
    // Reached after a jump as well; info began zeroed, so this holds even if creation failed
    // early.
    jpeg_destroy_decompress(&info);
    return std::move(reader->damage);
}

}  // namespace pelmor::image
