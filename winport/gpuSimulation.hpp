#pragma once
// What the simulated DXGI and Direct3D 12 offer. Tests change it to reach the callers' choices and
// failure paths; by default there is one hardware adapter and every call succeeds.
#include <string>
#include <vector>

#include "winport/base.hpp"

namespace winport {

struct SimulatedAdapter {
    std::wstring description;
    UINT flags = 0;              // DXGI_ADAPTER_FLAG_*
    bool createsDevice = true;   // whether D3D12CreateDevice succeeds on it
};

struct GpuSimulation {
    std::vector<SimulatedAdapter> adapters{{L"Simulated hardware adapter", 0, true}};
    bool factoryFails = false;
    bool commandQueueFails = false;
    bool fenceFails = false;
};

// The settings a factory takes its adapter list from when it is created. UI thread only.
GpuSimulation& gpuSimulation();
void resetGpuSimulation();

}  // namespace winport
