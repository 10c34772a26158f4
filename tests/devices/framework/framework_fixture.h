// Shared set-up for the device framework's tests: a fresh application folder, an empty device
// table and registry, seams at their defaults, and the tick stopped.
//
// Where a test needs the sequencer to answer (the play-bar tick, the record and absolute times),
// it registers the real sequencer (StartTheSequencer), as the program does; where it needs what
// the program fills above the framework (the MIDI time code writer, the capture monitor, the port
// pop-ups), it starts from the program's wiring (WireProgram).
#pragma once

#include <gtest/gtest.h>

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"
#include "devices/framework/realtime.h"
#include "devices/framework/services.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/tracklist.h"
#include "support/test_support.h"

namespace orvtest {

inline void ResetFramework() {
    orv::ResetRealTimeForTests();
    orv::SetRealTimeClock(nullptr);
    orv::DeleteAllBrixDeviceEntries();
    orv::ResetDeviceListForTests();
    orv::ResetControlPanelRegistry();
    orv::ClearMidiInBuffer();
    orv::ResetPortLights();
    orv::SequencerServices().Reset();
    orv::MidiDeviceServices().Reset();
    orv::AVDeviceServices().Reset();
    orv::CaptureServices().Reset();
    orv::DeviceMenus().Reset();
}

// The sequencer as the program registers it, with its cue buffers made, no cue lists and its
// clocks at zero. StopTheSequencer empties it again and puts every seam back to its default.
inline void StartTheSequencer() {
    orv::RegisterSequencer();
    orv::CreateCueManagementBuffers();
    orv::ClearCueQueuesForTests();
    orv::ClearNoteListsForTests();
    orv::ClearTrackListForTests();
    orv::ResetPlayBarForTests();
}
inline void StopTheSequencer() {
    orv::ClearTrackListForTests();
    orv::ClearNoteListsForTests();
    orv::ClearCueQueuesForTests();
    orv::ResetAllSeams();
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders(dir_.str());
        ResetFramework();
    }
    void TearDown() override {
        ResetFramework();
        orv::ResetPreferencesStore();
    }
    TempDir dir_;
};

}  // namespace orvtest
