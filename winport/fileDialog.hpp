#pragma once
// Shell items and the common item dialogs (open, save, pick folder). The dialog is the desktop's
// chooser program run as a child process while the calling thread keeps pumping its messages:
// "zenity", or the program named by the environment variable WINPORT_FILE_CHOOSER (tests put a
// script there). Without a chooser, Show fails as a dialog that cannot be shown.
#include "winport/com.hpp"

using FILEOPENDIALOGOPTIONS = DWORD;

#define FOS_OVERWRITEPROMPT 0x00000002
#define FOS_STRICTFILETYPES 0x00000004
#define FOS_NOCHANGEDIR 0x00000008
#define FOS_PICKFOLDERS 0x00000020
#define FOS_FORCEFILESYSTEM 0x00000040
#define FOS_ALLNONSTORAGEITEMS 0x00000080
#define FOS_NOVALIDATE 0x00000100
#define FOS_ALLOWMULTISELECT 0x00000200
#define FOS_PATHMUSTEXIST 0x00000800
#define FOS_FILEMUSTEXIST 0x00001000
#define FOS_NOREADONLYRETURN 0x00008000

enum SIGDN : int {
    SIGDN_NORMALDISPLAY = 0,
    SIGDN_FILESYSPATH = static_cast<int>(0x80058000),
};

struct COMDLG_FILTERSPEC {
    LPCWSTR pszName;
    LPCWSTR pszSpec;
};

struct IBindCtx;

struct IShellItem : IUnknown {
    // The text is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* name) = 0;
};

struct IShellItemArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemAt(DWORD index, IShellItem** item) = 0;
};

struct IModalWindow : IUnknown {
    // Returns when the dialog closes; a cancel is HRESULT_FROM_WIN32(ERROR_CANCELLED).
    virtual HRESULT STDMETHODCALLTYPE Show(HWND owner) = 0;
};

struct IFileDialog : IModalWindow {
    virtual HRESULT STDMETHODCALLTYPE SetFileTypes(UINT count, const COMDLG_FILTERSPEC* filterSpec) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS options) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* options) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* item) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR title) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) = 0;
};

struct IFileOpenDialog : IFileDialog {
    virtual HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** items) = 0;
};

struct IFileSaveDialog : IFileDialog {};

inline constexpr CLSID CLSID_FileOpenDialog{0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
inline constexpr CLSID CLSID_FileSaveDialog{0xC0B4E2F3, 0xBA21, 0x4773, {0x8D, 0xBA, 0x33, 0x5E, 0xC9, 0x46, 0xEB, 0x8B}};
inline constexpr IID IID_IModalWindow{0xB4DB1657, 0x70D7, 0x485E, {0x8E, 0x3E, 0x6F, 0xCB, 0x5A, 0x5C, 0x18, 0x02}};
inline constexpr IID IID_IFileDialog{0x42F85136, 0xDB7E, 0x439C, {0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8}};
inline constexpr IID IID_IFileOpenDialog{0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
inline constexpr IID IID_IFileSaveDialog{0x84BCCD23, 0x5FDE, 0x4CDB, {0xAE, 0xA4, 0xAF, 0x64, 0xB8, 0x3D, 0x78, 0xAB}};
inline constexpr IID IID_IShellItem{0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
inline constexpr IID IID_IShellItemArray{0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};

// An item for an absolute path of the file system that exists; anything else fails.
HRESULT SHCreateItemFromParsingName(LPCWSTR path, IBindCtx* bindContext, REFIID riid, void** item);
