#include "pelmor/image/job/pageCount.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"

namespace pelmor::image {

PageCount pageCountOf(const vips::VImage& header) {
    PageCount count;
    count.pages = vips_image_get_n_pages(header.get_image());
    const char* loader = nullptr;
    if (vips_image_get_typeof(header.get_image(), VIPS_META_LOADER) != 0 &&
        vips_image_get_string(header.get_image(), VIPS_META_LOADER, &loader) == 0 && loader != nullptr) {
        const std::string_view name(loader);
        count.frames = name.starts_with("gifload") || name.starts_with("webpload");
    }
    return count;
}

namespace {

const char* countedAs(const PageCount& count) { return count.frames ? "frames" : "pages"; }

}  // namespace

std::string pagesNote(const PageCount& count) {
    return count.pages <= 1 ? std::string()
                            : fmt::format("The file has {} {}; Pelmor wrote only the first", count.pages, countedAs(count));
}

std::error_code refuseLosingPages(const PageCount& count, int input, int folder, const std::filesystem::path& name,
                                  std::string& reason) {
    if (count.pages <= 1) {
        return {};
    }
    // The input as it was opened, whatever its own name leads to by now (it may have been moved
    // onto the output name meanwhile); the name as the move replaces it, a link itself.
    struct stat opened {};
    struct stat replaced {};
    if (::fstat(input, &opened) != 0 || ::fstatat(folder, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 ||
        opened.st_dev != replaced.st_dev || opened.st_ino != replaced.st_ino) {
        return {};
    }
    reason = fmt::format("The file has {} {}; Pelmor writes only the first, so the original is kept", count.pages,
                         countedAs(count));
    return make_error_code(ErrorCode::SaveFailed);
}

}  // namespace pelmor::image
