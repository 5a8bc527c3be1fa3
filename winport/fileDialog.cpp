/*
 * Presents the open and save dialogs as COM objects that collect settings, run an external chooser
 * and turn its output into shell items. The setters only store values; Show builds the command
 * line from them, waits for the chooser and parses its answer into results_. GetResult and
 * GetResults read that list, so they fail until a Show has succeeded. createFileDialog makes the
 * dialogs by class ID, while SHCreateItemFromParsingName makes items for the start folder.
 */
#include "winport/fileDialog.hpp"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "winport/detail/byteText.hpp"
#include "winport/detail/chooser.hpp"
#include "winport/detail/fileDialogClass.hpp"
#include "winport/detail/utf.hpp"
#include "winport/geometry.hpp"

namespace {

using winport::detail::toNarrow;

// A file-system path held as its bytes: a name that is not UTF-8 reaches the caller as the lone
// surrogates that stand for its bytes, and goes back to the very same bytes.
class ShellItem final : public winport::ComObject<IShellItem> {
public:
    explicit ShellItem(std::string path) : path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* name) override {
        if (name == nullptr) return E_POINTER;
        *name = nullptr;
        // Only the file-system path is offered; other display forms are refused, with *name
        // already null.
        if (sigdnName != SIGDN_FILESYSPATH) return E_INVALIDARG;
        const std::wstring wide = winport::widenBytes(path_);
        // The extra unit holds the terminating zero: a path of 10 units takes 11 * sizeof(WCHAR)
        // bytes. The copy below takes the zero from c_str().
        auto* text = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
        if (text == nullptr) return E_OUTOFMEMORY;
        std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        *name = text;
        return S_OK;
    }

private:
    bool answers(REFIID riid) const override { return riid == IID_IShellItem; }

    std::string path_;
};

class ShellItemArray final : public winport::ComObject<IShellItemArray> {
public:
    // Holds its own copy of the paths, so a later Show on the dialog does not change an array
    // already handed out.
    explicit ShellItemArray(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (count == nullptr) return E_POINTER;
        *count = static_cast<DWORD>(paths_.size());
        return S_OK;
    }
    // Each call creates a new item, and the caller owns the reference. Asking twice for the same
    // index gives two distinct objects with equal paths.
    HRESULT STDMETHODCALLTYPE GetItemAt(DWORD index, IShellItem** item) override {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        if (index >= paths_.size()) return E_INVALIDARG;
        *item = new ShellItem(paths_[index]);
        return S_OK;
    }

private:
    bool answers(REFIID riid) const override { return riid == IID_IShellItemArray; }

    std::vector<std::string> paths_;
};

// The chooser's answer as paths: one absolute path a line, its bytes as they are (a file name need
// not be UTF-8). Anything else (a relative line, several lines where one item was asked for) is no
// answer at all, so that a half-read path never reaches the caller.
std::optional<std::vector<std::string>> parseAnswer(const std::string& output, bool multiple) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    // For "/a\n/b\n" the first pass takes "/a" and moves start to 3, the second takes "/b" and
    // moves it to 6, which is the size and ends the loop. A last line without a newline is taken
    // up to the end of the output.
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        // Blank lines are skipped, so empty output yields an empty list and not nullopt; Show
        // reports the first as cancelled and the second as a failure.
        if (line.empty()) continue;
        // This also catches most names with a newline inside: "/a\nb" leaves the line "b", which
        // is not absolute, and the whole answer is dropped.
        if (line.front() != '/') return std::nullopt;
        paths.push_back(std::move(line));
    }
    if (!multiple && paths.size() > 1) return std::nullopt;
    return paths;
}

