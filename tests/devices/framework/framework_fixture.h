// Shared set-up for the device framework's tests: a fresh application folder, an empty device
// table and registry, seams at their defaults, and the tick stopped.
//
// The framework's tests link nothing above the framework: where a test needs the sequencer, a
// device library or the capture monitor to answer, it fills the framework's seam entry with a
// stand-in in the name of Subsystem::Test.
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
