/*
 * Scales an image by a factor per axis, with the kernel chosen by number. The scaling runs inside
 * applyPremultiplied, and a libvips exception becomes an error code before the image is replaced.
 */
#include "pelmor/image/actions/resizeImage.hpp"

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

VipsKernel toVipsKernel(int kernel) {
    switch (kernel) {
        case 0: return VIPS_KERNEL_NEAREST;
        case 1: return VIPS_KERNEL_LINEAR;
        case 2: return VIPS_KERNEL_CUBIC;
        case 3: return VIPS_KERNEL_MITCHELL;
        case 4: return VIPS_KERNEL_LANCZOS2;
        default: return VIPS_KERNEL_LANCZOS3;
    }
}

std::error_code resizeImage(vips::VImage& image, int kernel, double scale, double vscale) {
    try {
        image = applyPremultiplied(image, [=](const vips::VImage& in) {
            // Without vscale libvips would use the horizontal scale for both axes, which would
            // break stretching.
            return in.resize(scale,
                             vips::VImage::option()->set("vscale", vscale)->set("kernel", toVipsKernel(kernel)));
        });
    } catch (const vips::VError&) {
        return ErrorCode::OperationFailed;
    }
    return {};
}

}  // namespace pelmor::image
