// Files dropped from another program: a second X client drags a file over one of our windows
// with the X drag-and-drop protocol and drops it at a point of its own choosing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/messagePump.hpp"
#include "testing/xInput.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/tests/xdndSource.hpp"
#include "winport/windows.hpp"

namespace {

std::vector<std::string> heard;

class RecordingTarget final : public winport::ComObject<IDropTarget> {
public:
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL point, DWORD* effect) override {
        heard.push_back("enter " + at(point));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD*) override {
        heard.push_back("over " + at(point));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        heard.push_back("leave");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL point, DWORD* effect) override {
        heard.push_back("drop " + at(point));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    bool answers(REFIID riid) const override { return riid == IID_IDropTarget; }
    static std::string at(POINTL p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
};

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The pointer stays where it was; the other program says where the drop is.
bool dropAtTheOtherProgramsPoint() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = L"ForeignDropWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, L"ForeignDropWindow", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window) return false;
    ShowWindow(window, SW_SHOW);
    auto* target = new RecordingTarget;
    RegisterDragDrop(window, target);
    target->Release();
    if (!testsupport::xdotool({"mousemove", "110", "60"})) return false;
    {
        xdndtest::XdndSource source(winport::detail::findWindow(window)->sdlWindow, 250, 120, "file:///tmp/photo.jpg\r\n");
        try {
            // Where the drop lands is ours; the reply to the other program is SDL's, and on a
            // busy machine its arrival was seen to lag past any bound.
            testsupport::pumpUntil([&] { return !heard.empty() && heard.back().starts_with("drop"); }, "the drop");
        } catch (const testsupport::Hang& hang) {
            std::fprintf(stderr, "%s\n", hang.what());
            return false;
        }
    }
    RevokeDragDrop(window);
    DestroyWindow(window);
    return !heard.empty() && heard.back() == "drop 250,120";
}

[[noreturn]] void onOwnXServer() {
    auto* server = testsupport::useOwnXServer();
    const bool ok = dropAtTheOtherProgramsPoint();
    testsupport::endOnOwnXServer(server, ok, heard, "dropped where it was dropped", "dropped elsewhere");
}

TEST(ForeignDrop, AFileFromAnotherProgramLandsWhereThatProgramDroppedIt) {
    if (!testsupport::haveXInput()) GTEST_SKIP() << "needs Xvfb and xdotool";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onOwnXServer(), ::testing::ExitedWithCode(0), "dropped where it was dropped");
}

}  // namespace
