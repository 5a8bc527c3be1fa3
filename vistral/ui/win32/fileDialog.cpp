/*
 * Shows the system's open, folder and save dialogs and returns the chosen paths. The two open
 * variants share one routine and differ in their option flags, while saving uses its own dialog
 * class; the common options are applied before either is shown. Each call blocks until the dialog
 * closes, and cancelling or a failure yields an empty result. COM must be initialized on the
 * calling thread, or no dialog can be created.
 */
#include "vistral/ui/fileDialog.hpp"

#include <string>
#include <vector>

#include "vistral/ui/win32/comPtr.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/win32/textConversion.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"
#ifndef _WIN32
#include "winport/detail/byteText.hpp"
#endif

namespace vistral::ui {

namespace {

using win32::ComPtr;

// Without an owner, or with one that is not a native window of this platform, the dialog is shown
// unowned.
HWND ownerHandle(Window* owner) {
    if (owner == nullptr) return nullptr;
    const auto* native = dynamic_cast<const win32::WindowImpl*>(owner->impl());
    return native != nullptr ? native->hwnd() : nullptr;
}

std::wstring wide(const std::string& text) { return win32::toUtf16(text.data(), text.size()); }

std::filesystem::path pathOf(const wchar_t* name) {
#ifndef _WIN32
    // A name here is bytes, and the dialog hands over those that are not UTF-8 as lone
    // surrogates: they become the same bytes again, so such a folder can be chosen.
    return std::filesystem::path(winport::narrowBytes(name));
#else
    // Goes through char8_t because a path built from plain char would be read in the system's
    // narrow code page.
    const std::string utf8 = win32::toUtf8(name);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

// The item's file-system path, or empty when it has none.
std::filesystem::path fileSystemPath(IShellItem* item) {
    // The shell allocates the name and the caller must free it with CoTaskMemFree, so it is turned
    // into a path first.
    LPWSTR name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) return {};
    std::filesystem::path path = name[0] != L'\0' ? pathOf(name) : std::filesystem::path();
    CoTaskMemFree(name);
    return path;
}

// Applies what opening and saving have in common. Empty options are left alone, so the dialog
// keeps its own defaults for them.
void setUp(IFileDialog* dialog, const FileDialogOptions& options) {
    if (!options.title.empty()) dialog->SetTitle(wide(options.title).c_str());
    if (!options.initialFolder.empty()) {
        const std::u8string folder = options.initialFolder.u8string();
        const std::wstring folderText = win32::toUtf16(reinterpret_cast<const char*>(folder.data()), folder.size());
        ComPtr<IShellItem> item;
        // A folder that does not exist or cannot be parsed is passed over, and the dialog starts
        // where it would have without it.
        if (SUCCEEDED(SHCreateItemFromParsingName(folderText.c_str(), nullptr, IID_IShellItem, item.putVoid())))
            dialog->SetFolder(item.get());
    }
    if (!options.filters.empty()) {
        // The texts live until SetFileTypes has copied them.
        std::vector<std::wstring> names;
        std::vector<std::wstring> specs;
        // Reserving is needed for correctness: entries holds pointers into these strings, and a
        // growing vector would move short ones, whose characters lie inside the string object.
        names.reserve(options.filters.size());
        specs.reserve(options.filters.size());
        std::vector<COMDLG_FILTERSPEC> entries;
        for (const FileDialogFilter& filter : options.filters) {
            // The dialog takes a filter's patterns as one text: "*.png" and "*.jpg" become
            // "*.png;*.jpg".
            std::string joined;
            for (const std::string& pattern : filter.patterns) {
                if (!joined.empty()) joined += ';';
                joined += pattern;
            }
            names.push_back(wide(filter.name));
            specs.push_back(wide(joined));
            entries.push_back(COMDLG_FILTERSPEC{names.back().c_str(), specs.back().c_str()});
        }
        dialog->SetFileTypes(static_cast<UINT>(entries.size()), entries.data());
    }
}

std::vector<std::filesystem::path> showOpenDialog(Window* owner, const FileDialogOptions& options,
                                                  FILEOPENDIALOGOPTIONS kind) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog, dialog.putVoid())))
        return {};
    setUp(dialog.get(), options);
    FILEOPENDIALOGOPTIONS flags = 0;
    // Read first and added to, so the flags the dialog sets by default stay on.
    dialog->GetOptions(&flags);
    flags |= kind;
    if (options.allowMultiple) flags |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(flags);
    // Cancelling also comes back as a failure code, so it ends here with an empty list.
    if (FAILED(dialog->Show(ownerHandle(owner)))) return {};

    ComPtr<IShellItemArray> results;
    if (FAILED(dialog->GetResults(results.put()))) return {};
    DWORD count = 0;
    if (FAILED(results->GetCount(&count))) return {};
    std::vector<std::filesystem::path> paths;
    // An item that cannot be fetched or has no file-system path is left out, so the list can be
    // shorter than count.
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (FAILED(results->GetItemAt(i, item.put()))) continue;
        if (auto path = fileSystemPath(item.get()); !path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

// The same open dialog, told to pick folders; allowMultiple applies here too.
std::vector<std::filesystem::path> openFolderDialog(Window* owner, const FileDialogOptions& options) {
    return showOpenDialog(owner, options, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
}

std::vector<std::filesystem::path> openFileDialog(Window* owner, const FileDialogOptions& options) {
    return showOpenDialog(owner, options, FOS_FORCEFILESYSTEM);
}

// Follows the steps of showOpenDialog, but a save dialog has one result, so allowMultiple is not
// looked at.
std::filesystem::path saveFileDialog(Window* owner, const FileDialogOptions& options) {
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_ALL, IID_IFileSaveDialog, dialog.putVoid())))
        return {};
    setUp(dialog.get(), options);
    if (!options.defaultFileName.empty()) dialog->SetFileName(wide(options.defaultFileName).c_str());
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // Restricts the choice to items with a file-system path, which fileSystemPath needs to return
    // anything.
    dialog->SetOptions(flags | FOS_FORCEFILESYSTEM);
    if (FAILED(dialog->Show(ownerHandle(owner)))) return {};
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return {};
    return fileSystemPath(item.get());
}

}  // namespace vistral::ui
