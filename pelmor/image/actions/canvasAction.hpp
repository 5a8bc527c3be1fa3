#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/actions/anchor.hpp"
#include "pelmor/image/color.hpp"

namespace pelmor::image {

// "Canvas": pad or trim to an exact size, the image placed at one of nine anchors.
class CanvasAction : public BuiltinAction<CanvasAction> {
public:
    CanvasAction(std::int32_t width, std::int32_t height, Anchor anchor, const Color& background);
    ~CanvasAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    std::int32_t width_;
    std::int32_t height_;
    Anchor anchor_;
    Color background_;
};

}  // namespace pelmor::image
