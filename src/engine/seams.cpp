/*
 * Holds the one instance of each engine seam table and hands it out by reference, so an entry
 * filled through an accessor is what later callers of that accessor run.
 */
#include "engine/seams.h"

namespace orv {
namespace {

EngineOutputsSeam gOutputs;
EngineHudSeam gHud;
EngineControlSeam gControl;
EngineLayerOptionsSeam gLayerOptions;
EngineClockSeam gClocks;
EngineDrawingSeam gDrawing;
EngineMediaServerSeam gMediaServer;
EngineStartupSeam gStartup;
EngineStatsSeam gStats;

}  // namespace

EngineOutputsSeam& EngineOutputs() { return gOutputs; }
EngineHudSeam& EngineHud() { return gHud; }
EngineControlSeam& EngineControl() { return gControl; }
EngineLayerOptionsSeam& EngineLayerOptions() { return gLayerOptions; }
EngineClockSeam& EngineClocks() { return gClocks; }
EngineDrawingSeam& EngineDrawing() { return gDrawing; }
EngineMediaServerSeam& EngineMediaServer() { return gMediaServer; }
EngineStartupSeam& EngineStartup() { return gStartup; }
EngineStatsSeam& EngineStats() { return gStats; }

void ResetEngineSeams() {
    // The owner check leaves tables declared by other subsystems as they are filled.
    for (SeamTable* table : AllSeamTables())
        if (table->declaredBy() == Subsystem::Engine) table->Reset();
    // Frame steps are not entries of a seam table, so the loop above leaves them registered.
    ClearFrameSteps();
}

}  // namespace orv
