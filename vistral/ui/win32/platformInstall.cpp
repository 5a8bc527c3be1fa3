// Every program that links the platform half starts with it installed: the library asks the
// linker for the symbol below (CMakeLists.txt), which brings this file and its initialiser in,
// while the toolkit's core knows nothing of this library.
#include "vistral/ui/win32/applicationImpl.hpp"

extern "C" const bool vistralWin32PlatformInstalled = [] {
    vistral::ui::Application::Impl::installMaker(
        []() -> std::shared_ptr<vistral::ui::Application::Impl> { return vistral::ui::win32::ApplicationImpl::instance(); });
    return true;
}();
