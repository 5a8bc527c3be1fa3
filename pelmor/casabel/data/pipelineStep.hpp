#pragma once

#include "pelmor/image/params.hpp"

namespace pelmor::casabel {

// One step of the pipeline being edited.
struct PipelineStep {
    pelmor::image::ActionMeta meta;  // copy taken when the step was created
    pelmor::image::ParamMap values;
    bool enabled = true;
};

}  // namespace pelmor::casabel
