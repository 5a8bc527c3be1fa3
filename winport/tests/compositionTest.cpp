#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/childProcess.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Framebuffer.hpp"
#include "winport/windows.hpp"

namespace {

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Com {
    template <class T>
    static void release(T*& p) {
        if (p) p->Release();
        p = nullptr;
    }
};

class Composition : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &plainProc;
            wc.lpszClassName = L"CompositionTestWindow";
            ASSERT_NE(RegisterClassExW(&wc), 0);
            registered = true;
        }
        window = CreateWindowExW(0, L"CompositionTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 4, 2, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory4, reinterpret_cast<void**>(&factory)), S_OK);
        desc = DXGI_SWAP_CHAIN_DESC1{4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                     2, DXGI_SCALING_NONE, DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_IGNORE, 0};
    }
    void TearDown() override {
        Com::release(factory);
        DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Fills the current back buffer with one RGBA colour and presents it.
    void presentColour(IDXGISwapChain3* chain, const std::uint8_t rgba[4]) {
        ID3D12Resource* buffer = nullptr;
        ASSERT_EQ(chain->GetBuffer(chain->GetCurrentBackBufferIndex(), IID_ID3D12Resource,
                                   reinterpret_cast<void**>(&buffer)),
                  S_OK);
        void* pixels = nullptr;
        ASSERT_EQ(buffer->Map(0, nullptr, &pixels), S_OK);
        for (int i = 0; i < 8; ++i) std::memcpy(static_cast<std::uint8_t*>(pixels) + i * 4, rgba, 4);
        buffer->Unmap(0, nullptr);
        buffer->Release();
        const UINT before = chain->GetCurrentBackBufferIndex();
        EXPECT_EQ(chain->Present(1, 0), S_OK);
        EXPECT_NE(chain->GetCurrentBackBufferIndex(), before);  // the buffers flip
    }

    IUnknown* queue() { return reinterpret_cast<IUnknown*>(factory); }  // any object stands for the queue

    HWND window = nullptr;
    IDXGIFactory4* factory = nullptr;
    DXGI_SWAP_CHAIN_DESC1 desc{};
};

const std::uint8_t kRed[4] = {255, 0, 0, 255};
const std::uint8_t kBlue[4] = {0, 0, 255, 255};

}  // namespace

TEST_F(Composition, AComposedSwapChainShowsItsLastPresentedBufferWhenTheDeviceCommits) {
    IDXGISwapChain1* chain1 = nullptr;
    ASSERT_EQ(factory->CreateSwapChainForComposition(queue(), &desc, nullptr, &chain1), S_OK);
    IDXGISwapChain3* chain = nullptr;
    ASSERT_EQ(chain1->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&chain)), S_OK);
    Com::release(chain1);

    IDCompositionDevice* device = nullptr;
    ASSERT_EQ(DCompositionCreateDevice2(nullptr, IID_IDCompositionDevice, reinterpret_cast<void**>(&device)), S_OK);
    IDCompositionTarget* target = nullptr;
    IDCompositionVisual* visual = nullptr;
    ASSERT_EQ(device->CreateTargetForHwnd(window, TRUE, &target), S_OK);
    ASSERT_EQ(device->CreateVisual(&visual), S_OK);
    visual->SetContent(chain);
    target->SetRoot(visual);

    presentColour(chain, kRed);
    EXPECT_EQ(winport::windowPixels(window).at(1, 1), 0u);  // not shown before the commit
    device->Commit();
    EXPECT_EQ(winport::windowPixels(window).at(1, 1), 0xffff0000u);

    presentColour(chain, kBlue);
    device->Commit();
    EXPECT_EQ(winport::windowPixels(window).at(3, 1), 0xff0000ffu);

    EXPECT_EQ(chain->ResizeBuffers(0, 8, 4, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u);
    Com::release(visual);
    Com::release(target);
    Com::release(device);
    Com::release(chain);
}

TEST_F(Composition, AWindowSwapChainShowsAtPresentAndBadDescriptionsAreRefused) {
    IDXGISwapChain1* chain1 = nullptr;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue(), window, &desc, nullptr, nullptr, &chain1), S_OK);
    IDXGISwapChain3* chain = nullptr;
    ASSERT_EQ(chain1->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&chain)), S_OK);
    Com::release(chain1);
    presentColour(chain, kBlue);
    EXPECT_EQ(winport::windowPixels(window).at(0, 0), 0xff0000ffu);
    Com::release(chain);

    DXGI_SWAP_CHAIN_DESC1 empty = desc;
    empty.Width = 0;
    EXPECT_EQ(factory->CreateSwapChainForComposition(queue(), &empty, nullptr, &chain1), E_INVALIDARG);
    EXPECT_EQ(chain1, nullptr);
    EXPECT_EQ(factory->CreateSwapChainForHwnd(queue(), nullptr, &desc, nullptr, nullptr, &chain1), E_INVALIDARG);
}

