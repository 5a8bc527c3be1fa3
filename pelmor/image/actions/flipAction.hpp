#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/actions/enumNames.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

enum class FlipDirection : std::int32_t { Horizontal = 0, Vertical = 1 };

// Names in value order: option texts, stored values and log texts at once.
inline constexpr std::array<std::string_view, 2> kFlipDirectionNames{"horizontal", "vertical"};

inline NameTable nameTable(FlipDirection) { return kFlipDirectionNames; }

// Mirrors the image left to right or top to bottom.
class FlipAction : public BuiltinAction<FlipAction> {
public:
    explicit FlipAction(FlipDirection direction);
    ~FlipAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    bool streams(const ImageShape& input) const override;
    std::optional<ImageShape> turnedShape(const ImageShape& input) const override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    FlipDirection direction_;
};

std::error_code flipHorizontal(vips::VImage& image);
std::error_code flipVertical(vips::VImage& image);

}  // namespace pelmor::image
