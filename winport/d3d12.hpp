/*
 * Declares the device, queue and fence interfaces with the types their calls take. A device makes
 * queues and fences, a queue signals a fence with a value, and a waiter either reads the completed
 * value or has an event set once that value is reached. The objects are reference counted through
 * IUnknown, so what a create call hands out must be released.
 */
#pragma once
// Direct3D 12, simulated in-process: a device, a queue whose Signal completes at once, and fences.
#include "winport/com.hpp"
#include "winport/events.hpp"

using UINT64 = std::uint64_t;

// The values rise with the level, 0xb000 < 0xb100 < 0xc000, so a minimum level can be tested with
// a plain comparison.
enum D3D_FEATURE_LEVEL : UINT {
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
    D3D_FEATURE_LEVEL_11_1 = 0xb100,
    D3D_FEATURE_LEVEL_12_0 = 0xc000,
};

enum D3D12_COMMAND_LIST_TYPE : UINT { D3D12_COMMAND_LIST_TYPE_DIRECT = 0 };
enum D3D12_COMMAND_QUEUE_PRIORITY : INT { D3D12_COMMAND_QUEUE_PRIORITY_NORMAL = 0 };
enum D3D12_COMMAND_QUEUE_FLAGS : UINT { D3D12_COMMAND_QUEUE_FLAG_NONE = 0 };
enum D3D12_FENCE_FLAGS : UINT { D3D12_FENCE_FLAG_NONE = 0 };

struct D3D12_COMMAND_QUEUE_DESC {
    D3D12_COMMAND_LIST_TYPE Type;
    // A plain INT, not the priority enum; the unscoped enum's constants convert to it without a
    // cast.
    INT Priority;
    D3D12_COMMAND_QUEUE_FLAGS Flags;
    UINT NodeMask;
};

struct ID3D12Fence : IUnknown {
    virtual UINT64 STDMETHODCALLTYPE GetCompletedValue() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) = 0;
    virtual HRESULT STDMETHODCALLTYPE Signal(UINT64 value) = 0;

protected:
    // As in IUnknown, the protected destructor keeps callers from deleting through the interface
    // pointer.
    ~ID3D12Fence() = default;
};

struct ID3D12CommandQueue : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) = 0;

protected:
    ~ID3D12CommandQueue() = default;
};

struct ID3D12Device : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid,
                                                         void** queue) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid,
                                                  void** fence) = 0;

protected:
    ~ID3D12Device() = default;
};

// Interface ids are compared byte for byte, so a changed digit here makes a request for the
// published id go unanswered.
inline constexpr IID IID_ID3D12Device{0x189819f1, 0x1db6, 0x4b57, {0xbe, 0x54, 0x18, 0x21, 0x33, 0x9b, 0x85, 0xf7}};
inline constexpr IID IID_ID3D12CommandQueue{
    0x0ec870a6, 0x5d7e, 0x4c22, {0x8c, 0xfc, 0x5b, 0xaa, 0xe0, 0x76, 0x16, 0xed}};
inline constexpr IID IID_ID3D12Fence{0x0a753dcf, 0xc4d8, 0x4b91, {0xad, 0xf6, 0xbe, 0x5a, 0x60, 0xd9, 0x5a, 0x76}};

HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid, void** device);
