#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <vips/vips8>

namespace pelmor::image {

// One (low, high) pair of sample values per band.
using Levels = std::vector<std::pair<double, double>>;

// The levels of the colour bands c: from the cumulative histogram, or from the image
// statistics when there is no histogram; one common pair unless perChannel.
Levels computeLevels(const vips::VImage& c, bool perChannel, double clip);

// Empty when libvips cannot build the histogram; a failure reading it throws vips::VError.
std::optional<Levels> histogramLevels(const vips::VImage& c, double clip);

// The minimum and maximum of each band.
Levels statisticsLevels(const vips::VImage& c);

// Every entry becomes (smallest low, largest high).
Levels unifyLevels(const Levels& levels);

// Maps each band's low to 0 and high to the format's maximum; bands with high <= low stay.
vips::VImage applyLevels(const vips::VImage& c, const Levels& levels);

}  // namespace pelmor::image
