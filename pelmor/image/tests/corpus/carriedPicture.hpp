#pragma once

// Whether a run's output shows the picture of another output, as a look at the two tells them
// apart: for judging a file's output against that of its reference picture run through the same
// pipeline, where resampling and lossy compression round each a little differently.

#include <filesystem>
#include <string>

namespace pelmor::image::corpus {

// Empty where the output at `seen` shows the picture at `expected`: the same size, alpha both or
// neither, and means over cells of 8 × 8 pixels, colour weighted by alpha, within `levels` of 255.
// Otherwise what differs ("another size", "alpha lost", "off by 41", …).
std::string pictureDifference(const std::filesystem::path& seen, const std::filesystem::path& expected,
                              double levels = 6.0);

}  // namespace pelmor::image::corpus
