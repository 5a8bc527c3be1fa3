#pragma once

#include <cstdint>
#include <vector>

#include "vistral/ui/dataTransfer.hpp"
#include "vistral/ui/win32/comObject.hpp"

namespace vistral::ui::win32 {

// The data of a drag this program starts, offered as HGLOBAL clipboard formats.
class DataObject final : public ComObject<IDataObject, IID_IDataObject> {
public:
    // One entry per clipboard format, the first MIME type of a format winning; text becomes UTF-16
    // with a terminating NUL.
    explicit DataObject(DataTransfer data);

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) override;

private:
    struct Entry {
        UINT format;
        std::vector<std::uint8_t> bytes;
    };
    Entry* find(const FORMATETC& format);

    std::vector<Entry> entries_;
};

// The MIME types a data object offers, in its enumerator's order, duplicates and "" kept.
std::vector<std::string> offeredFormats(IDataObject* data);
// Everything of a data object that comes as HGLOBAL, as a transfer.
DataTransfer transferOf(IDataObject* data);

}  // namespace vistral::ui::win32
