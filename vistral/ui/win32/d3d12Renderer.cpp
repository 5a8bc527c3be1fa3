/*
 * Sets up one Direct3D 12 device with a command queue and a fence, and lets callers block until
 * the queue has drained. Construction runs from factory to adapter, device, queue, fence and
 * event, since each later object needs an earlier one or is used together with it. The destructor
 * waits for the GPU before it lets go of the same objects in reverse.
 */
#include "vistral/ui/win32/d3d12Renderer.hpp"

#include <system_error>

#include "trellin/common/logging.hpp"
#include "vistral/ui/win32/error.hpp"

namespace vistral::ui::win32 {

D3D12Renderer::D3D12Renderer() {
    // Whatever was created is released, newest first, before a failure leaves.
    auto fail = [this](const char* what) {
        release();
        throw std::system_error(make_error_code(Error::InitializationFailed), what);
    };

    if (FAILED(CreateDXGIFactory2(0, IID_IDXGIFactory4, factory_.putVoid()))) fail("Failed to create DXGI factory");

    // Software adapters are skipped; the first hardware adapter that yields a feature level 11_0
    // device ends the loop. After the last adapter device_ is still null, which the check below
    // turns into a failure.
    for (UINT index = 0;; ++index) {
        adapter_.reset();
        if (factory_->EnumAdapters1(index, adapter_.put()) == DXGI_ERROR_NOT_FOUND) break;
        DXGI_ADAPTER_DESC1 desc{};
        adapter_->GetDesc1(&desc);
        if (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) continue;
        device_.reset();
        if (SUCCEEDED(D3D12CreateDevice(adapter_.get(), D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, device_.putVoid())))
            break;
    }
    if (!device_) fail("Failed to create Direct3D 12 device");

    D3D12_COMMAND_QUEUE_DESC queueDesc{};
    queueDesc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    queueDesc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    queueDesc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    queueDesc.NodeMask = 0;
    if (FAILED(device_->CreateCommandQueue(&queueDesc, IID_ID3D12CommandQueue, commandQueue_.putVoid())))
        fail("Failed to create Direct3D command queue");

    if (FAILED(device_->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, fence_.putVoid())))
        fail("Failed to create D3D12 fence");

    // Auto-reset and initially unsignalled, so a finished wait leaves the event ready for the next
    // one.
    fenceEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (fenceEvent_ == nullptr) fail("Failed to create fence event");

    // The fence was created at 0, so the first value to signal must be above it.
    fenceValue_ = 1;
    TRELLIN_LOG_INFO << "Direct3D 12 renderer initialized";
}

D3D12Renderer::~D3D12Renderer() {
    waitForGpu();
    if (fenceEvent_ != nullptr) CloseHandle(fenceEvent_);
    fenceEvent_ = nullptr;
    release();
}

void D3D12Renderer::release() {
    fence_.reset();
    commandQueue_.reset();
    device_.reset();
    adapter_.reset();
    factory_.reset();
}

// Signals the next fence value behind the work already queued and sleeps until the GPU reaches it.
// With the fence at 0 and fenceValue_ at 1 it waits for 1, then moves on to 2, so that no value is
// signalled twice.
void D3D12Renderer::waitForGpu() {
    if (!fence_ || fenceEvent_ == nullptr || !commandQueue_) return;
    if (FAILED(commandQueue_->Signal(fence_.get(), fenceValue_))) return;
    if (fence_->GetCompletedValue() < fenceValue_) {
        if (SUCCEEDED(fence_->SetEventOnCompletion(fenceValue_, fenceEvent_)))
            WaitForSingleObject(fenceEvent_, INFINITE);
    }
    ++fenceValue_;
}

}  // namespace vistral::ui::win32
