#pragma once

namespace vistral::ui {

// Holder of the GPU device that every window surface shares.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Blocks until the GPU has executed everything submitted before the call.
    virtual void waitForGpu() = 0;
};

}  // namespace vistral::ui
