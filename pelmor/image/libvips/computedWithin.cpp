#include "pelmor/image/libvips/computedWithin.hpp"

#include <utility>

namespace pelmor::image {
namespace {

int generateWithin(VipsRegion* out, void* sequence, void* /*input*/, void* within, gboolean* /*stop*/) {
    auto* in = static_cast<VipsRegion*>(sequence);
    return (*static_cast<Within*>(within))([out, in] {
        const VipsRect* rect = &out->valid;
        if (vips_region_prepare(in, rect) != 0) {
            return -1;
        }
        return vips_region_region(out, in, rect, rect->left, rect->top);
    });
}

}  // namespace

vips::VImage computedWithin(const vips::VImage& image, Within within) {
    VipsImage* in = image.get_image();
    VipsImage* out = vips_image_new();
    // The keys are made once: GLib's table of them is filled under a lock of its own.
    static const GQuark withinKey = g_quark_from_static_string("pelmor-within");
    static const GQuark inputKey = g_quark_from_static_string("pelmor-input");
    // Both live as long as the image: a computation may outlast its caller.
    auto* held = new Within(std::move(within));
    g_object_set_qdata_full(G_OBJECT(out), withinKey, held, [](gpointer gone) { delete static_cast<Within*>(gone); });
    g_object_set_qdata_full(G_OBJECT(out), inputKey, g_object_ref(in), g_object_unref);
    // Of the same shape, fields and metadata as the input; demanded as the input is.
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_ANY, in, nullptr) != 0 ||
        vips_image_generate(out, vips_start_one, generateWithin, vips_stop_one, in, held) != 0) {
        g_object_unref(out);
        return image;
    }
    return vips::VImage(out);
}

}  // namespace pelmor::image
