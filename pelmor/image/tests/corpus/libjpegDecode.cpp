/*
 * Decodes a JPEG held in memory through function pointers taken from the shared library itself.
 * The table of pointers is filled on first use and shared by later calls; decode() then takes
 * libjpeg through its fixed order of create, source, header, start, rows, finish and destroy.
 * Errors leave libjpeg by a long jump and become exceptions, while warnings only set a flag, which
 * libjpegWarns() reports and the picture functions drop.
 */
#include "pelmor/image/tests/corpus/libjpegDecode.hpp"

#include <dlfcn.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace pelmor::image::corpus {
namespace {

// libjpeg's definitions, looked up in the library itself rather than in the program, which
// defines some of them to take their place.
struct OwnLibjpeg {
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) create = nullptr;
    decltype(&jpeg_mem_src) memorySource = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    decltype(&jpeg_start_decompress) start = nullptr;
    decltype(&jpeg_read_scanlines) readScanlines = nullptr;
    decltype(&jpeg_finish_decompress) finish = nullptr;
    decltype(&jpeg_destroy_decompress) destroy = nullptr;
};

// Asks for the symbol under the version LIBJPEG_6.2 first, then without a version for a library
// built without that one. The type of the field passed in decides the cast, so name and field must
// belong together.
template <class Function>
void find(void* library, const char* name, Function& function) {
    void* found = ::dlvsym(library, name, "LIBJPEG_6.2");
    function = reinterpret_cast<Function>(found != nullptr ? found : ::dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("libjpeg has no ") + name);
    }
}

const OwnLibjpeg& ownLibjpeg() {
    // A static local is filled once even when threads race here. If the lambda throws, it stays
    // unset and the next call tries again.
    static const OwnLibjpeg own = [] {
        void* library = ::dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error("libjpeg.so.62 cannot be opened");
        }
        OwnLibjpeg functions;
        find(library, "jpeg_std_error", functions.stdError);
        find(library, "jpeg_CreateDecompress", functions.create);
        find(library, "jpeg_mem_src", functions.memorySource);
        find(library, "jpeg_read_header", functions.readHeader);
        find(library, "jpeg_start_decompress", functions.start);
        find(library, "jpeg_read_scanlines", functions.readScanlines);
        find(library, "jpeg_finish_decompress", functions.finish);
        find(library, "jpeg_destroy_decompress", functions.destroy);
        return functions;
    }();
    return own;
}

struct Decode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
    char message[JMSG_LENGTH_MAX]{};
    bool warned = false;
};

// Sets warned only when the decode succeeds; on a throw the caller's value stays as it was.
Picture decode(const std::string& jpeg, int scale, bool& warned) {
    const OwnLibjpeg& own = ownLibjpeg();
    // On the heap: nothing the jump returns to changes after the setjmp.
    const auto decode = std::make_unique<Decode>();
    Picture picture;
    decode->info.err = own.stdError(&decode->errors);
    // libjpeg requires that error_exit does not return. The text is formatted before the jump,
    // while the error's parameters are still at hand.
    decode->errors.error_exit = [](j_common_ptr common) {
        auto* self = static_cast<Decode*>(common->client_data);
        common->err->format_message(common, self->message);
        std::longjmp(self->stop, 1);
    };
    // Level -1 marks a warning about damaged data; levels from 0 up are trace messages and are
    // dropped.
    decode->errors.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) static_cast<Decode*>(common->client_data)->warned = true;
    };
    if (setjmp(decode->stop) == 0) {
        jpeg_decompress_struct& info = decode->info;
        own.create(&info, JPEG_LIB_VERSION, sizeof(info));
        info.client_data = decode.get();
        own.memorySource(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
        own.readHeader(&info, TRUE);
        // The scale must be set between the header, which resets it, and the start, which works
        // out the output size. A width of 100 at scale 8 gives 13 samples, rounded up, so an RGB
        // stride of 39.
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned>(scale);
        own.start(&info);
        picture.width = static_cast<int>(info.output_width);
        picture.height = static_cast<int>(info.output_height);
        picture.bands = info.output_components;
        const std::size_t stride = static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components);
        picture.samples.resize(stride * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = picture.samples.data() + stride * info.output_scanline;
            own.readScanlines(&info, &row, 1);
        }
        // Finishing reads on to the end marker and can still warn, so the flag is copied only
        // afterwards.
        own.finish(&info);
        own.destroy(&info);
        warned = decode->warned;
        return picture;
    }
    own.destroy(&decode->info);
    // The exception copies the text, which otherwise goes with the Decode.
    throw std::runtime_error(decode->message);
}

}  // namespace

Picture decodeWithLibjpeg(const std::string& jpeg, int scale) {
    bool warned = false;
    return decode(jpeg, scale, warned);
}

Picture decodeFileWithLibjpeg(const std::filesystem::path& file, int scale) {
    std::ifstream in(file, std::ios::binary);
    return decodeWithLibjpeg(std::string(std::istreambuf_iterator<char>(in), {}), scale);
}

// A file that libjpeg refuses outright counts as warned about.
bool libjpegWarns(const std::string& jpeg) {
    try {
        bool warned = false;
        decode(jpeg, 1, warned);
        return warned;
    } catch (const std::runtime_error&) {
        return true;
    }
}

}  // namespace pelmor::image::corpus
