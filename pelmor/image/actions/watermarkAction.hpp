#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/actions/anchor.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

enum class WatermarkKind : std::int32_t { Text = 0, Image = 1 };

inline constexpr std::array<std::string_view, 2> kWatermarkKindNames{"Text", "Image"};

inline NameTable nameTable(WatermarkKind) { return kWatermarkKindNames; }

// The most a watermark's text file may hold; a text file of its length is read whole.
inline constexpr std::size_t kWatermarkTextBytes = 64 * 1024;

// Stamps a text read from a file, or a picture, onto every image at an anchor plus an offset.
// The file is read once, in create; perform only composes.
class WatermarkAction : public BuiltinAction<WatermarkAction> {
public:
    struct Settings {
        WatermarkKind kind = WatermarkKind::Text;
        std::string textFile;
        std::string imageFile;
        std::string text;
        std::optional<vips::VImage> image;
        Unit offsetUnit = Unit::Pixels;
        double offsetX = 0.0;
        double offsetY = 0.0;
        Anchor anchor = Anchor::BottomRight;
        double fontSize = 24.0;
        double imageScale = 20.0;
        double opacity = 50.0;
    };

    explicit WatermarkAction(Settings settings);
    ~WatermarkAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    // With the text file named in `reason` when it cannot be opened or read, and the system's cause.
    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params, std::string& reason);
    static ActionMeta actionMeta();

private:
    Settings settings_;
};

// Draws the text literally (no markup) in white at the given point size; opacity is 0 to 1.
std::error_code watermarkText(vips::VImage& image, std::string_view text, int points, Anchor anchor,
                              int dx, int dy, double opacity);

// Scales the overlay so its shorter side is scale percent of the image's shorter side.
std::error_code watermarkImage(vips::VImage& image, vips::VImage overlay, Anchor anchor, int dx, int dy,
                               double scale, double opacity);

// Composites the overlay over the image at the anchor plus (dx, dy); throws vips::VError.
void compositeAtAnchor(vips::VImage& image, const vips::VImage& overlay, Anchor anchor, int dx, int dy);

}  // namespace pelmor::image
