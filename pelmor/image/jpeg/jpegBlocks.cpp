#include "pelmor/image/jpeg/jpegBlocks.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>

// After jpeglib.h, which they need.
#include <jerror.h>
#include <jpegint.h>

#include "pelmor/image/jpeg/engineDecoders.hpp"

namespace pelmor::image {
namespace {

// Past libjpeg's own codes, as its error manager takes a program's.
constexpr int kCode = 1000;
const char* const kMessages[] = {
    "Corrupt JPEG data: the picture data decodes to blocks darker than black or brighter than white, in row %d",
    nullptr};

// A block's DC is eight times the mean of its level-shifted samples, which every DCT computes as
// a plain sum: -1024 for a block all black, 1016 for one all white (encoders that lift white
// samples against ringing keep the sum within it). Quantized and rounded either way, with a step
// more for an encoder's own choice of value, it lies within these; beyond, the block is darker
// than black or brighter than white, which is what a DC that damage left off by a constant gives
// where the picture is near either. The ACs have no such bound: encoders that shape their noise
// or choose coefficients by their cost (ffmpeg's) write ACs many times what any DCT of samples
// gives.
struct DcRange {
    std::int32_t lowest = INT32_MIN;
    std::int32_t highest = INT32_MAX;
};

DcRange dcRange(const JQUANT_TBL* table) {
    if (table == nullptr) {
        return {};
    }
    const std::int32_t step = std::max<std::int32_t>(table->quantval[0], 1);
    return {-((1024 + step - 1) / step) - 1, (1016 + step - 1) / step + 1};
}

using StartInputPass = void (*)(j_decompress_ptr);
using StartPass = void (*)(j_decompress_ptr);
using DecodeMcu = boolean (*)(j_decompress_ptr, JBLOCKROW*);

}  // namespace

// One decoder's watch, in the decoder's own memory.
struct JpegBlockWatch {
    // libjpeg's entropy decoder's own: each scan's start, and the MCU decode it sets for the scan.
    StartPass startPass = nullptr;
    DecodeMcu decode = nullptr;
    BlockObserver observer = nullptr;
    void* context = nullptr;
    // Made by a read that judges its blocks (EngineJpegRead::judgesBlocks), of this input
    // (EngineJpegRead::reading).
    bool judges = true;
    std::uint64_t reading = 0;
    bool spoke = false;
    // The scan codes DCs.
    bool dcs = false;
    // The DC's range, by the scan's component.
    std::array<DcRange, MAX_COMPS_IN_SCAN> dc{};
};

namespace {

// libjpeg's input controller, the same for every decoder.
std::atomic<StartInputPass> libjpegStartInputPass = nullptr;

// The first image row of the iMCU row the decoder decodes.
int decodedRow(j_decompress_ptr info) {
    return static_cast<int>(info->input_iMCU_row) * info->max_v_samp_factor * DCTSIZE;
}

void speak(j_decompress_ptr info, JpegBlockWatch& watch) {
    watch.spoke = true;
    jpeg_error_mgr& errors = *info->err;
    if (errors.addon_message_table == nullptr) {
        errors.addon_message_table = kMessages;
        errors.first_addon_message = kCode;
        errors.last_addon_message = kCode;
    }
    // A caller's own table gives the code a meaning of its own: the warning is the program's only.
    if (errors.addon_message_table == kMessages) {
        WARNMS1(info, kCode, decodedRow(info) + 1);
    }
}

boolean decodeWatched(j_decompress_ptr info, JBLOCKROW* blocks) {
    JpegBlockWatch* watch = engineDecoderWatch(info);
    const boolean decoded = watch->decode(info, blocks);
    if (decoded != FALSE && watch->observer != nullptr) {
        watch->observer(watch->context, info, blocks);
    }
    if (decoded == FALSE || watch->spoke || !watch->dcs) {
        return decoded;
    }
    for (int b = 0; b < info->blocks_in_MCU; ++b) {
        const JCOEF dc = blocks[b][0][0];
        const DcRange& range = watch->dc[static_cast<std::size_t>(info->MCU_membership[b])];
        if (dc < range.lowest || dc > range.highest) {
            speak(info, *watch);
            break;
        }
    }
    return decoded;
}

// Every scan's decoding starts with its entropy decoder's start: its tables and quantizers are
// set, and a progressive or arithmetic decoder chooses the MCU decode of the scan's kind.
void armForScan(j_decompress_ptr info, JpegBlockWatch& watch) {
    // A progressive DC scan of a point transform holds each DC shifted down arithmetically, so
    // a negative one rounded away from zero until its refinements come.
    const std::int32_t rounding = info->progressive_mode != FALSE && info->Ss == 0 ? (1 << info->Al) - 1 : 0;
    for (int c = 0; c < info->comps_in_scan; ++c) {
        DcRange range = dcRange(info->cur_comp_info[c]->quant_table);
        if (range.lowest != INT32_MIN) {
            range.lowest -= rounding;
        }
        watch.dc[static_cast<std::size_t>(c)] = range;
    }
    // A progressive scan codes a band of the blocks it adds to; a sequential one all of them,
    // whatever its header says.
    watch.dcs = info->progressive_mode == FALSE || info->Ss == 0;
    if (info->entropy->decode_mcu != decodeWatched) {
        watch.decode = info->entropy->decode_mcu;
        info->entropy->decode_mcu = decodeWatched;
    }
}

void startPassWatched(j_decompress_ptr info) {
    JpegBlockWatch* watch = engineDecoderWatch(info);
    watch->startPass(info);
    if (!watch->spoke) {
        armForScan(info, *watch);
    }
}

// The first scan's start, through the input controller once the decoder's modules exist: libjpeg
// starts every later scan itself, through the entropy decoder's start alone.
void startInputPassWatched(j_decompress_ptr info) {
    libjpegStartInputPass.load()(info);
    JpegBlockWatch* watch = engineDecoderWatch(info);
    if (watch == nullptr || !watch->judges || info->data_precision != 8 || info->entropy == nullptr) {
        return;
    }
    if (info->entropy->start_pass != startPassWatched) {
        watch->startPass = info->entropy->start_pass;
        info->entropy->start_pass = startPassWatched;
    }
    if (!watch->spoke) {
        armForScan(info, *watch);
    }
}

}  // namespace

void watchJpegBlocks(j_decompress_ptr info) {
    if (info->inputctl->start_input_pass != startInputPassWatched) {
        libjpegStartInputPass = info->inputctl->start_input_pass;
        info->inputctl->start_input_pass = startInputPassWatched;
    }
    void* memory =
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegBlockWatch));
    auto* watch = new (memory) JpegBlockWatch;
    watch->judges = EngineJpegRead::judgesBlocks();
    watch->reading = EngineJpegRead::reading();
    addEngineDecoder(info, watch);
}

void observeJpegBlocks(j_decompress_ptr info, BlockObserver observer, void* context) {
    if (JpegBlockWatch* watch = engineDecoderWatch(info)) {
        watch->observer = observer;
        watch->context = context;
    }
}

std::uint64_t decoderReading(j_decompress_ptr info) {
    const JpegBlockWatch* watch = engineDecoderWatch(info);
    return watch != nullptr ? watch->reading : 0;
}

std::string_view jpegBlockMessage() { return kMessages[0]; }

int jpegBlockMessageCode() { return kCode; }

}  // namespace pelmor::image
