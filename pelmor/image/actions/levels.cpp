/*
 * Finds the darkest and brightest sample values worth keeping in each band and stretches that
 * range over the whole range of the format. computeLevels prefers histogram levels, which can
 * ignore a percentage of outliers at each end, and takes the plain minimum and maximum when no
 * histogram could be built. Its result is meant for applyLevels, which needs one pair per band.
 */
#include "pelmor/image/actions/levels.hpp"

#include <cstddef>
#include <memory>

#include <glib.h>

#include "pelmor/image/imageOps.hpp"

namespace pelmor::image {

Levels computeLevels(const vips::VImage& c, bool perChannel, double clip) {
    const std::optional<Levels> fromHistogram = histogramLevels(c, clip);
    const Levels fromStatistics = statisticsLevels(c);
    Levels levels = fromHistogram ? *fromHistogram : fromStatistics;
    if (!perChannel) {
        levels = unifyLevels(levels);
    }
    return levels;
}

std::optional<Levels> histogramLevels(const vips::VImage& c, double clip) {
    vips::VImage cumulative;
    try {
        cumulative = c.hist_find().hist_cum().cast(VIPS_FORMAT_DOUBLE);
    } catch (const vips::VError&) {
        return std::nullopt;
    }

    std::size_t size = 0;
    // libvips allocates this buffer with GLib, so g_free has to release it. The samples are
    // doubles because of the cast above, with the bands of one bin side by side.
    const std::unique_ptr<void, decltype(&g_free)> memory(cumulative.write_to_memory(&size),
                                                          &g_free);
    const auto* values = static_cast<const double*>(memory.get());
    const int bands = cumulative.bands();
    const int last = cumulative.width() - 1;
    const auto at = [&](int bin, int band) {
        return values[static_cast<std::size_t>(bin) * static_cast<std::size_t>(bands) +
                      static_cast<std::size_t>(band)];
    };

    Levels levels;
    for (int band = 0; band < bands; ++band) {
        const double total = at(last, band);
        // With 1000 pixels and a clip of 1, low is the first bin whose running count exceeds 10,
        // and high the lowest bin whose count reaches 990.
        const double lowTarget = total * clip / 100.0;
        // Stays at the last bin when all bins before it hold too few pixels; high then equals low
        // and applyLevels leaves the band alone.
        int low = last;
        for (int bin = 0; bin < last; ++bin) {
            if (at(bin, band) > lowTarget) {
                low = bin;
                break;
            }
        }
        int high = last;
        if (low < last) {
            const double highTarget = (1.0 - clip / 100.0) * total;
            while (high > low && at(high - 1, band) >= highTarget) {
                --high;
            }
        }
        levels.emplace_back(low, high);
    }
    return levels;
}

Levels statisticsLevels(const vips::VImage& c) {
    const vips::VImage statistics = c.stats();
    Levels levels;
    for (int band = 0; band < c.bands(); ++band) {
        // Row 0 of the statistics covers all bands together, so band n is in row n + 1; column 0
        // is the minimum and column 1 the maximum.
        levels.emplace_back(statistics.getpoint(0, band + 1)[0], statistics.getpoint(1, band + 1)[0]);
    }
    return levels;
}

Levels unifyLevels(const Levels& levels) {
    if (levels.empty()) {
        return levels;
    }
    double low = levels.front().first;
    double high = levels.front().second;
    for (const auto& [bandLow, bandHigh] : levels) {
        if (bandLow < low) {
            low = bandLow;
        }
        if (bandHigh > high) {
            high = bandHigh;
        }
    }
    return Levels(levels.size(), {low, high});
}

vips::VImage applyLevels(const vips::VImage& c, const Levels& levels) {
    const double maxValue = maxValueFor(c.format());
    std::vector<double> factors(levels.size(), 1.0);
    std::vector<double> offsets(levels.size(), 0.0);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto [low, high] = levels[i];
        if (high > low) {
            // For a maximum of 255, low 50 and high 200 give factor 1.7 and offset -85, so 50
            // becomes 0 and 200 becomes 255. A sample of 30 becomes -34, which the cast clips to
            // 0.
            factors[i] = maxValue / (high - low);
            offsets[i] = -low * factors[i];
        }
    }
    return c.linear(factors, offsets).cast(c.format());
}

}  // namespace pelmor::image
