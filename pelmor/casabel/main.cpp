// The process entry of the program: a Windows GUI program's wWinMain, and the main it calls.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "casabel/crash/crashReporter.hpp"
#include "casabel/crash/crashReporting.hpp"
#include "pelmor/casabel/mainWindow/app.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "trellin/app/allocatorArenas.hpp"
#include "trellin/app/applicationPaths.hpp"
#include "vistral/ui/win32/applicationImpl.hpp"
#include "vistral/ui/win32/textConversion.hpp"
#include "winport/windows.hpp"

#ifdef _WIN32
#define PELMOR_MAIN main
#else
// Here the C runtime enters through main, which does the Windows entry's work: the program's
// own main goes by this name.
#define PELMOR_MAIN pelmorMain
#endif

int PELMOR_MAIN(int argc, char** argv);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // Before any thread starts: the previews' and the run's many threads share a few arenas.
    trellin::boundAllocatorArenas();
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
        freopen_s(&stream, "CONIN$", "r", stdin);
        std::ios_base::sync_with_stdio(true);
    }

    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return 1;

    // Reserved up front: the pointers handed to main point into these strings.
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    std::vector<char*> pointers;
    pointers.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        texts.push_back(vistral::ui::win32::toUtf8(wide[i]));
        pointers.push_back(texts.back().data());
    }
    pointers.push_back(nullptr);
    LocalFree(wide);

    // The platform object is made on this thread, which thereby becomes the UI thread. Without
    // it no window can open: say why, as for any other failed start.
    try {
        vistral::ui::win32::ApplicationImpl::instance();
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }

    return PELMOR_MAIN(count, pointers.data());
}

int PELMOR_MAIN(int argc, char** argv) {
    try {
        pelmor::image::registerBuiltinActions();
        const trellin::ApplicationPaths paths = trellin::applicationPaths();
        const std::filesystem::path applicationFolder = paths.userDataPath / "pelmor";
        const std::filesystem::path crashFolder = applicationFolder / "crashes";
        auto reporter = casabel::crash::startCrashReporting("pelmor", paths, crashFolder, applicationFolder);
        auto app = std::make_unique<pelmor::casabel::App>(argc, argv, reporter.get());
        const auto result = app->run();
        if (result) {
            app.reset();
            reporter.reset();
            return *result;
        }
        std::cerr << "Error: " << result.error().message() << "\n";
        app.reset();
        reporter.reset();
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}

#ifndef _WIN32
// Here the command line is joined from the argument vector, and a program path that it cannot
// carry would come back split into other words: the start says so instead.
int main(int, char** argv) {
    // Before any thread: the locale and environment the input method needs.
    winport::prepareInputMethod();
    if (!winport::processCommandLine()) {
        std::cerr << "Error: a command line cannot carry the double quote in the program's path: " << argv[0]
                  << "\n";
        return 1;
    }
    return wWinMain(nullptr, nullptr, GetCommandLineW(), SW_SHOWDEFAULT);
}
#endif
