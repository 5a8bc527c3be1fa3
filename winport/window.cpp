/*
 * Keeps the window classes and windows of the Win32 layer in one process-wide registry and backs
 * each ordinary window with an SDL window. CreateWindowExW copies what it needs from the class,
 * builds the SDL window, registers the handle and then sends WM_CREATE; DestroyWindow takes the
 * same things down. The other functions turn a handle into its WindowData through findWindow and
 * work on that. The registry lock is held only for lookups and changes, never while a window
 * procedure runs, since the procedure may call back into these functions.
 */
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "winport/icon.hpp"
#include "winport/text.hpp"

#include "winport/detail/inputMethod.hpp"
#include "winport/detail/messageQueue.hpp"
#include "winport/detail/pixelMemory.hpp"
#include "winport/detail/sdlVideo.hpp"
#include "winport/detail/windowName.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Events.hpp"

namespace winport::detail {
namespace {

// CreateWindowExW copies these values into the new window, so replacing a window's procedure later
// leaves its class as it was.
struct ClassData {
    WNDPROC proc;
    HINSTANCE instance;
    HCURSOR cursor;
    HICON icon;
    HICON smallIcon;
};

struct Registry {
    // Guards the two maps and the two counters, not the fields inside a WindowData. It is not
    // recursive: calling findWindow while holding it would deadlock.
    std::mutex mutex;
    std::map<std::wstring, ClassData> classes;
    // Shared ownership lets a function that has looked a window up go on using its data after a
    // nested DestroyWindow has erased the entry.
    std::unordered_map<HWND, std::shared_ptr<WindowData>> windows;
    // Raised before use, so the first handle is 0x101 and null is never a key.
    UINT_PTR lastHandle = 0x100;
    ATOM lastAtom = 0xC000;
};

Registry& registry() {
    static Registry* instance = new Registry;  // outlives every static destructor that may touch it
    return *instance;
}

}  // namespace

// Gives null for null, unknown and destroyed handles alike, so callers need no null check of their
// own before asking.
std::shared_ptr<WindowData> findWindow(HWND window) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(window);
    return it == reg.windows.end() ? nullptr : it->second;
}

// Walks all windows, as the map is keyed by handle. Message-only windows have no SDL window and
// are passed over.
HWND windowForSdlId(std::uint32_t sdlWindowId) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (auto& [handle, data] : reg.windows)
        if (data->sdlWindow != nullptr && SDL_GetWindowID(data->sdlWindow) == sdlWindowId) return handle;
    return nullptr;
}

}  // namespace winport::detail

using winport::detail::findWindow;
using winport::detail::registry;
using winport::detail::WindowData;

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // try_emplace leaves an existing class unchanged when the name is taken. The name is copied
    // into the key, so the caller's string need not outlive the call.
    auto [it, inserted] = reg.classes.try_emplace(windowClass->lpszClassName,
                                                  winport::detail::ClassData{windowClass->lpfnWndProc,
                                                                             windowClass->hInstance,
                                                                             windowClass->hCursor,
                                                                             windowClass->hIcon,
                                                                             windowClass->hIconSm});
    if (!inserted) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The atom is not stored with the class; lookups here go by name.
    return ++reg.lastAtom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (className == nullptr) return FALSE;
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.classes.find(className);
    if (it == reg.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class in use stays registered. Its windows carry their own copy of the name, which is what
    // gets compared.
    for (auto& [handle, data] : reg.windows)
        if (data->className == className) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    reg.classes.erase(it);
    return TRUE;
}

