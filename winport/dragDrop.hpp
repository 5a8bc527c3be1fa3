/*
 * Declares the COM contracts by which one window hands data to another during a drag. The source
 * passes an IDataObject and an IDropSource to DoDragDrop, which returns only when the drag has
 * ended; meanwhile the IDropTarget registered for a window is told of the drag and answers with an
 * effect. The target asks the data object for content with a FORMATETC and receives it in an
 * STGMEDIUM, which it hands to ReleaseStgMedium when done.
 */
#pragma once
// OLE drag and drop: data objects, drop sources and targets, and the modal drag loop. Drags run
// between the program's own windows; files and text dropped from the desktop arrive through SDL's
// drop events as a data object offering text or a "text/uri-list" of file URIs.
#include "winport/clipboard.hpp"
#include "winport/com.hpp"
#include "winport/geometry.hpp"
#include "winport/globalMemory.hpp"

struct POINTL {
    LONG x;
    LONG y;
};

using CLIPFORMAT = WORD;

struct DVTARGETDEVICE;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;

// Describes a format offered or asked for. Here tymed is a mask of acceptable media, so
// TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4 = 5) means either will do. By OLE convention a null ptd
// means no particular device and an lindex of -1 the whole content.
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

// Unlike in FORMATETC, tymed names the one medium in use, and hGlobal is the only storage field,
// so check tymed before touching it. A non-null pUnkForRelease means that object owns the storage,
// and releasing it takes the place of freeing the handle.
struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease;
};

constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

// Effects are bits: a source allowing copy and move passes 1 | 2 = 3.
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064L))
#define DV_E_TYMED (static_cast<HRESULT>(0x80040069L))
#define DATA_S_SAMEFORMATETC (static_cast<HRESULT>(0x00040130L))
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003L))
// These three have the top bit clear, so SUCCEEDED holds for a cancelled drag as well as for a
// drop. Compare with the exact value to tell them apart.
#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100L))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101L))
#define DRAGDROP_S_USEDEFAULTCURSORS (static_cast<HRESULT>(0x00040102L))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100L))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101L))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102L))

struct IAdviseSink;
struct IEnumSTATDATA;

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** copy) = 0;

protected:
    // Protected and not virtual, so nobody can delete through the interface pointer; a holder lets
    // go with Release. The other interfaces here do the same.
    ~IEnumFORMATETC() = default;
};

struct IDataObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    // With release TRUE a successful call passes ownership of the medium to the data object; with
    // FALSE the caller still has to free it.
    virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                              DWORD* connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) = 0;

protected:
    ~IDataObject() = default;
};

struct IDropSource : IUnknown {
    // S_OK keeps the drag going, while DRAGDROP_S_DROP and DRAGDROP_S_CANCEL end it one way or the
    // other.
    virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};

// The data object comes only with DragEnter and Drop, so a target that needs it in DragOver must
// keep what it learned on entry. A visit ends with either DragLeave or Drop, and both must undo
// what DragEnter set up. On input effect holds what the source allows, on output what the target
// chose.
struct IDropTarget : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// The shell's drag-image helper. The stand-in has no shell, so it cannot be created.
struct IDropTargetHelper : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DragEnter(HWND target, IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(POINT* point, DWORD effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;

protected:
    ~IDropTargetHelper() = default;
};

inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumFORMATETC{
    0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDropTargetHelper{
    0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
inline constexpr GUID CLSID_DragDropHelper{
    0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};

HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);
// Runs the drag until the source drops or cancels, pumping the thread's messages meanwhile.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
void ReleaseStgMedium(STGMEDIUM* medium);
// The shell's enumerator over an array of formats (SHELL32 ordinal 74 on Windows).
HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** enumerator);
