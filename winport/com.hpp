/*
 * Supplies the COM ground types and a base that implements IUnknown for concrete classes. A class
 * passes its interface as the template argument and supplies answers(); the object then deletes
 * itself when its last reference goes. Construction already counts as one reference, so the code
 * that creates an object must hand that reference on or release it.
 */
#pragma once
// COM basics: GUIDs, HRESULTs, IUnknown, object creation and task memory.
#include <atomic>
#include <cstring>

#include "winport/base.hpp"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;
using CLSID = GUID;
using REFCLSID = const CLSID&;

// Comparing raw bytes works because the fields leave no padding: 4 + 2 + 2 + 8 = 16 bytes.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, so
    // Release stays the way to end an object.
    ~IUnknown() = default;
};

#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154L))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110L))

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Only the classes the stand-in implements can be created; any other answers REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object);
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);

namespace winport {

// Reference counting and interface lookup for the stand-in's own COM objects. The count is atomic
// and starts at one.
template <class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || answers(riid)) {
            *object = static_cast<Interface*>(this);
            // The pointer handed out carries its own reference, which the receiver must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because the counter is gone after the delete. Only the
        // thread whose decrement reaches zero deletes.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Virtual, so that the delete in Release runs the derived destructor too.
    virtual ~ComObject() = default;
    virtual bool answers(REFIID riid) const = 0;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace winport
