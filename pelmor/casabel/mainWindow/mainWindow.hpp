#pragma once

#include <filesystem>

namespace pelmor::casabel {

// The program's main window. For now only its static lookup of the assets folder, which the
// editor's widgets share with it.
class MainWindow {
public:
    // The folder "assets" beside the running executable, found once per process; empty when the
    // executable's own path cannot be found.
    static std::filesystem::path assetsDir();
};

}  // namespace pelmor::casabel
