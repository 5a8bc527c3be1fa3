/*
 * Runs OLE-style drag and drop on top of SDL along two paths that meet at the targets registered
 * per window. A drag started here loops over the thread's messages, asks the source after each
 * pointer or key message whether to go on, and turns pointer moves into enter, over, leave and
 * drop calls. A drop from another program arrives as SDL events, is collected per SDL window,
 * queued under an id and posted as a message. When that message is dispatched, the collected files
 * and text are wrapped in a data object and handed to the target as one enter followed by a drop
 * or a leave. The registry and the collected drops are process-wide and take no lock, so these
 * calls belong on one thread.
 */
#include "winport/dragDrop.hpp"

#include <SDL.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winport/detail/externalDrop.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Events.hpp"
#include "winport/input.hpp"
#include "winport/messages.hpp"
#include "winport/text.hpp"

namespace {

// Registered targets by window. Only the UI thread registers and drags, as OLE requires.
std::map<HWND, IDropTarget*>& targets() {
    // Allocated once and not deleted, so the map can still be used while other static objects are
    // being destroyed.
    static auto* instance = new std::map<HWND, IDropTarget*>;
    return *instance;
}

// Returns a borrowed pointer. A caller that runs target code must take its own reference first,
// since that code may revoke the registration.
IDropTarget* targetOf(HWND window) {
    auto it = targets().find(window);
    return it == targets().end() ? nullptr : it->second;
}

// Walks its own copy of a format list, so it stays valid after the data object that supplied the
// formats is gone. next_ stays between 0 and the list's size.
class StdEnumFormatEtc final : public winport::ComObject<IEnumFORMATETC> {
public:
    StdEnumFormatEtc(std::vector<FORMATETC> formats, std::size_t next) : formats_(std::move(formats)), next_(next) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        // The fetched count may be left out only when at most one format is asked for, because a
        // caller could not otherwise tell how many entries were filled.
        if (out == nullptr || (count > 1 && fetched == nullptr)) return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && next_ < formats_.size()) out[n++] = formats_[next_++];
        if (fetched) *fetched = n;
        // With two formats left and a count of 3, two are copied, fetched becomes 2 and the result
        // is S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        next_ += count;
        if (next_ <= formats_.size()) return S_OK;
        // Clamps to the end: with 2 formats and next_ at 1, Skip(5) reaches 6, is set back to 2
        // and returns S_FALSE. Landing exactly on the end still counts as success.
        next_ = formats_.size();
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** copy) override {
        if (copy == nullptr) return E_POINTER;
        *copy = new StdEnumFormatEtc(formats_, next_);
        return S_OK;
    }

private:
    bool answers(REFIID riid) const override { return riid == IID_IEnumFORMATETC; }

    std::vector<FORMATETC> formats_;
    std::size_t next_;
};

