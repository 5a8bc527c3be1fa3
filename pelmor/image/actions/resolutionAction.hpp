/*
 * Declares an action that changes only the recorded resolution, and the free function that does
 * the work and can be called without an action.
 */
#pragma once

#include <expected>
#include <memory>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/builtinAction.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Records a print resolution in dots per inch.
class ResolutionAction : public BuiltinAction<ResolutionAction> {
public:
    explicit ResolutionAction(double dpi);
    ~ResolutionAction() override;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;
    // No pixel is moved or computed, so lines can pass through in the order they arrive.
    bool streams(const ImageShape&) const override { return true; }

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    double dpi_;
};

std::error_code setResolution(vips::VImage& image, double dpi);

}  // namespace pelmor::image
