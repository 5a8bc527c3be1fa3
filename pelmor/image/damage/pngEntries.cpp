#include "pelmor/image/damage/pngEntries.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <png.h>

#include "pelmor/image/libvips/byAddress.hpp"
#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

using CreateRead = png_structp (*)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr);
using DestroyRead = void (*)(png_structpp, png_infopp, png_infopp);
using SetOption = int (*)(png_structrp, int, int);
using Error = void (*)(png_const_structrp, png_const_charp);

template <typename Function> Function libpngOwn(const char* name) { return versionedOwn<Function>(name, "PNG16_0"); }

// libpng's failure of a read, which its reader's error handler leaves by a long jump.
Error libpngError() {
    static const auto own = libpngOwn<Error>("png_error");
    return own;
}

// A line of libpng's message that fails the read, led by the loader's name: a failure met while
// the pixels are computed is then the input's (see fromLoader).
constexpr std::string_view kDomain = "pngload: ";

// The chunks whose loss changes the picture as it is shown.
constexpr std::array<std::string_view, 3> kShownChunks{"tRNS", "iCCP", "eXIf"};

// zlib's words for data it cannot inflate, and libpng's where zlib gives none.
constexpr std::array<std::string_view, 15> kZlibDamage{
    "invalid block type",        "invalid stored block lengths",  "too many length or distance symbols",
    "invalid code lengths set",  "invalid bit length repeat",      "invalid code -- missing end-of-block",
    "invalid literal/lengths set", "invalid distances set",        "invalid literal/length code",
    "invalid distance code",     "invalid distance too far back", "incorrect header check",
    "unknown compression method", "invalid window size",          "damaged LZ stream"};

// A reader's own handlers, and the text of the thread that made it.
struct Reader {
    png_error_ptr error = nullptr;
    png_error_ptr warning = nullptr;
    std::shared_ptr<VipsErrorText::Lines> lines;
};

using Readers = ByAddress<Reader>;

// Never destroyed: a libvips thread may read while the process exits.
Readers& readers() {
    static auto* all = new Readers;
    return *all;
}

// Every failure of libpng's ends the read: libvips' handler leaves it by a long jump with the
// rows not read left as they were. It is the file's own line, wherever the pixels are computed:
// libvips fails an interlaced read without a line of its own, and that failure can be lost
// between its workers, the save finishing all the same.
void report(const Reader& reader, png_const_charp message) {
    if (reader.lines != nullptr && message != nullptr) {
        VipsErrorText::report(*reader.lines, std::string(kDomain) + message);
    }
}

// The reader's handler, once its failure is reported. Nothing that must be destroyed may stand
// in the frames that libvips' handlers leave by a long jump.
png_error_ptr reported(png_structp png, png_const_charp message, bool error) {
    const Reader reader = readers().of(png);
    if (error) {
        report(reader, message);
    }
    return error ? reader.error : reader.warning;
}

void reportedError(png_structp png, png_const_charp message) {
    // libvips' handler never returns; libpng fails the read itself after one that does, or where
    // the reader is not known yet (libpng's words as it is made).
    if (const png_error_ptr handler = reported(png, message, true)) {
        handler(png, message);
    }
}

void judgedWarning(png_structp png, png_const_charp message) {
    // Only the engine's reads, which report into a file's text, are judged.
    if (message != nullptr && readers().of(png).lines != nullptr && pngCheckFailed(message)) {
        if (const auto fail = libpngError()) {
            // Through the reader's error handler, which never returns.
            fail(png, message);
        }
    }
    if (const png_error_ptr handler = reported(png, message, false)) {
        handler(png, message);
    }
}

template <typename Function> bool binds(Function entry, const char* name) {
    return ::dlsym(RTLD_DEFAULT, name) == reinterpret_cast<void*>(entry) && libpngOwn<Function>(name) != nullptr;
}

}  // namespace

bool pngCheckFailed(std::string_view message) {
    // zlib's words for a failed Adler-32 of the picture data.
    if (message.find("incorrect data check") != std::string_view::npos) {
        return true;
    }
    // A stream that holds more rows or samples than the header gives the picture: the header or
    // the data is not the one written.
    if (message.find("Too much image data") != std::string_view::npos) {
        return true;
    }
    // A palette beside a header that says grey, which no writer leaves: the header's colour type
    // is not the one written, and the picture's indexes would show as grey levels.
    if (message.find("ignored in grayscale PNG") != std::string_view::npos) {
        return true;
    }
    const std::size_t colon = message.find(": ");
    const std::string_view chunk = colon == std::string_view::npos ? std::string_view() : message.substr(0, colon);
    // A critical chunk's name begins with a capital letter: libpng fails those itself.
    const bool shown = (!chunk.empty() && chunk.front() >= 'A' && chunk.front() <= 'Z') ||
                       std::find(kShownChunks.begin(), kShownChunks.end(), chunk) != kShownChunks.end();
    // Data that zlib cannot inflate, which libpng only warns of once the picture's rows are read:
    // the rows were decoded from damaged data.
    const std::string_view said = colon == std::string_view::npos ? message : message.substr(colon + 2);
    if (std::find(kZlibDamage.begin(), kZlibDamage.end(), said) != kZlibDamage.end()) {
        return chunk.empty() || shown;
    }
    return message.ends_with(": CRC error") && shown;
}

bool pngEntriesBind() {
    static const bool bind = binds(&png_create_read_struct, "png_create_read_struct") &&
                             binds(&png_destroy_read_struct, "png_destroy_read_struct") &&
                             binds(&png_set_option, "png_set_option") && libpngOwn<Error>("png_error") != nullptr;
    return bind;
}

}  // namespace pelmor::image

extern "C" png_structp png_create_read_struct(png_const_charp version, png_voidp errorPointer, png_error_ptr error,
                                              png_error_ptr warning) {
    using namespace pelmor::image;
    static const auto create = libpngOwn<CreateRead>("png_create_read_struct");
    if (create == nullptr) {
        return nullptr;
    }
    // A reader that leaves libpng its own handlers keeps them: the judgement is for libvips' reads.
    if (error == nullptr || warning == nullptr) {
        return create(version, errorPointer, error, warning);
    }
    png_structp png = create(version, errorPointer, reportedError, judgedWarning);
    if (png != nullptr) {
        readers().add(png, Reader{error, warning, threadLines()});
    }
    return png;
}

extern "C" void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo) {
    using namespace pelmor::image;
    if (png != nullptr && *png != nullptr) {
        readers().remove(*png);
    }
    static const auto destroy = libpngOwn<DestroyRead>("png_destroy_read_struct");
    if (destroy != nullptr) {
        destroy(png, info, endInfo);
    }
}

// The engine's reads never skip the check of the picture data; every other reader keeps libpng
// as its caller set it.
extern "C" int png_set_option(png_structrp png, int option, int onoff) {
    using namespace pelmor::image;
    static const auto set = libpngOwn<SetOption>("png_set_option");
    if (set == nullptr) {
        return PNG_OPTION_INVALID;
    }
    const bool judged = option == PNG_IGNORE_ADLER32 && readers().of(png).lines != nullptr;
    // The option is turned on by any value but 0.
    return set(png, option, judged ? 0 : onoff);
}
