#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

// A fixed-size row of mutually exclusive text segments, one of them selected (an index equal to
// the number of options selects none). Clicks and the Left and Right keys change the selection;
// each change by the user is reported to the callback, never the initial index.
std::unique_ptr<vistral::ui::Control> makeSegmented(std::vector<std::string> options, std::size_t selected,
                                                    std::function<void(std::size_t)> onChange, int height);

// Where the segments lie: each is its text's advance plus 24 wide, with 2-unit gaps between them
// and at both ends.
struct SegmentGeometry {
    std::vector<int> widths;
    std::vector<int> starts;
    int totalWidth = 2;
};

SegmentGeometry segmentGeometry(const std::vector<float>& advances);
// The segment whose span [start, start + width) holds x; none in a gap or margin.
std::optional<std::size_t> segmentAt(const SegmentGeometry& geometry, int x);

}  // namespace pelmor::casabel
