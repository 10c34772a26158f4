// Shared set-up of the sequencer tests: a recording device in the device table, a clean
// track list, and helpers that build cues and lists.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/util.h"
#include "devices/framework/device_table.h"
#include "sequencer/cueline.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"

namespace seqtest {

using namespace orv;

// Device slots used by the tests.
constexpr short kRecorder = 40;    // records every cue it is sent
constexpr short kRepositioner = 41;  // answers 0: "the cue moved its own list"

struct Fired {
    short device;
    short command;
    short data1;
    long playBarTick;  // the play-bar tick on which it was sent (count of PlayBarTick calls)
};

struct Recorder {
    std::mutex lock;
    std::vector<Fired> fired;
    long tick = 0;
    void Clear() {
        std::lock_guard<std::mutex> g(lock);
        fired.clear();
    }
    std::vector<Fired> Take() {
        std::lock_guard<std::mutex> g(lock);
        return fired;
    }
    std::vector<short> Data1() {
        std::vector<short> out;
        for (const Fired& f : Take())
            out.push_back(f.data1);
        return out;
    }
};

Recorder& TheRecorder();
void InstallTestDevices();

// A cue of the recording device, due at `ticks` (1/120 s), with Data1 = `id`.
THE_SEQ_CUE MakeCue(long ticks, short id, short device = kRecorder);
inline ENCODED_SMPTE_FRAME Secs(int s, int ticks = 0) { return TicksToTime(s * 120L + ticks); }

// Adds a deep copy of `cue` to the list, sorted (absolute) or appended (relative).
void AddCue(TRACK_DEF* list, const THE_SEQ_CUE& cue);

// One play-bar tick, counted for the recorder.
void Tick(int n = 1);

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new absolute list on the internal clock, stopped.
    TRACK_DEF* NewList(const char* name = "Test");
};

}  // namespace seqtest
