/*
 * Carries data between the program's own transfers and OLE data objects, in both directions. For
 * an outgoing drag the constructor turns the transfer into entries of raw bytes, and the COM
 * methods look these up by clipboard format and hand out copies in global memory. For an incoming
 * drag the free functions walk a foreign object's enumerator and build MIME types or a whole
 * transfer from it. Text changes encoding on the way: UTF-16 with a terminating NUL on the
 * clipboard side, UTF-8 in the transfer.
 */
#include "vistral/ui/win32/dataObject.hpp"

#include <algorithm>

#include "vistral/ui/win32/clipboardFormats.hpp"
#include "vistral/ui/win32/comPtr.hpp"
#include "vistral/ui/win32/textConversion.hpp"

namespace vistral::ui::win32 {

namespace {

// The one shape in which data is offered and asked for: full content, no target device, index -1
// for all of the data, in global memory.
FORMATETC hglobalFormat(UINT format) {
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Writes each unit low byte first, so the result does not depend on the width of wchar_t. "A"
// becomes 41 00 00 00: the unit and its terminator.
std::vector<std::uint8_t> utf16Bytes(const std::vector<std::uint8_t>& utf8) {
    const std::wstring units = toUtf16(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (wchar_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The reverse of utf16Bytes: pairs of bytes, low one first, become units, and one zero unit at the
// end is dropped.
std::string utf8FromUtf16Bytes(const std::uint8_t* bytes, std::size_t size) {
    std::wstring units;
    units.reserve(size / 2);
    // The bound i + 1 < size leaves out an odd last byte: of 5 bytes, two units are read.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<wchar_t>(bytes[i] | (static_cast<unsigned>(bytes[i + 1]) << 8)));
    if (!units.empty() && units.back() == 0) units.pop_back();
    return toUtf8(units.data(), units.size());
}

// Walks the data object's formats one at a time.
template <class F>
void forEachFormat(IDataObject* data, F&& f) {
    if (data == nullptr) return;
    ComPtr<IEnumFORMATETC> formats;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, formats.put())) || !formats) return;
    FORMATETC format{};
    while (formats->Next(1, &format, nullptr) == S_OK) f(format);
}

}  // namespace

// Several MIME types can map to one clipboard format, and OLE asks by format, so later types of a
// format already stored are skipped.
DataObject::DataObject(DataTransfer data) {
    for (const std::string& type : data.formats()) {
        const UINT format = clipboardFormatForMimeType(type);
        if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.format == format; }))
            continue;
        entries_.push_back({format, format == CF_UNICODETEXT ? utf16Bytes(data.data(type)) : data.data(type)});
    }
    data.clear();
}

// A request may name several media in tymed; it matches as long as global memory is among them.
// Aspect and index are not compared. The pointer holds until entries_ next grows.
DataObject::Entry* DataObject::find(const FORMATETC& format) {
    if (!(format.tymed & TYMED_HGLOBAL)) return nullptr;
    for (Entry& e : entries_)
        if (e.format == format.cfFormat) return &e;
    return nullptr;
}

// Hands out a fresh copy, so the receiver can keep or change it without touching the entry.
HRESULT DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    const Entry* entry = find(*format);
    if (!entry) return DV_E_FORMATETC;
    // At least one byte is asked for, because a movable block of size zero comes back discarded
    // and cannot be locked.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(entry->bytes.size(), 1));
    if (!block) return E_OUTOFMEMORY;
    if (void* bytes = GlobalLock(block)) {
        std::copy(entry->bytes.begin(), entry->bytes.end(), static_cast<std::uint8_t*>(bytes));
        GlobalUnlock(block);
    }
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object set, the block belongs to the caller, whose ReleaseStgMedium frees
    // it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT DataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT DataObject::QueryGetData(FORMATETC* format) {
    if (format == nullptr) return E_INVALIDARG;
    return find(*format) ? S_OK : DV_E_FORMATETC;
}

// Tells the caller that the format it asked about renders the same as itself; ptd must be null in
// that answer.
HRESULT DataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

// Replaces the entry of the same format or adds one, from a copy of the medium's bytes. When
// release is set the medium passes to this object, so it is freed on the wrong-medium path as well
// as after the copy.
HRESULT DataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (medium->tymed != TYMED_HGLOBAL) {
        if (release) ReleaseStgMedium(medium);
        return DV_E_TYMED;
    }
    // GlobalSize reports the size of the block, which can be larger than what its creator asked
    // for.
    std::vector<std::uint8_t> bytes(GlobalSize(medium->hGlobal));
    if (const void* source = GlobalLock(medium->hGlobal)) {
        std::copy_n(static_cast<const std::uint8_t*>(source), bytes.size(), bytes.begin());
        GlobalUnlock(medium->hGlobal);
    }
    if (Entry* entry = find(*format)) entry->bytes = std::move(bytes);
    else entries_.push_back({format->cfFormat, std::move(bytes)});
    if (release) ReleaseStgMedium(medium);
    return S_OK;
}

// Offers the formats in entry order. The shell's enumerator copies the array, so the local list
// may end with this call.
HRESULT DataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (formats == nullptr) return E_INVALIDARG;
    if (direction != DATADIR_GET) {
        *formats = nullptr;
        return E_NOTIMPL;
    }
    std::vector<FORMATETC> list;
    list.reserve(entries_.size());
    for (const Entry& e : entries_) list.push_back(hglobalFormat(e.format));
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), formats);
}

HRESULT DataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DataObject::EnumDAdvise(IEnumSTATDATA** advise) {
    if (advise) *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

std::vector<std::string> offeredFormats(IDataObject* data) {
    std::vector<std::string> types;
    forEachFormat(data, [&](const FORMATETC& f) { types.push_back(mimeTypeForClipboardFormat(f.cfFormat)); });
    return types;
}

// Asks for every enumerated format that can come as global memory; one that fails to arrive is
// passed over and the rest still count.
DataTransfer transferOf(IDataObject* data) {
    DataTransfer transfer;
    forEachFormat(data, [&](const FORMATETC& f) {
        if (!(f.tymed & TYMED_HGLOBAL)) return;
        // The enumerated format may list further media; asking for global memory alone keeps the
        // source from choosing another.
        FORMATETC wanted = hglobalFormat(f.cfFormat);
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium))) return;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            const std::size_t size = GlobalSize(medium.hGlobal);
            if (const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(medium.hGlobal))) {
                if (f.cfFormat == CF_UNICODETEXT) {
                    transfer.setText(utf8FromUtf16Bytes(bytes, size));
                } else if (f.cfFormat == CF_TEXT) {
                    // The narrow copy is kept only when no Unicode text came, and without its NUL.
                    if (!transfer.hasFormat("text/plain;charset=utf-8")) {
                        std::size_t n = size;
                        if (n > 0 && bytes[n - 1] == 0) --n;
                        transfer.setText(std::string(reinterpret_cast<const char*>(bytes), n));
                    }
                } else {
                    // Other formats keep the whole block, since nothing here tells how much of it
                    // is payload.
                    transfer.setData(mimeTypeForClipboardFormat(f.cfFormat), std::vector<std::uint8_t>(bytes, bytes + size));
                }
                GlobalUnlock(medium.hGlobal);
            }
        }
        // Runs for any medium received, even one of another kind or one that could not be locked,
        // as the receiver owns it.
        ReleaseStgMedium(&medium);
    });
    return transfer;
}

}  // namespace vistral::ui::win32
