#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/outputFormat.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// One configured image operation of a pipeline. A job calls perform on one action object from
// several threads at once, each call with its own image, so an action never changes after create.
class Action {
public:
    virtual ~Action() = default;

    // Applies the action to the image in place.
    virtual std::error_code perform(vips::VImage& image) = 0;
    virtual ActionMeta meta() = 0;
    virtual ParamMap params() = 0;
    // The file format the job is to write its output in; only a format-changing action has one.
    virtual std::optional<OutputFormat> outputFormat() const { return std::nullopt; }
};

using ActionPtr = std::unique_ptr<Action>;
using ActionResult = std::expected<std::unique_ptr<Action>, std::error_code>;

}  // namespace pelmor::image
