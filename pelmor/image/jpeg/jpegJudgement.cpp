#include "pelmor/image/jpeg/jpegJudgement.hpp"

#include <dlfcn.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <vips/vips.h>

#include <jpeglib.h>
// After jpeglib.h, which they need.
#include <jerror.h>
#include <jpegint.h>

#include "pelmor/image/jpeg/engineDecoders.hpp"
#include "pelmor/image/jpeg/libjpegEntries.hpp"
#include "pelmor/image/jpeg/libjpegLayout.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {
namespace {

std::atomic<bool> judging = false;

const LibjpegLayout& builtFor() {
    static const LibjpegLayout layout = libjpegBuiltFor();
    return layout;
}

// A decoder and an encoder made by libjpeg itself for the check, whose errors end the check.
struct Trial {
    jpeg_decompress_struct decompress{};
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
};

bool inLibrary(const void* code, const void* entry) {
    Dl_info found{};
    Dl_info library{};
    return code != nullptr && ::dladdr(code, &found) != 0 && ::dladdr(entry, &library) != 0 &&
           found.dli_fbase == library.dli_fbase;
}

// The decoder's input controller, which the block watch reaches, is libjpeg's as the program
// sees it: its entries are libjpeg's code, and it starts with no scan read.
bool controllerFits(const jpeg_decompress_struct& info, const void* entry) {
    const jpeg_input_controller* control = info.inputctl;
    return info.global_state == DSTATE_START && info.mem != nullptr && control != nullptr &&
           inLibrary(reinterpret_cast<const void*>(control->consume_input), entry) &&
           inLibrary(reinterpret_cast<const void*>(control->reset_input_controller), entry) &&
           inLibrary(reinterpret_cast<const void*>(control->start_input_pass), entry) &&
           inLibrary(reinterpret_cast<const void*>(control->finish_input_pass), entry) &&
           control->has_multiple_scans == FALSE && control->eoi_reached == FALSE;
}

// Why the libjpeg loaded is not the one the program was built for; empty when it is. libjpeg
// itself refuses a version or a structure size other than its own.
[[gnu::noinline]] std::string layoutMisfit(Trial& trial) {
    const auto stdError = libjpegOwnOf<&jpeg_std_error>("jpeg_std_error");
    const auto create = libjpegOwnOf<&jpeg_CreateDecompress>("jpeg_CreateDecompress");
    const auto destroy = libjpegOwnOf<&jpeg_destroy_decompress>("jpeg_destroy_decompress");
    const auto createCompress = libjpegOwnOf<&jpeg_CreateCompress>("jpeg_CreateCompress");
    stdError(&trial.errors);
    trial.errors.error_exit = [](j_common_ptr info) { std::longjmp(static_cast<Trial*>(info->client_data)->stop, 1); };
    trial.decompress.err = &trial.errors;
    trial.decompress.client_data = &trial;
    trial.compress.err = &trial.errors;
    trial.compress.client_data = &trial;
    const LibjpegLayout& built = builtFor();
    create(&trial.decompress, built.version, built.decompressSize);
    const bool fits = controllerFits(trial.decompress, reinterpret_cast<const void*>(create));
    destroy(&trial.decompress);
    createCompress(&trial.compress, built.version, built.compressSize);
    jpeg_destroy_compress(&trial.compress);
    return fits ? std::string() : "its decoder's input controller is not laid out as the program's";
}

std::string libjpegMisfit() {
    if (!libjpegEntriesBind()) {
        return "the program's entries of libjpeg do not bind";
    }
    // On the heap: nothing the jump returns to changes after the setjmp.
    const auto trial = std::make_unique<Trial>();
    if (setjmp(trial->stop) != 0) {
        char words[JMSG_LENGTH_MAX] = {};
        trial->errors.format_message(reinterpret_cast<j_common_ptr>(&trial->decompress), words);
        return words;
    }
    return layoutMisfit(*trial);
}

// Why libvips' JPEG decoders do not reach the program's entries of libjpeg (one that carries a
// libjpeg of its own); empty when they do.
std::string libvipsMisfit() {
    VipsImage* black = nullptr;
    void* bytes = nullptr;
    std::size_t size = 0;
    if (vips_black(&black, 8, 8, nullptr) != 0 || vips_jpegsave_buffer(black, &bytes, &size, nullptr) != 0) {
        if (black != nullptr) {
            g_object_unref(black);
        }
        vips_error_clear();
        return "libvips writes no JPEG";
    }
    g_object_unref(black);
    const std::uint64_t before = engineDecodersMade();
    {
        const EngineJpegRead engine;
        VipsImage* read = nullptr;
        if (vips_jpegload_buffer(bytes, size, &read, nullptr) == 0) {
            g_object_unref(read);
        } else {
            vips_error_clear();
        }
    }
    g_free(bytes);
    return engineDecodersMade() > before ? std::string()
                                          : "libvips' JPEG decoders do not reach the program's entries of libjpeg";
}

}  // namespace

bool judgesJpegDecoders() { return judging.load(std::memory_order_acquire); }

void checkJpegJudgement(bool libvipsStarted) {
    std::string misfit = libjpegMisfit();
    if (misfit.empty() && libvipsStarted) {
        // The trial's decoder is reached into as any of the engine's would be.
        judging.store(true, std::memory_order_release);
        misfit = libvipsMisfit();
    }
    judging.store(misfit.empty() && libvipsStarted, std::memory_order_release);
    if (!misfit.empty()) {
        TRELLIN_LOG_WARNING << fmt::format("The JPEG library is not one the program was built for ({}): JPEG files are "
                                           "judged by libvips' strict read alone, which fails a file on any warning",
                                           misfit);
    }
}

bool reachesDecoder(int version, std::size_t size) {
    return judgesJpegDecoders() && version == builtFor().version && size == builtFor().decompressSize;
}

}  // namespace pelmor::image