// A present that names its dirty rectangles shows only their bounding box: the rest of the window
// keeps what it showed, even where the buffer holds other pixels.
TEST_F(Composition, APresentWithDirtyRectanglesShowsOnlyTheirBoundingBox) {
    IDXGISwapChain1* chain1 = nullptr;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue(), window, &desc, nullptr, nullptr, &chain1), S_OK);
    IDXGISwapChain3* chain = nullptr;
    ASSERT_EQ(chain1->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&chain)), S_OK);
    Com::release(chain1);
    presentColour(chain, kRed);
    presentColour(chain, kRed);  // both buffers red

    ID3D12Resource* buffer = nullptr;
    ASSERT_EQ(chain->GetBuffer(chain->GetCurrentBackBufferIndex(), IID_ID3D12Resource, reinterpret_cast<void**>(&buffer)),
              S_OK);
    void* pixels = nullptr;
    ASSERT_EQ(buffer->Map(0, nullptr, &pixels), S_OK);
    for (int i = 0; i < 8; ++i) std::memcpy(static_cast<std::uint8_t*>(pixels) + i * 4, kBlue, 4);
    buffer->Unmap(0, nullptr);
    Com::release(buffer);
    RECT dirty[2] = {{0, 0, 1, 1}, {1, 1, 2, 2}};
    DXGI_PRESENT_PARAMETERS parameters{2, dirty, nullptr, nullptr};
    ASSERT_EQ(chain->Present1(1, 0, &parameters), S_OK);

    const auto shown = winport::windowPixels(window);
    EXPECT_EQ(shown.at(0, 0), 0xff0000ffu);
    EXPECT_EQ(shown.at(1, 0), 0xff0000ffu);  // inside the bounding box
    EXPECT_EQ(shown.at(1, 1), 0xff0000ffu);
    EXPECT_EQ(shown.at(2, 0), 0xffff0000u);  // outside: still the last frame's
    EXPECT_EQ(shown.at(3, 1), 0xffff0000u);
    Com::release(chain);
}

namespace {

// The colour the X server shows at (x, y) of the screen, "#RRGGBB"; empty when it cannot be read.
std::string screenColourAt(const std::string& display, int x, int y) {
    const std::string command = "xwd -root -silent -display " + display + " | /usr/bin/convert xwd:- -crop 1x1+" +
                                std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) text += chunk;
    ::pclose(pipe);
    const auto hash = text.find("  #");
    return hash == std::string::npos ? std::string() : text.substr(hash + 2, 7);
}

// Whether a test can start an X server of its own and read its screen.
bool screenReadable() {
    return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") == 0 &&
           std::filesystem::exists("/usr/bin/convert");
}

// In a child: starts an X server of the child's own, sends the windows made from here on to it
// and registers the plain window class `className`. Exits 2 when the server does not start.
// Ended by hand: std::_Exit runs no destructors.
testsupport::VirtualDisplay* ownServer(std::vector<std::string> options, const wchar_t* className) {
    auto* server = new testsupport::VirtualDisplay(std::move(options));
    if (server->display().empty()) std::_Exit(2);
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &plainProc;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
    return server;
}

// On an X server of its own: a window whose frame is presented while it is still hidden, then
// shown with `command`, shows that frame on the screen. Exits 0 when it does.
[[noreturn]] void presentHiddenThenShow(int command) {
    auto* server = ownServer({"-screen", "0", "320x240x24"}, L"HiddenPresentWindow");
    HWND window = CreateWindowExW(0, L"HiddenPresentWindow", L"", WS_OVERLAPPEDWINDOW, 40, 30, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
    IDXGIFactory4* factory = nullptr;
    if (window == nullptr || CreateDXGIFactory2(0, IID_IDXGIFactory4, reinterpret_cast<void**>(&factory)) != S_OK)
        std::_Exit(3);
    DXGI_SWAP_CHAIN_DESC1 desc{64, 48, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT,
                               2, DXGI_SCALING_NONE, DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_IGNORE, 0};
    IDXGISwapChain1* chain = nullptr;
    ID3D12Resource* buffer = nullptr;
    void* pixels = nullptr;
    if (factory->CreateSwapChainForHwnd(reinterpret_cast<IUnknown*>(factory), window, &desc, nullptr, nullptr,
                                        &chain) != S_OK ||
        chain->GetBuffer(0, IID_ID3D12Resource, reinterpret_cast<void**>(&buffer)) != S_OK ||
        buffer->Map(0, nullptr, &pixels) != S_OK)
        std::_Exit(3);
    // Red and blue apart, so that a swap of the two shows.
    const std::uint8_t orange[4] = {200, 40, 0, 255};
    for (int i = 0; i < 64 * 48; ++i) std::memcpy(static_cast<std::uint8_t*>(pixels) + i * 4, orange, 4);
    buffer->Release();
    chain->Present(1, 0);
    const std::string hidden = screenColourAt(server->display(), 60, 50);
    ShowWindow(window, command);
    const std::string shown = screenColourAt(server->display(), 60, 50);
    std::fprintf(stderr, "hidden %s, shown %s\n", hidden.c_str(), shown.c_str());
    const bool ok = hidden != "#C82800" && shown == "#C82800";
    chain->Release();
    factory->Release();
    delete server;
    std::_Exit(ok ? 0 : 1);
}

}  // namespace

