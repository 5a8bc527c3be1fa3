#include "pelmor/image/jpeg/jpegMessages.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "pelmor/image/jpeg/jpegBlocks.hpp"
#include "pelmor/image/jpeg/warningCount.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

using StdError = jpeg_error_mgr* (*)(jpeg_error_mgr*);
using CreateDecompress = void (*)(j_decompress_ptr, int, std::size_t);
using CreateCompress = void (*)(j_compress_ptr, int, std::size_t);
using DestroyDecompress = void (*)(j_decompress_ptr);
using FormatMessage = void (*)(j_common_ptr, char*);

StdError libjpegStdError() {
    static const auto own = libjpegOwn<StdError>("jpeg_std_error");
    return own;
}

CreateDecompress libjpegCreateDecompress() {
    static const auto own = libjpegOwn<CreateDecompress>("jpeg_CreateDecompress");
    return own;
}

CreateCompress libjpegCreateCompress() {
    static const auto own = libjpegOwn<CreateCompress>("jpeg_CreateCompress");
    return own;
}

DestroyDecompress libjpegDestroyDecompress() {
    static const auto own = libjpegOwn<DestroyDecompress>("jpeg_destroy_decompress");
    return own;
}

// libjpeg's wording of its messages, the same for every error manager it makes.
std::atomic<FormatMessage> libjpegFormat = nullptr;

// libvips' line of a message of its decoder.
constexpr std::string_view kDomain = "VipsJpeg: ";

// Each error manager made on a thread with a text, with that text: it reports there once a
// decoder takes it.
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

void untie(const jpeg_error_mgr* errors) {
    if (errors != nullptr) {
        ties().untie(errors);
    }
}

}  // namespace

jpeg_error_mgr* untiedJpegErrors(jpeg_error_mgr* errors) {
    const auto own = libjpegStdError();
    // Nothing made before at the address is taken for it.
    untie(errors);
    return own != nullptr ? own(errors) : nullptr;
}

void reportForDecoder(j_common_ptr info, std::string_view line) {
    if (const std::shared_ptr<VipsErrorText::Lines> lines = ties().of(info->err)) {
        VipsErrorText::report(*lines, std::string(kDomain) + std::string(line));
    }
}

bool jpegMessagesReachTexts() {
    static const bool reach = ::dlsym(RTLD_DEFAULT, "jpeg_std_error") == reinterpret_cast<void*>(&jpeg_std_error) &&
                              ::dlsym(RTLD_DEFAULT, "jpeg_CreateDecompress") ==
                                  reinterpret_cast<void*>(&jpeg_CreateDecompress) &&
                              libjpegStdError() != nullptr && libjpegCreateDecompress() != nullptr &&
                              libjpegCreateCompress() != nullptr && libjpegDestroyDecompress() != nullptr;
    return reach;
}

}  // namespace pelmor::image

extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors) {
    jpeg_error_mgr* made = pelmor::image::untiedJpegErrors(errors);
    if (made == nullptr) {
        return nullptr;
    }
    if (std::shared_ptr<pelmor::image::VipsErrorText::Lines> lines = pelmor::image::threadLines()) {
        pelmor::image::ties().tie(made, std::move(lines));
    }
    return made;
}

// Only a decoder's messages: an encoder's are its saver's, which libvips reports as it does any.
extern "C" void jpeg_CreateDecompress(j_decompress_ptr info, int version, std::size_t size) {
    if (info->err != nullptr && pelmor::image::ties().of(info->err) != nullptr) {
        pelmor::image::libjpegFormat = info->err->format_message;
        info->err->format_message = pelmor::image::formatTied;
        pelmor::image::countWarningsAsOne(info);
    }
    if (const auto own = pelmor::image::libjpegCreateDecompress()) {
        own(info, version, size);
        pelmor::image::watchJpegBlocks(info);
    }
}

extern "C" void jpeg_CreateCompress(j_compress_ptr info, int version, std::size_t size) {
    pelmor::image::untie(info->err);
    if (const auto own = pelmor::image::libjpegCreateCompress()) {
        own(info, version, size);
    }
}

extern "C" void jpeg_destroy_decompress(j_decompress_ptr info) {
    pelmor::image::untie(info->err);
    pelmor::image::forgetJpegBlocks(info);
    if (const auto own = pelmor::image::libjpegDestroyDecompress()) {
        own(info);
    }
}