// What the desktop dropped: HGLOBAL entries by format, in the order offered.
class DroppedData final : public winport::ComObject<IDataObject> {
public:
    // Order matters: formats are enumerated in the order added, and the first entry wins if a
    // format is added twice.
    void add(CLIPFORMAT format, std::vector<std::uint8_t> bytes) { entries_.push_back({format, std::move(bytes)}); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format == nullptr || medium == nullptr) return E_INVALIDARG;
        const Entry* entry = find(*format);
        if (!entry) return DV_E_FORMATETC;
        // Each call hands out a fresh copy that the caller frees through ReleaseStgMedium. Empty
        // data still gets one byte, because a moveable block of size zero has no memory to lock.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, entry->bytes.empty() ? 1 : entry->bytes.size());
        if (!block) return E_OUTOFMEMORY;
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        std::copy(entry->bytes.begin(), entry->bytes.end(), bytes);
        GlobalUnlock(block);
        *medium = STGMEDIUM{TYMED_HGLOBAL, block, nullptr};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (format == nullptr) return E_INVALIDARG;
        return find(*format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (const Entry& e : entries_) formats.push_back({e.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        // The enumerator copies the list, so the local vector may go when this returns.
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override {
        if (out) *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    struct Entry {
        CLIPFORMAT format;
        std::vector<std::uint8_t> bytes;
    };
    bool answers(REFIID riid) const override { return riid == IID_IDataObject; }
    const Entry* find(const FORMATETC& f) const {
        // tymed is a set of bits, so a request that accepts several media matches as long as a
        // global memory block is among them. Aspect and index are not compared.
        if (!(f.tymed & TYMED_HGLOBAL)) return nullptr;
        for (const Entry& e : entries_)
            if (e.format == f.cfFormat) return &e;
        return nullptr;
    }

    std::vector<Entry> entries_;
};

// A drop from the desktop being collected between SDL's begin and complete events.
struct PendingDrop {
    std::vector<std::string> files;
    std::string text;
    std::optional<POINT> at;  // where the other program last said it hovered, screen coordinates
};

constexpr UINT kExternalDropMessage = 0x0233;  // WM_DROPFILES, which the program never handles itself

struct ExternalDrops {
    std::map<std::uint32_t, PendingDrop> collecting;  // by SDL window id
    // The pointer's position in the newest hover message of a drag from another program; SDL's
    // drop events carry none.
    std::optional<POINT> hover;
    // Finished drops waiting for their posted message, by the id it carries in lParam, each with
    // the window it was meant for.
    std::map<LPARAM, std::pair<HWND, PendingDrop>> queued;
    LPARAM nextId = 1;
};

ExternalDrops& externalDrops() {
    static auto* instance = new ExternalDrops;
    return *instance;
}

// RFC 3986 percent-encoding of a path for a file URI.
std::string fileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        // The cast to unsigned keeps bytes above 127 from becoming negative indexes into the hex
        // table below.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // High half first, then low: a space (0x20) becomes %20, and an é in UTF-8 (C3 A9)
            // becomes %C3%A9.
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Moves a window's collected drop to the queue and posts its id, so the target is called from
// message dispatch and not from within SDL's event translation. Does nothing when no drop is being
// collected for the window.
void queueDrop(std::uint32_t sdlWindow) {
    auto& drops = externalDrops();
    auto it = drops.collecting.find(sdlWindow);
    if (it == drops.collecting.end()) return;
    PendingDrop drop = std::move(it->second);
    drops.collecting.erase(it);
    // Taking the position also clears it, so a later drop that brings no hover message falls back
    // to the cursor position instead of reusing this one.
    drop.at = std::exchange(drops.hover, std::nullopt);
    HWND window = winport::detail::windowForSdlId(sdlWindow);
    // A drop whose window has gone, or that brought neither files nor text, ends here.
    if (!window || (drop.files.empty() && drop.text.empty())) return;
    const LPARAM id = drops.nextId++;
    drops.queued.emplace(id, std::make_pair(window, std::move(drop)));
    PostMessageW(window, kExternalDropMessage, 0, id);
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
    if (target == nullptr) return E_INVALIDARG;
    if (!winport::detail::findWindow(window)) return DRAGDROP_E_INVALIDHWND;
    auto [it, inserted] = targets().emplace(window, target);
    // emplace leaves the existing entry alone, so the first target stays registered and the
    // refused one gains no reference.
    if (!inserted) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
    auto it = targets().find(window);
    if (it == targets().end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = it->second;
    // Erased before the release, since releasing may run the target's destructor, which must not
    // find itself still registered.
    targets().erase(it);
    target->Release();
    return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (medium == nullptr) return;
    // When the medium names an object to release, that object is responsible for the storage, so
    // the block must not be freed here as well.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
        GlobalFree(medium->hGlobal);
    }
    *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
}

HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** enumerator) {
    if (enumerator == nullptr) return E_INVALIDARG;
    *enumerator = nullptr;
    if (count > 0 && formats == nullptr) return E_INVALIDARG;
    *enumerator = new StdEnumFormatEtc(std::vector<FORMATETC>(formats, formats + count), 0);
    return S_OK;
}

namespace {

// The drag's own capture, as OLE's hidden window: every pointer message comes to it, in screen
// coordinates (a message-only window's client area starts at the screen's origin), wherever the
// pointer is and whichever window SDL reports it against.
LRESULT CALLBACK dragCaptureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createDragCapture() {
    // Registered on the first drag only. A failure is remembered too, and each later drag then
    // runs without a capture window.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = dragCaptureProc;
        wc.lpszClassName = L"WinportDragCapture";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, L"WinportDragCapture", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

}  // namespace

// The pointer's messages go to the drag instead of the windows; every other message is
// dispatched, so timers and painting go on. The target is the registered window under the
// pointer's screen position.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
    if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
    // over and target are set together on entering a window, and target holds a reference for as
    // long as the pointer stays there.
    HWND over = nullptr;
    IDropTarget* target = nullptr;
    // Stands until the first pointer message reports the real state, so a key pressed before then
    // does not look like a released button.
    DWORD keys = MK_LBUTTON;
    bool escape = false;
    *effect = DROPEFFECT_NONE;
    HWND capture = createDragCapture();
    if (capture) SetCapture(capture);
    // Ends the visit to the current target and gives back its reference; harmless when there is
    // none.
    auto leave = [&] {
        if (target) {
            target->DragLeave();
            target->Release();
        }
        target = nullptr;
        over = nullptr;
    };
    auto finish = [&](HRESULT result) {
        if (capture) {
            // Another window may have taken the capture during the drag, and that one must keep
            // it.
            if (GetCapture() == capture) ReleaseCapture();
            DestroyWindow(capture);
        }
        return result;
    };
    for (;;) {
        MSG msg{};
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // Zero is WM_QUIT and a negative value is an error; both cancel the drag.
        if (got <= 0) {
            // Leave the quit for the loop outside the drag.
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            leave();
            return finish(DRAGDROP_S_CANCEL);
        }
        const bool pointer = msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEHWHEEL;
        const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP;
        if (!pointer && !key) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        // Swallowed, but the keyboard state moves on as if it had been dispatched.
        winport::detail::noteDispatch(msg);
        if (key && msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE)) escape = true;
        if (pointer) {
            // The mask drops the other bits of wParam, such as the wheel distance in its high
            // word. The button messages then correct the set themselves: a WM_LBUTTONUP still
            // carrying MK_LBUTTON and MK_CONTROL (9) leaves MK_CONTROL (8).
            keys = static_cast<DWORD>(msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL));
            if (msg.message == WM_LBUTTONUP) keys &= ~static_cast<DWORD>(MK_LBUTTON);
            if (msg.message == WM_LBUTTONDOWN) keys |= MK_LBUTTON;
            if (msg.message == WM_RBUTTONDOWN) keys |= MK_RBUTTON;
            if (msg.message == WM_RBUTTONUP) keys &= ~static_cast<DWORD>(MK_RBUTTON);
        }
        // The source decides whether the drag goes on, drops or is cancelled, so it must see the
        // keys as updated by this message.
        const HRESULT next = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
        if (next == DRAGDROP_S_CANCEL) {
            leave();
            return finish(DRAGDROP_S_CANCEL);
        }
        POINT screen{};
        GetCursorPos(&screen);
        // Pointer messages carry the position at the time they were made, relative to their
        // window's client area, so they are converted to the screen. Key and wheel messages use
        // the current cursor position instead.
        if (pointer && msg.message != WM_MOUSEWHEEL && msg.message != WM_MOUSEHWHEEL) {
            screen = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &screen);
        }
        const POINTL at{screen.x, screen.y};
        // A window that has gone, or revoked its target, is left at once.
        if (over && !targetOf(over)) leave();
        // A key message does not move the pointer, so it stays with the current window and only
        // repeats DragOver with the new state.
        const HWND under = pointer ? WindowFromPoint(screen) : over;
        if (pointer && under != over) {
            leave();
            if (IDropTarget* found = targetOf(under)) {
                over = under;
                target = found;
                target->AddRef();
                *effect = okEffects;
                // The effect goes in as what the source allows and comes back as what the target
                // chose. A target that fails counts as refusing.
                if (FAILED(target->DragEnter(data, keys, at, effect))) *effect = DROPEFFECT_NONE;
            } else {
                *effect = DROPEFFECT_NONE;
            }
        } else if (target && next != DRAGDROP_S_DROP) {
            *effect = okEffects;
            if (FAILED(target->DragOver(keys, at, effect))) *effect = DROPEFFECT_NONE;
        }
        // If this same message moved the pointer onto a new window, DragEnter has already run
        // above, so the target sees an enter before its drop. No DragLeave follows a Drop.
        if (next == DRAGDROP_S_DROP) {
            if (!target) return finish(DRAGDROP_S_CANCEL);
            *effect = okEffects;
            IDropTarget* into = target;
            target = nullptr;
            if (FAILED(into->Drop(data, keys, at, effect))) *effect = DROPEFFECT_NONE;
            into->Release();
            return finish(DRAGDROP_S_DROP);
        }
        source->GiveFeedback(*effect);
    }
}

