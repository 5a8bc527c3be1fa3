#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vistral::ui {

class Window;

// One file type offered by a dialog: its shown name and patterns such as "*.png".
struct FileDialogFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileDialogOptions {
    // Empty keeps the system's title.
    std::string title;
    // Empty keeps the system's choice; a folder that cannot be found is ignored.
    std::filesystem::path initialFolder;
    std::vector<FileDialogFilter> filters;
    // Open dialogs only.
    bool allowMultiple = false;
    // Save dialog only; empty proposes no name.
    std::string defaultFileName;
};

// The system's modal dialogs, owned by `owner` when it is not null. UI thread only. A cancel or any
// failure (a dialog that cannot be created or shown, an item without a file-system path) gives an
// empty result; nothing is thrown or logged.
std::vector<std::filesystem::path> openFolderDialog(Window* owner, const FileDialogOptions& options);
std::vector<std::filesystem::path> openFileDialog(Window* owner, const FileDialogOptions& options);
std::filesystem::path saveFileDialog(Window* owner, const FileDialogOptions& options);

}  // namespace vistral::ui
