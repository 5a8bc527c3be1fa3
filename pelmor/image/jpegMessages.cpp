#include "pelmor/image/jpegMessages.hpp"

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "pelmor/image/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

using StdError = jpeg_error_mgr* (*)(jpeg_error_mgr*);
using DestroyDecompress = void (*)(j_decompress_ptr);
using DestroyCompress = void (*)(j_compress_ptr);
using FormatMessage = void (*)(j_common_ptr, char*);

template <typename Function>
Function libjpegOwn(const char* name) {
    // Debian's libjpeg versions its interface; a build without versions has the plain name.
    void* found = ::dlvsym(RTLD_NEXT, name, "LIBJPEG_6.2");
    return reinterpret_cast<Function>(found != nullptr ? found : ::dlsym(RTLD_NEXT, name));
}

StdError libjpegStdError() {
    static const auto own = libjpegOwn<StdError>("jpeg_std_error");
    return own;
}

DestroyDecompress libjpegDestroyDecompress() {
    static const auto own = libjpegOwn<DestroyDecompress>("jpeg_destroy_decompress");
    return own;
}

DestroyCompress libjpegDestroyCompress() {
    static const auto own = libjpegOwn<DestroyCompress>("jpeg_destroy_compress");
    return own;
}

// libjpeg's wording of its messages, the same for every error manager it makes.
std::atomic<FormatMessage> libjpegFormat = nullptr;

// libvips' line of a message of its decoder.
constexpr std::string_view kDomain = "VipsJpeg: ";

// Each tied error manager with the text it reports into.
class Ties {
public:
    void tie(const jpeg_error_mgr* errors, std::shared_ptr<VipsErrorText::Lines> lines) {
        const std::lock_guard hold(mutex_);
        ties_[errors] = std::move(lines);
    }
    void untie(const jpeg_error_mgr* errors) {
        const std::lock_guard hold(mutex_);
        ties_.erase(errors);
    }
    std::shared_ptr<VipsErrorText::Lines> of(const jpeg_error_mgr* errors) const {
        const std::lock_guard hold(mutex_);
        const auto found = ties_.find(errors);
        return found != ties_.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const jpeg_error_mgr*, std::shared_ptr<VipsErrorText::Lines>> ties_;
};

// Never destroyed: a libvips thread may word a message while the process exits.
Ties& ties() {
    static auto* all = new Ties;
    return *all;
}

// libvips words every message it reports with libjpeg's wording, then reports it.
void formatTied(j_common_ptr info, char* buffer) {
    libjpegFormat.load()(info, buffer);
    if (const std::shared_ptr<VipsErrorText::Lines> lines = ties().of(info->err)) {
        VipsErrorText::report(*lines, std::string(kDomain) + buffer);
    }
}

void untie(j_common_ptr info) {
    if (info->err != nullptr) {
        ties().untie(info->err);
    }
}

}  // namespace

jpeg_error_mgr* untiedJpegErrors(jpeg_error_mgr* errors) {
    const auto own = libjpegStdError();
    return own != nullptr ? own(errors) : nullptr;
}

bool jpegMessagesReachTexts() {
    static const bool reach = ::dlsym(RTLD_DEFAULT, "jpeg_std_error") == reinterpret_cast<void*>(&jpeg_std_error) &&
                              libjpegStdError() != nullptr && libjpegDestroyDecompress() != nullptr &&
                              libjpegDestroyCompress() != nullptr;
    return reach;
}

}  // namespace pelmor::image

extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors) {
    jpeg_error_mgr* made = pelmor::image::untiedJpegErrors(errors);
    if (made == nullptr) {
        return nullptr;
    }
    std::shared_ptr<pelmor::image::VipsErrorText::Lines> lines = pelmor::image::threadLines();
    if (lines != nullptr) {
        pelmor::image::libjpegFormat = made->format_message;
        pelmor::image::ties().tie(made, std::move(lines));
        made->format_message = pelmor::image::formatTied;
    } else {
        // A manager made again at the address of a tied one is tied no more.
        pelmor::image::ties().untie(made);
    }
    return made;
}

extern "C" void jpeg_destroy_decompress(j_decompress_ptr info) {
    pelmor::image::untie(reinterpret_cast<j_common_ptr>(info));
    if (const auto own = pelmor::image::libjpegDestroyDecompress()) {
        own(info);
    }
}

extern "C" void jpeg_destroy_compress(j_compress_ptr info) {
    pelmor::image::untie(reinterpret_cast<j_common_ptr>(info));
    if (const auto own = pelmor::image::libjpegDestroyCompress()) {
        own(info);
    }
}
