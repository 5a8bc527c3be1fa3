#pragma once

#include <cstdint>

#include "vistral/ui/renderer.hpp"
#include "vistral/ui/win32/comPtr.hpp"
#include "winport/windows.hpp"

namespace vistral::ui::win32 {

// The process's one Direct3D 12 device on the first hardware adapter, with one direct command
// queue and a fence. Construction failures throw std::system_error (InitializationFailed).
class D3D12Renderer final : public vistral::ui::Renderer {
public:
    D3D12Renderer();
    ~D3D12Renderer() override;
    D3D12Renderer(const D3D12Renderer&) = delete;
    D3D12Renderer& operator=(const D3D12Renderer&) = delete;

    void waitForGpu() override;

    IDXGIFactory4* factory() const { return factory_.get(); }
    IDXGIAdapter1* adapter() const { return adapter_.get(); }
    ID3D12Device* device() const { return device_.get(); }
    ID3D12CommandQueue* commandQueue() const { return commandQueue_.get(); }

private:
    void release();

    ComPtr<IDXGIFactory4> factory_;
    ComPtr<IDXGIAdapter1> adapter_;
    ComPtr<ID3D12Device> device_;
    ComPtr<ID3D12CommandQueue> commandQueue_;
    ComPtr<ID3D12Fence> fence_;
    HANDLE fenceEvent_ = nullptr;
    std::uint64_t fenceValue_ = 0;
};

}  // namespace vistral::ui::win32
