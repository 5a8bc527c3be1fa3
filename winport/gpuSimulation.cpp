/*
 * Simulates enough of DXGI and Direct3D 12 to enumerate adapters, create a device and wait on
 * fences, steered by one shared settings object. A caller creates a factory, picks an adapter from
 * it, passes that to D3D12CreateDevice, and then asks the device for a queue and a fence. The
 * failure switches are read at each creating call, whereas a factory keeps the adapter list it was
 * created with. Swap chains are made elsewhere, through winport::createSwapChain.
 */
#include "winport/gpuSimulation.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "winport/d3d12.hpp"
#include "winport/dxgi.hpp"

namespace winport {

GpuSimulation& gpuSimulation() {
    static GpuSimulation simulation;
    return simulation;
}

// Assigns over the same object, so references obtained earlier from gpuSimulation() remain valid
// and see the defaults.
void resetGpuSimulation() { gpuSimulation() = GpuSimulation{}; }

}  // namespace winport

namespace {

using winport::ComObject;

// Holds its own copy of the settings, so an adapter already handed out is unaffected by later
// changes to the simulation.
class Adapter final : public ComObject<IDXGIAdapter1> {
public:
    Adapter(const winport::SimulatedAdapter& config, UINT index) : config_(config), index_(index) {}

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
        if (desc == nullptr) return E_INVALIDARG;
        *desc = DXGI_ADAPTER_DESC1{};
        // Description has room for 128 characters. A name of 200 is cut to 127, which leaves index
        // 127 for the terminator.
        const auto length = std::min<std::size_t>(config_.description.size(), 127);
        std::copy_n(config_.description.begin(), length, desc->Description);
        desc->Description[length] = 0;
        // Adding one keeps the first adapter's LUID from being all zero: index 0 gives {1, 0},
        // index 1 gives {2, 0}.
        desc->AdapterLuid = LUID{index_ + 1, 0};
        desc->Flags = config_.flags;
        return S_OK;
    }

    // Not part of the COM interface; D3D12CreateDevice reaches it by casting back to this class.
    bool createsDevice() const { return config_.createsDevice; }

protected:
    bool answers(REFIID riid) const override { return riid == IID_IDXGIAdapter1; }

private:
    winport::SimulatedAdapter config_;
    UINT index_;
};

class Factory final : public ComObject<IDXGIFactory4> {
public:
    explicit Factory(std::vector<winport::SimulatedAdapter> adapters) : adapters_(std::move(adapters)) {}

    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
        if (adapter == nullptr) return E_INVALIDARG;
        *adapter = nullptr;
        // Callers count the index up from 0 until they see this code, so an empty list ends the
        // loop on its first call.
        if (index >= adapters_.size()) return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter(adapters_[index], index);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                     IDXGISwapChain1** swapChain) override {
        if (device == nullptr || window == nullptr) return E_INVALIDARG;
        return winport::createSwapChain(window, desc, swapChain);
    }
    HRESULT STDMETHODCALLTYPE CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                            IDXGIOutput*, IDXGISwapChain1** swapChain) override {
        if (device == nullptr) return E_INVALIDARG;
        // A composition swap chain belongs to no window, hence the null that
        // CreateSwapChainForHwnd refuses.
        return winport::createSwapChain(nullptr, desc, swapChain);
    }

protected:
    bool answers(REFIID riid) const override {
        return riid == IID_IDXGIFactory1 || riid == IID_IDXGIFactory2 || riid == IID_IDXGIFactory4;
    }

private:
    std::vector<winport::SimulatedAdapter> adapters_;
};

class Fence final : public ComObject<ID3D12Fence> {
public:
    explicit Fence(UINT64 value) : completed_(value) {}

    UINT64 STDMETHODCALLTYPE GetCompletedValue() override {
        std::lock_guard lock(mutex_);
        return completed_;
    }

