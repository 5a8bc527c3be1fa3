/*
 * Constructs the renderer against a simulated graphics stack and checks which adapter it settles
 * on, what a failed creation step throws, and how the error category words its codes. The
 * simulation is state shared between tests: a test sets it first and then constructs a renderer,
 * since the constructor reads it. The fixture puts that state back afterwards, while the category
 * test needs none of it and stands outside the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "vistral/ui/win32/d3d12Renderer.hpp"
#include "vistral/ui/win32/error.hpp"
#include "winport/windows.hpp"

namespace {

using vistral::ui::win32::D3D12Renderer;

class Renderer : public ::testing::Test {
protected:
    void TearDown() override {
        winport::resetGpuSimulation();
        winport::failEventCreation(false);
    }
};

std::wstring chosenAdapter(const D3D12Renderer& renderer) {
    DXGI_ADAPTER_DESC1 desc{};
    renderer.adapter()->GetDesc1(&desc);
    return desc.Description;
}

TEST_F(Renderer, TakesTheFirstHardwareAdapterThatYieldsADevice) {
    struct Case {
        std::vector<winport::SimulatedAdapter> adapters;
        std::wstring chosen;
    };
    // In the second case WARP is passed over as software although it yields a device, "Too old"
    // because it yields none, and "Discrete" ends the search before "Second discrete". The third
    // case shows that list order decides between two usable adapters.
    const Case cases[] = {
        {{{L"WARP", DXGI_ADAPTER_FLAG_SOFTWARE, true}, {L"Discrete", 0, true}}, L"Discrete"},
        {{{L"WARP", DXGI_ADAPTER_FLAG_SOFTWARE, true},
          {L"Too old", 0, false},
          {L"Discrete", 0, true},
          {L"Second discrete", 0, true}},
         L"Discrete"},
        {{{L"Integrated", 0, true}, {L"Discrete", 0, true}}, L"Integrated"},
    };
    for (const auto& c : cases) {
        // The subtraction gives the case's index only because c is a reference into the array.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        winport::gpuSimulation().adapters = c.adapters;
        D3D12Renderer renderer;
        EXPECT_EQ(chosenAdapter(renderer), c.chosen);
    }

    winport::resetGpuSimulation();
    D3D12Renderer renderer;
    EXPECT_NE(renderer.device(), nullptr);
    EXPECT_NE(renderer.commandQueue(), nullptr);
    EXPECT_NE(renderer.factory(), nullptr);
    renderer.waitForGpu();  // the simulated queue completes at once: returns without blocking
    renderer.waitForGpu();
}

TEST_F(Renderer, EachFailedStepThrowsItsText) {
    struct Case {
        const char* text;
        void (*arrange)();
    };
    const Case cases[] = {
        {"Failed to create DXGI factory", [] { winport::gpuSimulation().factoryFails = true; }},
        {"Failed to create Direct3D 12 device",
         [] { winport::gpuSimulation().adapters = {{L"WARP", DXGI_ADAPTER_FLAG_SOFTWARE, true}}; }},
        {"Failed to create Direct3D 12 device", [] { winport::gpuSimulation().adapters.clear(); }},
        {"Failed to create Direct3D command queue", [] { winport::gpuSimulation().commandQueueFails = true; }},
        {"Failed to create D3D12 fence", [] { winport::gpuSimulation().fenceFails = true; }},
        {"Failed to create fence event", [] { winport::failEventCreation(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // TearDown runs once, after the whole loop, so without this reset the first case's factory
        // failure would still be set and mask the later steps.
        winport::resetGpuSimulation();
        winport::failEventCreation(false);
        c.arrange();
        try {
            D3D12Renderer renderer;
            ADD_FAILURE() << "construction succeeded";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), vistral::ui::win32::Error::InitializationFailed);
            EXPECT_EQ(e.code().category().name(), std::string("vistral::ui::win32"));
            // Searching backwards from position 0 can match only at the start, making this a
            // prefix test; system_error appends the code's message after the text.
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
        }
    }
}

TEST(ErrorCategory, NamesItsCodes) {
    const auto& category = vistral::ui::win32::errorCategory();
    EXPECT_STREQ(category.name(), "vistral::ui::win32");
    EXPECT_EQ(category.message(1), "Failed to initialize Win32 application");
    EXPECT_EQ(category.message(2), "Win32 event loop failed");
    // 0 and 3 lie just outside the known codes 1 and 2.
    EXPECT_EQ(category.message(0), "Unknown error");
    EXPECT_EQ(category.message(3), "Unknown error");
}

}  // namespace