// Failures before the window is registered just return null, as no one else knows the handle yet.
// Once it is registered, a refusal has to go through DestroyWindow.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto data = std::make_shared<WindowData>();
    HICON icon = nullptr;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        auto cls = className ? reg.classes.find(className) : reg.classes.end();
        if (cls == reg.classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        data->handle = reinterpret_cast<HWND>(++reg.lastHandle);
        data->className = className;
        data->proc = cls->second.proc;
        data->classCursor = cls->second.cursor;
        // The small icon stands in only when the class has no large one.
        icon = cls->second.icon ? cls->second.icon : cls->second.smallIcon;
        data->instance = instance;
    }
    data->title = windowName ? windowName : L"";
    data->style = style;
    data->exStyle = exStyle;
    // HWND_MESSAGE is a marker and not a real window, so it must not be stored as the owner.
    data->messageOnly = parent == HWND_MESSAGE;
    data->owner = data->messageOnly ? nullptr : parent;
    data->x = x == CW_USEDEFAULT ? 0 : x;
    data->y = y == CW_USEDEFAULT ? 0 : y;
    data->width = width == CW_USEDEFAULT ? 640 : width;
    data->height = height == CW_USEDEFAULT ? 480 : height;
    // Ties the window to the creating thread: SendMessageW and SetTimer compare this queue with
    // the caller's.
    data->queue = winport::detail::MessageQueue::current();

    if (!data->messageOnly) {
        if (!winport::detail::ensureVideo()) {
            SetLastError(ERROR_ACCESS_DENIED);  // no display to put windows on
            return nullptr;
        }
        // Pointer input as Windows gives it: X's own events say where the pointer is, and a click
        // into a window that does not have the keyboard is a click, not only a change of focus.
        winport::detail::receiveWindowSystemEvents();
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The first conversion asks for the size, the second fills the string. An empty title has
        // length 0, which WideCharToMultiByte refuses with 0, so the result stays empty and the
        // second call is skipped.
        const std::string title = [&] {
            std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, data->title.c_str(),
                                                                          static_cast<int>(data->title.size()),
                                                                          nullptr, 0, nullptr, nullptr)),
                             '\0');
            if (!utf8.empty())
                WideCharToMultiByte(CP_UTF8, 0, data->title.c_str(), static_cast<int>(data->title.size()),
                                    utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
            return utf8;
        }();
        // The window is created hidden whatever its style says.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
        if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
        // SDL gets a size of at least 1 by 1, while the WindowData keeps the size that was asked
        // for, such as 0 by 0.
        data->sdlWindow = SDL_CreateWindow(title.c_str(), data->x, data->y, std::max(1, data->width),
                                           std::max(1, data->height), flags);
        if (data->sdlWindow == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        winport::detail::keepSdlLookupsLatin1(data->sdlWindow);
        winport::detail::nameWindow(data->sdlWindow, title);
        if (auto owner = findWindow(data->owner))
            winport::detail::keepAboveOwner(data->sdlWindow, owner->sdlWindow);
        // The class icon marks the window in the task bar and the window list.
        if (const auto pixels = winport::detail::iconPixels(icon); pixels.argb != nullptr) {
            // The surface only borrows the icon's pixels, at four bytes each, and the const_cast
            // is there because SDL takes a plain pointer. SDL_SetWindowIcon makes its own copy, so
            // the surface can be freed right after.
            if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                    const_cast<std::uint32_t*>(pixels.argb), pixels.width, pixels.height, 32, pixels.width * 4,
                    SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(data->sdlWindow, surface);
                SDL_FreeSurface(surface);
            }
        }
    }

    HWND handle = data->handle;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        // Must come before WM_CREATE, whose handler may already pass the handle to functions that
        // look it up.
        reg.windows.emplace(handle, data);
    }
    // A window this large is made to be shown: its screen pixels are made now, and their pages
    // taken on both sides while the window is built and drawn.
    if (data->sdlWindow != nullptr &&
        static_cast<std::size_t>(data->width) * static_cast<std::size_t>(data->height) * 4 >=
            winport::detail::kLargePixelBuffer)
        winport::detail::prepareScreenSurface(handle);

    // Height comes before width and y before x in this structure. Position and size are the
    // resolved ones, so a CW_USEDEFAULT width arrives as 640.
    CREATESTRUCTW create{param,        instance,    menu,       parent,      data->height,
                         data->width,  data->y,     data->x,    static_cast<LONG>(style),
                         windowName,   className,   exStyle};
    // A procedure that answers -1 refuses the window. DestroyWindow then undoes everything, so the
    // procedure still gets WM_DESTROY.
    if (data->proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL DestroyWindow(HWND window) {
    auto data = findWindow(window);
    // The flag stops re-entry: a WM_DESTROY handler that destroys its own window again gets an
    // error instead of an endless recursion.
    if (!data || data->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    data->destroying = true;
    // Owned windows go first, as on Win32.
    std::vector<HWND> owned;
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        // Handles are collected first and destroyed after the lock is gone, because each nested
        // call takes the lock itself and erases from this map. One that has vanished in the
        // meantime merely fails its lookup.
        for (auto& [handle, other] : reg.windows)
            if (other->owner == window) owned.push_back(handle);
    }
    for (HWND child : owned) DestroyWindow(child);

    // Sent while the window is still registered, so the handler can use the handle. Timers are
    // removed afterwards, which also catches those the handler sets.
    data->proc(window, WM_DESTROY, 0, 0);
    data->queue->removeWindowTimers(window);
    if (auto state = winport::detail::windowState(window)) winport::detail::releaseScreenSurface(*state);
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        // Erased before the SDL window is destroyed, so that windowForSdlId cannot come upon a
        // dead SDL pointer.
        reg.windows.erase(window);
    }
    if (data->sdlWindow != nullptr) {
        // Focus has to be checked while the SDL window still exists to be compared.
        if (SDL_GetKeyboardFocus() == data->sdlWindow) winport::detail::passFocusToOwner(*data);
        SDL_DestroyWindow(data->sdlWindow);
        data->sdlWindow = nullptr;
    }
    return TRUE;
}

