/*
 * Writes a picture to JPEG bytes in memory with libjpeg, and supplies scan scripts for files of
 * several scans. encodeWithLibjpeg() turns the options into libjpeg's fields in the order the
 * library needs, feeds it the rows and copies the finished buffer into a string. An error jumps
 * back out of the library and is thrown as an exception. The scripts are plain data that a caller
 * puts into the options' scans.
 */
#include "pelmor/image/tests/corpus/libjpegEncode.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace pelmor::image::corpus {
namespace {

// Kept on the heap, so that what libjpeg changes after the setjmp still holds its value after a
// jump. The scans live here because libjpeg keeps a pointer to them while it encodes.
struct Encode {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
    char message[JMSG_LENGTH_MAX]{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<jpeg_scan_info> scans;
};

// Sampling factors are relative to the largest, so chroma stays at 1x1 and luma alone is raised.
// S420 gives luma 2x2: one chroma sample for four of luma. S444 takes the default case and leaves
// all three at 1x1.
void setSampling(jpeg_compress_struct& info, Sampling sampling) {
    if (sampling == Sampling::Grey) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        return;
    }
    int h = 1, v = 1;
    switch (sampling) {
        case Sampling::S422: h = 2; break;
        case Sampling::S420: h = 2; v = 2; break;
        case Sampling::S411: h = 4; break;
        case Sampling::S440: v = 2; break;
        default: break;
    }
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
}

}  // namespace

std::string samplingName(Sampling sampling) {
    switch (sampling) {
        case Sampling::S444: return "444";
        case Sampling::S422: return "422";
        case Sampling::S420: return "420";
        case Sampling::S411: return "411";
        case Sampling::S440: return "440";
        case Sampling::Grey: return "grey";
    }
    return "unknown";
}

std::string encodeWithLibjpeg(const Picture& picture, const EncodeOptions& options) {
    const auto encode = std::make_unique<Encode>();
    encode->info.err = jpeg_std_error(&encode->errors);
    encode->errors.error_exit = [](j_common_ptr common) {
        auto* self = static_cast<Encode*>(common->client_data);
        common->err->format_message(common, self->message);
        std::longjmp(self->stop, 1);
    };
    // Its cautions (tables too coarse for baseline) are what the options asked for.
    encode->errors.emit_message = [](j_common_ptr, int) {};
    std::string bytes;
    if (setjmp(encode->stop) == 0) {
        jpeg_compress_struct& info = encode->info;
        jpeg_create_compress(&info);
        info.client_data = encode.get();
        // With a null buffer libjpeg allocates one by malloc and enlarges it as needed, hence the
        // std::free here rather than delete.
        jpeg_mem_dest(&info, &encode->out, &encode->outSize);
        info.image_width = static_cast<JDIMENSION>(picture.width);
        info.image_height = static_cast<JDIMENSION>(picture.height);
        info.input_components = picture.bands;
        info.in_color_space = picture.bands == 1 ? JCS_GRAYSCALE : JCS_RGB;
        // The defaults depend on in_color_space, so that comes first. They also reset sampling,
        // quality, restarts and scans, so every option has to be set after this call.
        jpeg_set_defaults(&info);
        // A picture of one band is written as grey whatever sampling the options name.
        setSampling(info, picture.bands == 1 ? Sampling::Grey : options.sampling);
        jpeg_set_quality(&info, options.quality, options.forceBaseline ? TRUE : FALSE);
        info.dct_method = options.dct;
        info.optimize_coding = options.optimize ? TRUE : FALSE;
        info.arith_code = options.arithmetic ? TRUE : FALSE;
        info.restart_interval = options.restartInterval;
        // libjpeg lets a row count override the interval when it starts, so rows are passed on
        // only where the interval is 0. With an interval of 4 and 2 rows given, 4 MCUs hold.
        info.restart_in_rows = options.restartInterval == 0 ? options.restartRows : 0;
        // A script given takes precedence over the progressive flag; its own bands and bits decide
        // whether the file is progressive. A scan may name at most MAX_COMPS_IN_SCAN components,
        // the room in component_index.
        if (!options.scans.empty()) {
            for (const ScanScript& scan : options.scans) {
                jpeg_scan_info one{};
                one.comps_in_scan = static_cast<int>(scan.components.size());
                for (std::size_t c = 0; c < scan.components.size(); ++c) {
                    one.component_index[c] = scan.components[c];
                }
                one.Ss = scan.ss;
                one.Se = scan.se;
                one.Ah = scan.ah;
                one.Al = scan.al;
                encode->scans.push_back(one);
            }
            // Taken only once the vector is full, since push_back may move its elements.
            info.scan_info = encode->scans.data();
            info.num_scans = static_cast<int>(encode->scans.size());
        } else if (options.progressive) {
            jpeg_simple_progression(&info);
        }
        jpeg_start_compress(&info, TRUE);
        const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.bands);
        while (info.next_scanline < info.image_height) {
            // The interface wants writable rows, though the encoder only reads them.
            auto* row = const_cast<JSAMPLE*>(picture.samples.data() + stride * info.next_scanline);
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing flushes the last bytes and sets the buffer's final address and size, so the
        // copy must come after it.
        jpeg_finish_compress(&info);
        bytes.assign(reinterpret_cast<const char*>(encode->out), encode->outSize);
        jpeg_destroy_compress(&info);
        std::free(encode->out);
        return bytes;
    }
    jpeg_destroy_compress(&encode->info);
    std::free(encode->out);
    throw std::runtime_error(encode->message);
}

