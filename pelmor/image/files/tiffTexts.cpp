#include "pelmor/image/files/tiffTexts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include <glib.h>
#include <tiffio.h>

#include "pelmor/image/files/exifBlock.hpp"
#include "pelmor/image/files/tiffErrorLines.hpp"
#include "pelmor/image/imageError.hpp"

namespace pelmor::image {

bool isTiffSuffix(std::string_view suffix) {
    // The comparison needs a terminating null, which a string_view does not promise.
    const std::string text(suffix);
    return g_ascii_strcasecmp(text.c_str(), ".tif") == 0 || g_ascii_strcasecmp(text.c_str(), ".tiff") == 0;
}

std::error_code addTiffTexts(const vips::VImage& image, int descriptor, std::string& reason) {
    const std::optional<std::string> artist = ExifBlock::textOf(image, EXIF_TAG_ARTIST);
    const std::optional<std::string> copyright = ExifBlock::textOf(image, EXIF_TAG_COPYRIGHT);
    if (!artist && !copyright) {
        return {};
    }
    // libtiff closes what it opened; the caller's descriptor stays open.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    // libtiff reads the header where the file stands: after the saver, at its end.
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        if (own >= 0) {
            ::close(own);
        }
        reason = std::strerror(errno);
        return make_error_code(ErrorCode::SaveFailed);
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepTiffError, &reason);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropTiffWarning, nullptr);
    // "r+" keeps the saved picture, where "w" would truncate it. Once open, the handle owns the
    // duplicate and TIFFClose closes it; after a failed open it is closed here.
    TIFF* tiff = TIFFFdOpenExt(own, "tiff", "r+", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        ::close(own);
        return make_error_code(ErrorCode::SaveFailed);
    }
    if (artist) {
        TIFFSetField(tiff, TIFFTAG_ARTIST, artist->c_str());
    }
    if (copyright) {
        TIFFSetField(tiff, TIFFTAG_COPYRIGHT, copyright->c_str());
    }
    // The added texts make the directory longer, so libtiff writes it anew at the file's end and
    // links to it there.
    const bool written = TIFFRewriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    return written ? std::error_code() : make_error_code(ErrorCode::SaveFailed);
}

}  // namespace pelmor::image
