#include "pelmor/image/files/otherKinds.hpp"

#include <array>
#include <string>
#include <string_view>

#include "pelmor/image/files/fileStart.hpp"

namespace pelmor::image {
namespace {

using namespace std::string_view_literals;

void* takenBy(void* loaderClass, void* source, void* /*unused*/) {
    auto* loader = static_cast<VipsForeignLoadClass*>(loaderClass);
    return loader->is_a_source != nullptr && loader->is_a_source(static_cast<VipsSource*>(source)) ? loader : nullptr;
}

bool beginsAsNamedOnly(std::string_view head) {
    // FITS' first card; libvips' own header, in either byte order.
    static constexpr std::array kStarts{"SIMPLE  ="sv, "\x08\xf2\xa6\xb6"sv, "\xb6\xa6\xf2\x08"sv};
    for (const std::string_view start : kStarts) {
        if (head.starts_with(start)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isOtherKnownKind(VipsSource* source, int descriptor) {
    // Each loader tries the source, and some say why it is not theirs: silenced as libvips
    // silences its own probes.
    vips_error_freeze();
    const bool taken = vips_foreign_map("VipsForeignLoad", takenBy, source, nullptr) != nullptr;
    vips_error_thaw();
    return taken || beginsAsNamedOnly(fileStart(descriptor, 16));
}

}  // namespace pelmor::image
