/*
 * Forwards class creation to the file dialog factory and serves COM task memory from the C heap.
 */
#include "winport/com.hpp"

#include <cstdlib>

#include "winport/detail/fileDialogClass.hpp"

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD, REFIID riid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return winport::detail::createFileDialog(rclsid, riid, object);
}

// A request for zero bytes takes one, so null means only that malloc failed.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID memory) { std::free(memory); }
