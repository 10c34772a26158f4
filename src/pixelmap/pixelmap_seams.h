// Calls from pixel mapping up into parts of the program built above it or elsewhere: the mix
// windows that place each pixel mix in the composited preview, the HUD that shows the
// pixel-mapping page, the remote machines that hear the primary/backup switch, and the client
// movement FX whose adjustments two colour modes use. Each is a seam table (core/seam.h) that
// its owner fills from its register.cpp (or the program's wiring); until then the defaults below
// apply.
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace orv {

struct PixelMapServicesSeam : SeamTable {
    PixelMapServicesSeam() : SeamTable("PixelMapServices", Subsystem::PixelMap) {}
    // The composited centre of a pixel mix in output 0's pixel coordinates, as its mix window
    // placed it last; untouched (the caller's 0, 0) while no mix window answers.
    SeamFn<void(int16_t mix, int32_t* x, int32_t* y)> GetPixelMixCompositedCentre{this, "GetPixelMixCompositedCentre"};
    // The HUD: enables or disables a HUD window kind, and selects a page on an output's HUD.
    SeamFn<void(int16_t window, uint8_t enable)> EnableDisableMultiHUDScreen{this, "EnableDisableMultiHUDScreen"};
    SeamFn<void(int16_t output, int16_t page, int16_t subPage, uint8_t hudOn)> SetHUDScreenAndSubPage{
        this, "SetHUDScreenAndSubPage"};
    // Queues a do-command for the other machines.
    SeamFn<void(int16_t command)> OrvaneMachineQueueUpOutputCommand{this, "OrvaneMachineQueueUpOutputCommand"};
    // The client movement FX adjustment `index` (0 .. 19): two gains and two offsets; false when
    // there is none.
    SeamFn<bool(int16_t index, int32_t* gain1, int32_t* offset1, int32_t* gain2, int32_t* offset2)> GetMLFixtureAdjust{
        this, "GetMLFixtureAdjust"};
    // The balloon display store of a client installation: one pixel's value (0.0 to 1.0) from
    // `source` (0 the pixel mapping).
    SeamFn<void(uint32_t source, int16_t pixelIndex, float value)> PutInZPABallonStore{this, "PutInZPABallonStore"};
    // Runs the "Edit Pixel Units" window over the unit edit list until its OK (1) or Cancel (2)
    // item; 0 when the window cannot be opened.
    SeamFn<int16_t()> RunEditPixelUnitsDialog{this, "RunEditPixelUnitsDialog"};
    // Saves the mix settings with pixel mapping's own.
    SeamFn<void()> SaveKelmarSettings{this, "SaveKelmarSettings"};
};
PixelMapServicesSeam& PixelMapServices();

}  // namespace orv