template <class Interface>
class FileDialog : public winport::ComObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE SetFileTypes(UINT count, const COMDLG_FILTERSPEC* filterSpec) override {
        // Checked before the old filters are cleared, so a refused call leaves them in place.
        if (count > 0 && filterSpec == nullptr) return E_INVALIDARG;
        filters_.clear();
        for (UINT i = 0; i < count; ++i)
            filters_.emplace_back(text(filterSpec[i].pszName), text(filterSpec[i].pszSpec));
        return S_OK;
    }
    // Replaces the whole mask, defaults included. To add one flag, call GetOptions first and pass
    // its value with the flag or-ed in.
    HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS options) override {
        options_ = options;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* options) override {
        if (options == nullptr) return E_POINTER;
        *options = options_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* item) override {
        if (item == nullptr) return E_INVALIDARG;
        LPWSTR name = nullptr;
        // Goes through the interface, so any IShellItem will do, not just the ShellItem above. The
        // returned text is ours to free, hence CoTaskMemFree once it has been copied.
        const HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
        if (FAILED(hr)) return hr;
        // The counterpart of widenBytes in GetDisplayName; the pair keeps a folder name that is
        // not UTF-8 intact.
        folder_ = winport::narrowBytes(name);
        CoTaskMemFree(name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) override {
        fileName_ = text(name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR title) override {
        title_ = text(title);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) override {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        // Empty before the first Show and after one that was cancelled or failed.
        if (results_.empty()) return E_UNEXPECTED;
        *item = new ShellItem(results_.front());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Show(HWND owner) override {
        // Cleared first, so that a cancelled or failed run cannot leave the previous choice for
        // GetResult to return.
        results_.clear();
        // Modal to the owner, as on Windows: it takes no input while the chooser is up.
        const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
        // Disabled only if it was enabled, so an owner that was already disabled stays so
        // afterwards. It is enabled again before the outcome is examined, which covers every
        // return below.
        if (disableOwner) EnableWindow(owner, FALSE);
        const auto run = winport::detail::runChooser(arguments());
        if (disableOwner) EnableWindow(owner, TRUE);
        switch (run.outcome) {
            case winport::detail::ChooserRun::Outcome::NotStarted: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            case winport::detail::ChooserRun::Outcome::Failed: return E_FAIL;
            case winport::detail::ChooserRun::Outcome::Cancelled: return HRESULT_FROM_WIN32(ERROR_CANCELLED);
            case winport::detail::ChooserRun::Outcome::Answered: break;
        }
        // Several paths are accepted only from an open dialog with the multi-select flag, matching
        // when arguments() passes --multiple.
        auto paths = parseAnswer(run.output, (options_ & FOS_ALLOWMULTISELECT) != 0 && !save_);
        if (!paths) return E_FAIL;
        if (paths->empty()) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
        results_ = std::move(*paths);
        return S_OK;
    }

protected:
    FileDialog(bool save, IID own)
        : save_(save),
          own_(own),
          options_(save ? FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR
                        : FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR) {}

    // The base interfaces are listed because a caller may ask for the dialog by IID_IFileDialog or
    // IID_IModalWindow as well as by its own IID.
    bool answers(REFIID riid) const override {
        return riid == own_ || riid == IID_IFileDialog || riid == IID_IModalWindow;
    }

    // Protected rather than private because FileOpenDialog::GetResults reads it.
    std::vector<std::string> results_;

private:
    // Null counts as empty, so passing null to SetTitle or SetFileName removes the earlier value.
    static std::string text(LPCWSTR wide) { return wide != nullptr ? toNarrow(wide) : std::string(); }

    // The chooser's command line in zenity's terms; every value travels inside its own argument.
    std::vector<std::string> arguments() const {
        std::vector<std::string> args{"--file-selection"};
        if (save_) {
            args.emplace_back("--save");
            if (options_ & FOS_OVERWRITEPROMPT) args.emplace_back("--confirm-overwrite");
        } else {
            if (options_ & FOS_PICKFOLDERS) args.emplace_back("--directory");
            if (options_ & FOS_ALLOWMULTISELECT) {
                args.emplace_back("--multiple");
                // One path a line is what parseAnswer expects; zenity would otherwise join the
                // paths with '|'. Change both together.
                args.emplace_back("--separator=\n");
            }
        }
        if (!title_.empty()) args.push_back("--title=" + title_);
        // A trailing slash opens the folder itself; a name after it is proposed for saving.
        std::string start = folder_.empty() ? std::string() : folder_ + (folder_.back() == '/' ? "" : "/");
        // With folder "/home/me" and name "a.txt", saving starts at "/home/me/a.txt" and opening
        // at "/home/me/". Without a folder, only the name is passed.
        if (save_) start += fileName_;
        if (!start.empty()) args.push_back("--filename=" + start);
        for (const auto& [name, spec] : filters_) {
            // zenity separates patterns with spaces: a filter "Images" with "*.png;*.jpg" becomes
            // "--file-filter=Images | *.png *.jpg".
            std::string patterns = spec;
            for (char& c : patterns)
                if (c == ';') c = ' ';
            args.push_back("--file-filter=" + name + " | " + patterns);
        }
        return args;
    }

    bool save_;
    IID own_;
    FILEOPENDIALOGOPTIONS options_;
    std::string title_;
    std::string folder_;
    std::string fileName_;
    std::vector<std::pair<std::string, std::string>> filters_;
};

class FileOpenDialog final : public FileDialog<IFileOpenDialog> {
public:
    FileOpenDialog() : FileDialog(false, IID_IFileOpenDialog) {}

    HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** items) override {
        if (items == nullptr) return E_POINTER;
        *items = nullptr;
        if (results_.empty()) return E_UNEXPECTED;
        *items = new ShellItemArray(results_);
        return S_OK;
    }
};

class FileSaveDialog final : public FileDialog<IFileSaveDialog> {
public:
    FileSaveDialog() : FileDialog(true, IID_IFileSaveDialog) {}
};

}  // namespace

namespace winport::detail {

HRESULT createFileDialog(REFCLSID rclsid, REFIID riid, void** object) {
    IUnknown* dialog = nullptr;
    if (rclsid == CLSID_FileOpenDialog)
        dialog = new FileOpenDialog;
    else if (rclsid == CLSID_FileSaveDialog)
        dialog = new FileSaveDialog;
    else
        return REGDB_E_CLASSNOTREG;
    // The new object starts with one reference. QueryInterface adds the caller's on success and
    // Release drops ours; if the interface is refused, that Release destroys the dialog.
    const HRESULT hr = dialog->QueryInterface(riid, object);
    dialog->Release();
    return hr;
}

}  // namespace winport::detail

HRESULT SHCreateItemFromParsingName(LPCWSTR path, IBindCtx*, REFIID riid, void** item) {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    if (path == nullptr) return E_INVALIDARG;
    const std::string narrow = toNarrow(path);
    std::error_code ec;
    if (narrow.empty() || narrow.front() != '/') return E_INVALIDARG;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::exists(narrow, ec)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    auto* shellItem = new ShellItem(narrow);
    const HRESULT hr = shellItem->QueryInterface(riid, item);
    shellItem->Release();
    return hr;
}