BOOL IsWindow(HWND window) { return findWindow(window) ? TRUE : FALSE; }

// GW_OWNER is the one supported command; others give null without setting an error, as does a
// window without an owner in the first case.
HWND GetWindow(HWND window, UINT command) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return command == GW_OWNER ? data->owner : nullptr;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // A procedure that wants to keep its window open must handle WM_CLOSE itself and not pass
        // it on to here.
        DestroyWindow(window);
        return 0;
    default:
        return winport::detail::defaultWindowMessage(window, message, wParam, lParam);
    }
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Only sends on the window's own thread are delivered; the backend never sends across threads.
    if (data->queue != winport::detail::MessageQueue::current()) return 0;
    // Calls the procedure directly, without queueing, and hands back its answer.
    return data->proc(window, message, wParam, lParam);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_USERDATA:
        previous = data->userData;
        data->userData = value;
        break;
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(data->proc);
        // Takes effect with the next message, since the procedure is read from the data at each
        // call.
        data->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HWNDPARENT: {
        previous = reinterpret_cast<LONG_PTR>(data->owner);
        // A null value detaches the window: the lookup then finds no owner, and keepAboveOwner is
        // given null.
        data->owner = reinterpret_cast<HWND>(value);
        auto owner = findWindow(data->owner);
        if (data->sdlWindow != nullptr)
            winport::detail::keepAboveOwner(data->sdlWindow, owner ? owner->sdlWindow : nullptr);
        break;
    }
    case GWL_STYLE:
        previous = data->style;
        // Only the stored value changes here; the SDL flags were chosen from the style at
        // creation.
        data->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        previous = data->exStyle;
        data->exStyle = static_cast<DWORD>(value);
        break;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A previous value of 0 is legitimate, so the cleared error code is how a caller tells it from
    // a failure.
    SetLastError(0);
    return previous;
}

// Reads the slots SetWindowLongPtrW can write, plus the instance, which stays as given at
// creation. Success leaves the last error untouched.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    auto data = findWindow(window);
    if (!data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA: return data->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(data->proc);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(data->owner);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(data->instance);
    case GWL_STYLE: return data->style;
    case GWL_EXSTYLE: return data->exStyle;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}
