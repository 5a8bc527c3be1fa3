#include "pelmor/image/jpeg/jpegMessages.hpp"

#include <atomic>
#include <memory>
#include <string>

// After jpeglib.h, which it needs.
#include <jerror.h>

#include "pelmor/image/jpeg/cutInsideScan.hpp"
#include "pelmor/image/jpeg/jpegBlocks.hpp"
#include "pelmor/image/libvips/byAddress.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

using FormatMessage = void (*)(j_common_ptr, char*);

// libjpeg's wording of its messages, the same for every error manager it makes.
std::atomic<FormatMessage> libjpegFormat = nullptr;

// libvips' line of a message of its decoder.
constexpr std::string_view kDomain = "VipsJpeg: ";

// Each error manager made for the engine on a thread with a text, with that text: it reports
// there once a decoder takes it. The process's other managers are never tied.
using Ties = ByAddress<std::shared_ptr<VipsErrorText::Lines>>;

// Never destroyed: a libvips thread may word a message while the process exits.
Ties& ties() {
    static auto* all = new Ties;
    return *all;
}

// libvips words every message it reports with libjpeg's wording, then reports it. The file's end,
// met inside the data of the decoder's only scan, is told to the text as well (cutInsideScan).
void formatTied(j_common_ptr info, char* buffer) {
    libjpegFormat.load()(info, buffer);
    if (const std::shared_ptr<VipsErrorText::Lines> lines = ties().of(info->err)) {
        const int code = info->err->msg_code;
        if ((code == JERR_INPUT_EOF || code == JWRN_JPEG_EOF) && info->is_decompressor != FALSE) {
            auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
            const std::uint64_t reading = decoderReading(decompress);
            if (reading != 0 && cutInsideScan(*decompress)) {
                lines->markCut(reading);
            }
        }
        VipsErrorText::report(*lines, std::string(kDomain) + buffer);
    }
}

}  // namespace

jpeg_error_mgr* untiedJpegErrors(jpeg_error_mgr* errors) {
    const auto own = libjpegOwnOf<&jpeg_std_error>("jpeg_std_error");
    // Nothing made before at the address is taken for it.
    untieJpegErrors(errors);
    return own != nullptr ? own(errors) : nullptr;
}

void tieJpegErrors(const jpeg_error_mgr* errors) {
    if (std::shared_ptr<VipsErrorText::Lines> lines = threadLines()) {
        ties().add(errors, std::move(lines));
    }
}

bool wordIntoText(j_decompress_ptr info) {
    if (info->err == nullptr || ties().of(info->err) == nullptr) {
        return false;
    }
    libjpegFormat = info->err->format_message;
    info->err->format_message = formatTied;
    return true;
}

void untieJpegErrors(const jpeg_error_mgr* errors) {
    if (errors != nullptr) {
        ties().remove(errors);
    }
}

void reportForDecoder(j_common_ptr info, std::string_view line) {
    if (const std::shared_ptr<VipsErrorText::Lines> lines = ties().of(info->err)) {
        VipsErrorText::report(*lines, std::string(kDomain) + std::string(line));
    }
}

}  // namespace pelmor::image