    // The check and the queuing share one lock, so a Signal from another thread cannot fall
    // between them and leave the event unset.
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override {
        std::lock_guard lock(mutex_);
        if (completed_ >= value) return SetEvent(event) ? S_OK : E_INVALIDARG;
        waiting_.push_back({value, event});
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override {
        std::lock_guard lock(mutex_);
        // Must be stored before the sweep, which compares each waiter with it. With waiters for 3
        // and 5, Signal(4) sets the event for 3 and keeps the one for 5.
        completed_ = value;
        std::erase_if(waiting_, [&](const Waiter& w) {
            if (w.value > completed_) return false;
            // Each event is set once: returning true removes its waiter from the list.
            SetEvent(w.event);
            return true;
        });
        return S_OK;
    }

protected:
    bool answers(REFIID riid) const override { return riid == IID_ID3D12Fence; }

private:
    struct Waiter {
        UINT64 value;
        HANDLE event;
    };
    std::mutex mutex_;
    UINT64 completed_;
    std::vector<Waiter> waiting_;
};

// Nothing is ever queued for the simulated GPU, so a signal completes at once.
class CommandQueue final : public ComObject<ID3D12CommandQueue> {
public:
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override {
        if (fence == nullptr) return E_INVALIDARG;
        return fence->Signal(value);
    }

protected:
    bool answers(REFIID riid) const override { return riid == IID_ID3D12CommandQueue; }
};

class Device final : public ComObject<ID3D12Device> {
public:
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid,
                                                 void** queue) override {
        if (queue == nullptr) return E_POINTER;
        *queue = nullptr;
        // Direct queues are the only kind offered; a null description is refused in the same way.
        if (desc == nullptr || desc->Type != D3D12_COMMAND_LIST_TYPE_DIRECT) return E_INVALIDARG;
        if (winport::gpuSimulation().commandQueueFails) return E_OUTOFMEMORY;
        auto* created = new CommandQueue;
        // QueryInterface takes the caller's reference and Release then drops the creator's. If
        // riid is refused, that Release destroys the object and the output stays null.
        HRESULT hr = created->QueryInterface(riid, queue);
        created->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS, REFIID riid, void** fence) override {
        if (fence == nullptr) return E_POINTER;
        *fence = nullptr;
        if (winport::gpuSimulation().fenceFails) return E_OUTOFMEMORY;
        auto* created = new Fence(initialValue);
        HRESULT hr = created->QueryInterface(riid, fence);
        created->Release();
        return hr;
    }

protected:
    bool answers(REFIID riid) const override { return riid == IID_ID3D12Device; }
};

}  // namespace

HRESULT CreateDXGIFactory2(UINT, REFIID riid, void** factory) {
    if (factory == nullptr) return E_POINTER;
    *factory = nullptr;
    if (winport::gpuSimulation().factoryFails) return E_FAIL;
    // The factory receives a copy of the list, so changing the settings affects only factories
    // created afterwards.
    auto* created = new Factory(winport::gpuSimulation().adapters);
    HRESULT hr = created->QueryInterface(riid, factory);
    created->Release();
    return hr;
}

HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device) {
    // Feature levels grow numerically, so 11_0 and 12_0 pass while 12_1 is refused.
    if (minimumFeatureLevel > D3D_FEATURE_LEVEL_12_0) return DXGI_ERROR_UNSUPPORTED;
    bool capable = false;
    // No adapter means the default one: the first in the current settings, not in the list some
    // factory copied. An empty list offers no device.
    if (adapter == nullptr) {
        const auto& adapters = winport::gpuSimulation().adapters;
        capable = !adapters.empty() && adapters.front().createsDevice;
    } else {
        IDXGIAdapter1* dxgiAdapter = nullptr;
        if (FAILED(adapter->QueryInterface(IID_IDXGIAdapter1, reinterpret_cast<void**>(&dxgiAdapter))))
            return E_INVALIDARG;
        // The cast relies on Adapter being the class that answers to IID_IDXGIAdapter1. Another
        // implementation of that interface would need a different way to carry this setting.
        capable = static_cast<Adapter*>(dxgiAdapter)->createsDevice();
        dxgiAdapter->Release();
    }
    // Tested before the null output check, so a caller that only probes also gets the failure code
    // for an adapter that cannot make a device.
    if (!capable) return DXGI_ERROR_UNSUPPORTED;
    if (device == nullptr) return S_FALSE;  // only asked whether a device could be made
    auto* created = new Device;
    HRESULT hr = created->QueryInterface(riid, device);
    created->Release();
    return hr;
}