class HiddenPresent : public ::testing::TestWithParam<int> {};

TEST_P(HiddenPresent, AFramePresentedWhileHiddenReachesTheScreenWhenTheWindowIsShown) {
    if (!screenReadable()) GTEST_SKIP() << "needs Xvfb, xwd and ImageMagick";
    // A fresh process, so that the video driver is the X server's and not the tests' headless one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(presentHiddenThenShow(GetParam()), ::testing::ExitedWithCode(0), "shown #C82800");
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, HiddenPresent, ::testing::Values(SW_SHOW, SW_SHOWNORMAL, SW_RESTORE));

namespace {

// A window the size of a main window, hidden, with a composition target showing `chain`.
struct ComposedWindow {
    explicit ComposedWindow(IDXGIFactory4* factory, int width, int height) {
        window = CreateWindowExW(0, L"CompositionTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                                 nullptr, nullptr, nullptr);
        if (window == nullptr) return;
        DXGI_SWAP_CHAIN_DESC1 desc{static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_B8G8R8A8_UNORM,
                                   FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 2, DXGI_SCALING_NONE,
                                   DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_IGNORE, 0};
        IDXGISwapChain1* chain1 = nullptr;
        factory->CreateSwapChainForComposition(reinterpret_cast<IUnknown*>(factory), &desc, nullptr, &chain1);
        if (chain1 != nullptr) chain1->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&chain));
        Com::release(chain1);
        DCompositionCreateDevice2(nullptr, IID_IDCompositionDevice, reinterpret_cast<void**>(&device));
        if (device == nullptr || chain == nullptr) return;
        device->CreateTargetForHwnd(window, TRUE, &target);
        device->CreateVisual(&visual);
        visual->SetContent(chain);
        target->SetRoot(visual);
    }
    ~ComposedWindow() {
        Com::release(visual);
        Com::release(target);
        Com::release(device);
        Com::release(chain);
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    }
    bool ready() const { return window != nullptr && target != nullptr && visual != nullptr; }

    // Fills the back buffer with one 0xAARRGGBB word, presents it and commits.
    void presentWord(std::uint32_t word, int width, int height) {
        ID3D12Resource* buffer = nullptr;
        chain->GetBuffer(chain->GetCurrentBackBufferIndex(), IID_ID3D12Resource, reinterpret_cast<void**>(&buffer));
        void* pixels = nullptr;
        buffer->Map(0, nullptr, &pixels);
        auto* words = static_cast<std::uint32_t*>(pixels);
        for (int i = 0; i < width * height; ++i) words[i] = word;
        buffer->Unmap(0, nullptr);
        buffer->Release();
        chain->Present(1, 0);
        device->Commit();
    }

    HWND window = nullptr;
    IDXGISwapChain3* chain = nullptr;
    IDCompositionDevice* device = nullptr;
    IDCompositionTarget* target = nullptr;
    IDCompositionVisual* visual = nullptr;
};

// Shows the window and expects the window system's surface to be width × height, every pixel
// the 0xAARRGGBB word given, whatever the surface's layout.
void showAndExpectScreenOf(HWND window, int width, int height, std::uint32_t word) {
    ShowWindow(window, SW_SHOW);
    auto data = winport::detail::findWindow(window);
    SDL_Surface* surface = data && data->sdlWindow ? SDL_GetWindowSurface(data->sdlWindow) : nullptr;
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, width);
    ASSERT_EQ(surface->h, height);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, words.data(), width * 4);
    EXPECT_EQ(std::count(words.begin(), words.end(), word), static_cast<std::ptrdiff_t>(words.size()));
}

}  // namespace

// The window system's surface is made, and its pages written, when the window gets its target:
// the frame presented while hidden reaches every pixel of it at the show, and none of that
// writing comes after.
TEST_F(Composition, TheFirstFramePresentedWhileHiddenFillsTheScreenSurfaceAtTheShow) {
    ComposedWindow composed(factory, 960, 720);
    ASSERT_TRUE(composed.ready());
    composed.presentWord(0xff3366ccu, 960, 720);
    showAndExpectScreenOf(composed.window, 960, 720, 0xff3366ccu);
}

