#include "pelmor/image/jpeg/jpegBlocks.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numbers>

// After jpeglib.h, which they need.
#include <jerror.h>
#include <jpegint.h>

#include "pelmor/image/jpeg/engineDecoders.hpp"

namespace pelmor::image {
namespace {

// Past libjpeg's own codes, as its error manager takes a program's.
constexpr int kCode = 1000;
const char* const kMessages[] = {"Corrupt JPEG data: the picture data decodes to blocks that no picture has, in row %d",
                                 nullptr};

// The largest magnitude of each coefficient, in natural order, of the DCT of an 8 × 8 block of
// 8-bit samples (level-shifted to -128..127): 128 times the sum of the basis function's
// magnitudes. The DC's is 1024, the block all black or all white.
std::array<double, DCTSIZE2> reaches() {
    std::array<double, DCTSIZE2> reach{};
    const auto sum = [](int u) {
        double total = 0;
        for (int x = 0; x < DCTSIZE; ++x) {
            total += std::abs(std::cos((2 * x + 1) * u * std::numbers::pi / 16));
        }
        return total;
    };
    for (int v = 0; v < DCTSIZE; ++v) {
        for (int u = 0; u < DCTSIZE; ++u) {
            const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            reach[static_cast<std::size_t>(v * DCTSIZE + u)] = 0.25 * cu * cv * 128 * sum(u) * sum(v);
        }
    }
    return reach;
}

// How far beyond the exact DCT's reach an encoder's coefficients go. libjpeg's slow and float
// DCTs stay within it (hard black-and-white basis patterns reach 0.996 of it). Its fast DCT, in
// the vector code that libjpeg runs, never passes it in the DC, a plain sum; its ACs reach 1.22
// times it at the highest qualities, and where its column pass overflows, for the two highest
// vertical frequencies of the first three horizontal ones, up to 3.06 times: so over thousands of
// stripe, basis, zone-plate and noise patterns at every quality and sampling. A little over each
// leaves room for other encoders' rounding. The DC is judged exactly (see dcRange).
constexpr double kAcOvershoot = 1.4;
constexpr double kOverflowOvershoot = 3.5;

double overshootOf(std::size_t k) {
    const std::size_t v = k / DCTSIZE;
    const std::size_t u = k % DCTSIZE;
    return v >= 6 && u >= 1 && u <= 3 ? kOverflowOvershoot : kAcOvershoot;
}

using CoefficientLimits = std::array<std::int32_t, DCTSIZE2>;

// A block's DC is eight times the mean of its level-shifted samples, which every DCT computes as
// a plain sum: -1024 for a block all black, 1016 for one all white (encoders that lift white
// samples against ringing keep the sum within it). Quantized and rounded either way, with a step
// more for an encoder's own choice of value, it lies within these; beyond, the block is darker
// than black or brighter than white, which is what a DC that damage left off by a constant gives
// where the picture is near either.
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

// The largest magnitude each quantized AC coefficient of a block, in natural order, takes with the
// quantization table as encoders write it: beyond lies garbage. The DC's is its range's.
CoefficientLimits coefficientLimits(const JQUANT_TBL* table) {
    static const std::array<double, DCTSIZE2> reach = reaches();
    CoefficientLimits limits{};
    limits[0] = -dcRange(table).lowest;
    for (std::size_t k = 1; k < DCTSIZE2; ++k) {
        const double step = table != nullptr ? std::max<double>(table->quantval[k], 1) : 1.0;
        const double most = reach[k] * overshootOf(k);
        // One step of rounding more.
        limits[k] = table != nullptr ? static_cast<std::int32_t>((most + step) / step) : INT32_MAX;
    }
    return limits;
}

// The lowest and highest value of each coefficient, in natural order, within the limits and,
// for the DC, its range, as a block holds them: a block is judged with one comparison each way per
// coefficient, in vector steps of a block's own width.
struct CoefficientBounds {
    std::array<JCOEF, DCTSIZE2> low{};
    std::array<JCOEF, DCTSIZE2> high{};
};

// A coefficient within `most` in magnitude, and no higher than `highest`; an empty range (low
// above high) where no value is.
void bound(CoefficientBounds& bounds, std::size_t k, std::int64_t most, std::int64_t highest) {
    constexpr std::int64_t kLeast = INT16_MIN;
    constexpr std::int64_t kMost = INT16_MAX;
    const std::int64_t low = most < 0 ? kMost : std::max(-most, kLeast);
    const std::int64_t high = most < 0 ? kLeast : std::min({most, highest, kMost});
    bounds.low[k] = static_cast<JCOEF>(low);
    bounds.high[k] = static_cast<JCOEF>(high);
}

// Whether a coefficient from `first` to `last` lies outside its bounds. No branch inside: the
// compiler does the block in a few vector steps, and a whole block, the bounds known, in the
// fewest.
[[gnu::always_inline]] inline bool outOfBounds(const JCOEF* block, const CoefficientBounds& bounds, int first,
                                               int last) {
    // In lanes of the coefficients' own width.
    JCOEF beyond = 0;
    for (int k = first; k <= last; ++k) {
        const auto at = static_cast<std::size_t>(k);
        beyond |= static_cast<JCOEF>(static_cast<JCOEF>(block[k] < bounds.low[at]) |
                                     static_cast<JCOEF>(block[k] > bounds.high[at]));
    }
    return beyond != 0;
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
    // Made by a read that judges its blocks (EngineJpegRead::judgesBlocks).
    bool judges = true;
    bool spoke = false;
    int first = 0;
    int last = DCTSIZE2 - 1;
    // The values each coefficient may hold, by the scan's component.
    std::array<CoefficientBounds, MAX_COMPS_IN_SCAN> bounds{};
    // Whether the decoder keeps only the component's DCs, its ACs left zero.
    std::array<bool, MAX_COMPS_IN_SCAN> dcOnly{};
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

// In the widest vector steps the processor has, chosen as the program loads: the blocks'
// judgement is most of the watch's cost.
#if defined(__x86_64__) && defined(__GLIBC__)
#define PELMOR_WIDEST_VECTORS [[gnu::target_clones("avx2", "default")]]
#else
#define PELMOR_WIDEST_VECTORS
#endif

PELMOR_WIDEST_VECTORS boolean decodeWatched(j_decompress_ptr info, JBLOCKROW* blocks) {
    JpegBlockWatch* watch = engineDecoderWatch(info);
    const boolean decoded = watch->decode(info, blocks);
    if (decoded != FALSE && watch->observer != nullptr) {
        watch->observer(watch->context, info, blocks);
    }
    if (decoded == FALSE || watch->spoke) {
        return decoded;
    }
    for (int b = 0; b < info->blocks_in_MCU; ++b) {
        const JCOEF* block = blocks[b][0];
        const auto member = static_cast<std::size_t>(info->MCU_membership[b]);
        const CoefficientBounds& bounds = watch->bounds[member];
        const bool beyond = watch->dcOnly[member] ? outOfBounds(block, bounds, 0, 0)
                            : watch->first == 0 && watch->last == DCTSIZE2 - 1
                                ? outOfBounds(block, bounds, 0, DCTSIZE2 - 1)
                                : outOfBounds(block, bounds, watch->first, watch->last);
        if (beyond) {
            speak(info, *watch);
            break;
        }
    }
    return decoded;
}

// A sequential Huffman decoder that shrinks a component by 8 decodes its ACs without keeping
// them: they stay zero in the block, within any bounds, and only its DC is judged.
bool keepsDcOnly(const jpeg_decompress_struct& info, const jpeg_component_info& component) {
#if JPEG_LIB_VERSION < 70
    return info.progressive_mode == FALSE && info.arith_code == FALSE && component.DCT_scaled_size == 1;
#else
    return false;
#endif
}

// Every scan's decoding starts with its entropy decoder's start: its tables and quantizers are
// set, and a progressive or arithmetic decoder chooses the MCU decode of the scan's kind.
void armForScan(j_decompress_ptr info, JpegBlockWatch& watch) {
    // A progressive DC scan of a point transform holds each DC shifted down arithmetically, so
    // a negative one rounded away from zero until its refinements come.
    const std::int32_t rounding = info->progressive_mode != FALSE && info->Ss == 0 ? (1 << info->Al) - 1 : 0;
    for (int c = 0; c < info->comps_in_scan; ++c) {
        const JQUANT_TBL* table = info->cur_comp_info[c]->quant_table;
        const CoefficientLimits most = coefficientLimits(table);
        CoefficientBounds& bounds = watch.bounds[static_cast<std::size_t>(c)];
        // A DC above white is beyond its range's own end.
        bound(bounds, 0, std::int64_t{most[0]} + rounding, dcRange(table).highest);
        for (std::size_t k = 1; k < DCTSIZE2; ++k) {
            bound(bounds, k, most[k], INT64_MAX);
        }
        watch.dcOnly[static_cast<std::size_t>(c)] = keepsDcOnly(*info, *info->cur_comp_info[c]);
    }
    // A progressive scan codes a band of the blocks it adds to; a sequential one all of them,
    // whatever its header says.
    watch.first = info->progressive_mode != FALSE ? info->Ss : 0;
    watch.last = info->progressive_mode != FALSE ? info->Se : DCTSIZE2 - 1;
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
    addEngineDecoder(info, watch);
}

void observeJpegBlocks(j_decompress_ptr info, BlockObserver observer, void* context) {
    if (JpegBlockWatch* watch = engineDecoderWatch(info)) {
        watch->observer = observer;
        watch->context = context;
    }
}

std::string_view jpegBlockMessage() { return kMessages[0]; }

int jpegBlockMessageCode() { return kCode; }

}  // namespace pelmor::image
