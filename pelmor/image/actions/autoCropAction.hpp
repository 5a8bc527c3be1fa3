/*
 * Declares the border-trimming action, whose only state is fixed at construction, so that
 * concurrent perform calls can read it without a lock.
 */
#pragma once

#include <expected>
#include <memory>
#include <system_error>

#include "pelmor/image/actions/builtinAction.hpp"

namespace pelmor::image {

// "Auto-Crop": trim borders of one uniform colour.
class AutoCropAction : public BuiltinAction<AutoCropAction> {
public:
    explicit AutoCropAction(double threshold);
    ~AutoCropAction() override = default;

    std::error_code perform(vips::VImage& image) override;
    ParamMap params() override;

    static std::expected<std::unique_ptr<Action>, std::error_code> create(const ParamMap& params);
    static ActionMeta actionMeta();

private:
    // The declared parameter range is 0 to 100, with 10 as the default.
    double threshold_;
};

}  // namespace pelmor::image