// A window that goes, or changes size, while its surface is still being written waits for that.
TEST_F(Composition, AWindowResizedOrDestroyedRightAfterItsTargetIsShownOrGoneWhole) {
    {
        ComposedWindow composed(factory, 960, 720);
        ASSERT_TRUE(composed.ready());
        EXPECT_TRUE(DestroyWindow(composed.window));
    }
    ComposedWindow composed(factory, 960, 720);
    ASSERT_TRUE(composed.ready());
    ASSERT_TRUE(SetWindowPos(composed.window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_EQ(composed.chain->ResizeBuffers(0, 640, 480, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    composed.presentWord(0xff00aa00u, 640, 480);
    showAndExpectScreenOf(composed.window, 640, 480, 0xff00aa00u);
}

namespace {

// On an X server of its own, with or without shared memory: a main-window-sized window shows
// at its show the frame composed while it was hidden, and after a resize its next frame. Exits
// 0 when every look at the screen found the frame, and the pixels went the way the server allows.
[[noreturn]] void composeOnOwnServer(bool sharedMemory) {
    std::vector<std::string> options{"-screen", "0", "1280x800x24"};
    if (!sharedMemory) options.insert(options.end(), {"-extension", "MIT-SHM"});
    auto* server = ownServer(std::move(options), L"CompositionTestWindow");
    IDXGIFactory4* factory = nullptr;
    if (CreateDXGIFactory2(0, IID_IDXGIFactory4, reinterpret_cast<void**>(&factory)) != S_OK) std::_Exit(3);
    bool ok = true;
    auto expectScreen = [&](int x, int y, const char* colour) {
        const std::string seen = screenColourAt(server->display(), x, y);
        if (seen != colour) {
            std::fprintf(stderr, "at %d,%d: %s, not %s\n", x, y, seen.c_str(), colour);
            ok = false;
        }
    };
    {
        auto* composed = new ComposedWindow(factory, 960, 720);
        if (!composed->ready()) std::_Exit(3);
        composed->presentWord(0xff3366ccu, 960, 720);
        ShowWindow(composed->window, SW_SHOW);
        for (auto [x, y] : {std::pair{0, 0}, {959, 0}, {480, 360}, {0, 719}, {959, 719}}) expectScreen(x, y, "#3366CC");
        const auto state = winport::detail::windowState(composed->window);
        if (!state || (state->framebuffer != nullptr) != sharedMemory) {
            std::fprintf(stderr, "shared pixels %s\n", state && state->framebuffer ? "used" : "not used");
            ok = false;
        }
        SetWindowPos(composed->window, nullptr, 0, 0, 1100, 760, SWP_NOMOVE | SWP_NOZORDER);
        composed->chain->ResizeBuffers(0, 1100, 760, DXGI_FORMAT_UNKNOWN, 0);
        composed->presentWord(0xffc82800u, 1100, 760);
        for (auto [x, y] : {std::pair{0, 0}, {1099, 0}, {1099, 759}, {700, 400}}) expectScreen(x, y, "#C82800");
        delete composed;
    }
    std::fprintf(stderr, "%s\n", ok ? "every frame shown" : "a frame missing");
    factory->Release();
    delete server;
    std::_Exit(ok ? 0 : 1);
}

}  // namespace

class ComposeOnX : public ::testing::TestWithParam<bool> {};

TEST_P(ComposeOnX, AMainWindowShowsItsFramesWholeBeforeAndAfterAResize) {
    if (!screenReadable()) GTEST_SKIP() << "needs Xvfb, xwd and ImageMagick";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(composeOnOwnServer(GetParam()), ::testing::ExitedWithCode(0), "every frame shown");
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, ComposeOnX, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Shared" : "OverTheConnection"; });

// The band read ahead leaves no page of the shared pixels untouched, whatever the row length.
TEST(X11Framebuffer, TheBandReadAheadReachesEveryPage) {
    for (const int width : {1, 16, 640, 960, 1023, 1024, 1025, 1100, 1920, 2049, 3840, 7680}) {
        const int pitch = width * 4;
        const std::size_t height = 64;
        const int columns = winport::detail::readAheadColumns(width, pitch);
        ASSERT_GE(columns, 1);
        ASSERT_LE(columns, width);
        const auto rowBytes = static_cast<std::size_t>(pitch);
        const std::size_t pages = (rowBytes * height + 4095) / 4096;
        std::vector<bool> read(pages, false);
        for (std::size_t row = 0; row < height; ++row)
            for (std::size_t byte = row * rowBytes; byte < row * rowBytes + static_cast<std::size_t>(columns) * 4; ++byte)
                read[byte / 4096] = true;
        // The last page may hold only the part of the last row past the band.
        const auto unread = std::count(read.begin(), read.end() - 1, false);
        EXPECT_EQ(unread, 0) << "width " << width << ", " << columns << " columns";
    }
}