// The scans name components only and keep the default band 0 to 63 with no approximation, which
// makes them sequential. Each script covers the three components once, some with chroma ahead of
// luma.
const std::vector<std::vector<ScanScript>>& sequentialScripts() {
    static const std::vector<std::vector<ScanScript>> scripts{
        {{{0}}, {{1, 2}}},
        {{{1}}, {{0}}, {{2}}},
        {{{0}}, {{1}}, {{2}}},
        {{{0, 1}}, {{2}}},
        {{{2}}, {{0, 1}}},
        {{{0, 2}}, {{1}}},
    };
    return scripts;
}

std::vector<std::vector<ScanScript>> progressiveScripts(int components) {
    // The numbers after the components are ss, se, ah and al. DC (0, 0) and AC go in separate
    // scans, and an AC scan holds a single component, as progressive JPEG demands. A refinement's
    // ah equals the al before it and its al is one less: luma's AC in the third script goes 0,3
    // then 3,2 then 2,1 then 1,0.
    const std::vector<std::vector<ScanScript>> colour{
        // DC of each component alone, then each one's AC whole.
        {{{0}, 0, 0}, {{1}, 0, 0}, {{2}, 0, 0}, {{0}, 1, 63}, {{1}, 1, 63}, {{2}, 1, 63}},
        // Bands of luma's AC, no refinement.
        {{{0, 1, 2}, 0, 0}, {{0}, 1, 2}, {{0}, 3, 9}, {{0}, 10, 63}, {{2}, 1, 63}, {{1}, 1, 63}},
        // Many refinements of DC and AC.
        {{{0, 1, 2}, 0, 0, 0, 2}, {{0, 1, 2}, 0, 0, 2, 1}, {{0}, 1, 63, 0, 3}, {{1}, 1, 63, 0, 2}, {{2}, 1, 63, 0, 2},
         {{0}, 1, 63, 3, 2}, {{0}, 1, 63, 2, 1}, {{1}, 1, 63, 2, 1}, {{2}, 1, 63, 2, 1}, {{0, 1, 2}, 0, 0, 1, 0},
         {{0}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0}, {{2}, 1, 63, 1, 0}},
        // Bands refined apart.
        {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2}, {{1}, 1, 63, 0, 1}, {{2}, 1, 63, 0, 1},
         {{0}, 1, 5, 2, 1}, {{0}, 6, 63, 2, 1}, {{0, 1, 2}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0},
         {{2}, 1, 63, 1, 0}},
    };
    if (components == 3) {
        return colour;
    }
    // Luma's scans of each script, on their own.
    std::vector<std::vector<ScanScript>> grey;
    // Scans that begin with component 0 are kept and cut down to it, so a shared DC scan stays as
    // luma's own. The third script shrinks from 13 scans to 7: three of DC and four of AC.
    for (const auto& script : colour) {
        std::vector<ScanScript> own;
        for (ScanScript scan : script) {
            if (scan.components.front() == 0) {
                scan.components = {0};
                own.push_back(scan);
            }
        }
        grey.push_back(own);
    }
    return grey;
}

}  // namespace pelmor::image::corpus