namespace winport::detail {

// Returns true for events it has used up. Files and text between begin and complete gather in one
// entry per SDL window, and the complete event queues them.
bool translateDropEvent(const SDL_Event& event) {
    auto& drops = externalDrops();
    switch (event.type) {
    case SDL_SYSWMEVENT: {
        unsigned long xWindow = 0;
        POINT screen{};
        if (!winport::detail::foreignDragPosition(event, &xWindow, &screen)) return false;
        drops.hover = screen;
        return true;
    }
    case SDL_DROPBEGIN:
        // Starts from an empty entry, discarding anything left from an unfinished drop on the same
        // window.
        drops.collecting[event.drop.windowID] = {};
        return true;
    case SDL_DROPFILE:
    case SDL_DROPTEXT: {
        // Must be asked before the lookup below, which creates the entry and would make every drop
        // seem to have had a begin event.
        const bool alone = !drops.collecting.contains(event.drop.windowID);
        PendingDrop& drop = drops.collecting[event.drop.windowID];
        if (event.drop.file) {
            if (event.type == SDL_DROPFILE) drop.files.emplace_back(event.drop.file);
            else drop.text += event.drop.file;
        }
        // The receiver of SDL's drop event owns its string.
        SDL_free(event.drop.file);
        // A drop without a begin event is complete in itself.
        if (alone) queueDrop(event.drop.windowID);
        return true;
    }
    case SDL_DROPCOMPLETE:
        queueDrop(event.drop.windowID);
        return true;
    default:
        return false;
    }
}

bool dispatchExternalDrop(const MSG& msg) {
    if (msg.message != kExternalDropMessage) return false;
    auto& drops = externalDrops();
    auto it = drops.queued.find(msg.lParam);
    // A message with this number but an unknown id, or one sent to another window, is not ours and
    // is left to normal dispatch.
    if (it == drops.queued.end() || it->second.first != msg.hwnd) return false;
    PendingDrop drop = std::move(it->second.second);
    // Removed before the target is called, so a message loop run inside its Drop cannot deliver
    // the same drop twice.
    drops.queued.erase(it);
    IDropTarget* target = targetOf(msg.hwnd);
    if (!target) return true;

    auto* data = new DroppedData;
    if (!drop.files.empty()) {
        std::string list;
        for (const std::string& file : drop.files) list += fileUri(file) + "\r\n";
        data->add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"text/uri-list")),
                  std::vector<std::uint8_t>(list.begin(), list.end()));
    }
    if (!drop.text.empty()) {
        // The first call only measures, the second converts into a buffer of that size.
        const int n = MultiByteToWideChar(CP_UTF8, 0, drop.text.data(), static_cast<int>(drop.text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, drop.text.data(), static_cast<int>(drop.text.size()), wide.data(), n);
        // UTF-16 little-endian with one terminating NUL, as CF_UNICODETEXT is.
        std::vector<std::uint8_t> units;
        for (wchar_t c : wide) {
            // Low byte first: the euro sign U+20AC is stored as AC 20.
            units.push_back(static_cast<std::uint8_t>(c & 0xFF));
            units.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        }
        units.push_back(0);
        units.push_back(0);
        data->add(static_cast<CLIPFORMAT>(CF_UNICODETEXT), std::move(units));
    }
    POINT screen{};
    if (drop.at)
        screen = *drop.at;
    else
        GetCursorPos(&screen);
    const POINTL at{screen.x, screen.y};
    // Keeps the target alive through the calls below even if it revokes its own registration in
    // one of them.
    target->AddRef();
    DWORD effect = DROPEFFECT_COPY;
    // The key state is 0 because the drop has already happened, and copy is the only effect
    // offered. A target that fails or answers with no effect gets DragLeave in place of Drop.
    if (SUCCEEDED(target->DragEnter(data, 0, at, &effect)) && effect != DROPEFFECT_NONE) {
        effect = DROPEFFECT_COPY;
        target->Drop(data, 0, at, &effect);
    } else {
        target->DragLeave();
    }
    target->Release();
    data->Release();
    return true;
}

}  // namespace winport::detail
