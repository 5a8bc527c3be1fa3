#pragma once

#include <functional>

#include <vips/vips8>

namespace pelmor::image {

// Runs the computation it is given, with whatever the calling thread is to hold meanwhile, and
// returns its result.
using Within = std::function<int(const std::function<int()>& compute)>;

// An image of the same pixels, shape and fields as `image`, each of whose regions is computed
// inside `within`, on whatever libvips thread computes it. libvips makes some things of an image
// only when its first pixel is asked for (a loader's decoder), on the thread that asks: they are
// made there.
vips::VImage computedWithin(const vips::VImage& image, Within within);

}  // namespace pelmor::image
