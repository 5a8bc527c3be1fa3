#include "vistral/gfx/gaussianBlur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vistral::gfx {
namespace {

// Widths of three boxes whose succession approximates the Gaussian: the standard choice of
// widths wl and wl + 2 mixed so that the variances add up to sigma².
std::array<int, 3> boxWidths(float sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) widths[static_cast<std::size_t>(i)] = i < smaller ? lower : upper;
    return widths;
}

// One box pass along a line of count values, stride apart; zero beyond both ends.
void boxLine(std::uint8_t* line, int count, int stride, int width, std::vector<int>& scratch) {
    const int radius = width / 2;
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = line[static_cast<std::ptrdiff_t>(i) * stride];
    int sum = 0;
    for (int i = 0; i <= radius && i < count; ++i) sum += scratch[static_cast<std::size_t>(i)];
    for (int i = 0; i < count; ++i) {
        line[static_cast<std::ptrdiff_t>(i) * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
        const int incoming = i + radius + 1;
        const int outgoing = i - radius;
        if (incoming < count) sum += scratch[static_cast<std::size_t>(incoming)];
        if (outgoing >= 0) sum -= scratch[static_cast<std::size_t>(outgoing)];
    }
}

}  // namespace

void gaussianBlurMask(std::uint8_t* pixels, int width, int height, int rowBytes, float sigma) {
    if (!(sigma > 0) || width <= 0 || height <= 0) return;
    std::vector<int> scratch;
    for (int box : boxWidths(sigma)) {
        if (box <= 1) continue;
        for (int y = 0; y < height; ++y) boxLine(pixels + static_cast<std::ptrdiff_t>(y) * rowBytes, width, 1, box, scratch);
        for (int x = 0; x < width; ++x) boxLine(pixels + x, height, rowBytes, box, scratch);
    }
}

}  // namespace vistral::gfx
