#include "pelmor/image/jpegDamage.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace pelmor::image {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Past this many the file's verdict is long clear.
constexpr std::size_t kMostHarmless = 8;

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
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        reader->row.resize(static_cast<std::size_t>(info.output_width) *
                           static_cast<std::size_t>(info.output_components));
        JSAMPROW rows[1] = {reader->row.data()};
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return std::move(reader->damage);
}

}  // namespace pelmor::image
