#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <system_error>

#include <vips/vips8>

#include "pelmor/image/files/outputFormat.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

// What a step of a pipeline knows of its input before any pixel is read.
struct ImageShape {
    int width = 0;
    int height = 0;
    int orientation = 1;  // EXIF orientation, 1 (upright) when the image has none
};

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
    // As the first step of a pipeline: by how much (1, 2, 4 or 8) the loader may shrink a
    // width x height image while decoding without changing this action's result size. A downscale
    // needs no more pixels than it keeps, and decoding fewer is most of a JPEG's cost.
    virtual int loadShrink(int /*width*/, int /*height*/) const { return 1; }
    // Whether this action reads an input of this shape once, top to bottom, so that the loader
    // may stream the file; only when every step of the pipeline does.
    virtual bool streams(const ImageShape& /*input*/) const { return false; }
    // For an action that only turns or mirrors the image, moving pixels without resampling them:
    // the shape of its result. The next step then decides the load shrink on that shape, since a
    // turned shrunk image is the shrunk turned one.
    virtual std::optional<ImageShape> turnedShape(const ImageShape& /*input*/) const { return std::nullopt; }
};

}  // namespace pelmor::image
