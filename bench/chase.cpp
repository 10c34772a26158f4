// LIBS: orv_devices_midi orv_sequencer orv_devices_framework PkgConfig::LTC
// How closely a chaser follows timecode. MIDI time code: the writer follows a playing cue list
// and sends through a JACK server (dummy driver) to a client that passes every byte straight back,
// where the reader reads it; a list on clock source 250 and a layer in an MTC play mode are
// compared with the followed list's time every 25 ms (30 fps: the writer always sends 30).
// Audio timecode: LTC made by libltc at 25 and 30 fps, 48 kHz, fed to
// the decoder in 256-sample buffers. Every 25 ms of signal (the play-bar tick) a cue list on clock
// source 402 reads its time (1/120 s ticks) and a layer in an SMPTE play mode reads frames; each
// is compared with the frame playing in the signal at that moment. A frame is decoded at its end,
// so one frame behind is the best a reader can do. Steady error: median, p99 and max in frames,
// outside the two seconds after each change; re-lock: frames after a +10 s jump, a -10 s jump and
// a 1 s dropout until the reader is within one frame again. Prints the figures, the baseline (one
// frame, the decode delay) and the ratio.
#include <ltc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <thread>

#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midiports.h"
#include "devices/framework/ports.h"
#include "devices/framework/register.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/register.h"
#include "sequencer/noteoff.h"
#include "sequencer/register.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "support/midi_jack_server.h"

namespace {

constexpr double kRate = 48000;
constexpr size_t kBuffer = 256;
uint32_t gOutputFrame = 0;
uint32_t OutputFrame() { return gOutputFrame; }

struct Segment {
    int startFrame;  // timecode frame number the segment starts at
    int frames;      // its length (0 frames of timecode: silence of `silence` samples)
    int silence;
};

struct Signal {
    std::vector<float> samples;
    std::vector<int> trueFrame;  // per sample: the timecode frame playing, -1 in silence
    std::vector<size_t> changes; // sample positions of the jumps and of the dropout's end
};

Signal Make(double fps, const std::vector<Segment>& segments) {
    Signal s;
    const int rate = static_cast<int>(fps);
    std::vector<ltcsnd_sample_t> buffer(static_cast<size_t>(kRate / fps) + 16);
    for (const Segment& seg : segments) {
        if (!s.samples.empty()) s.changes.push_back(s.samples.size());
        if (seg.frames == 0) {
            s.samples.insert(s.samples.end(), static_cast<size_t>(seg.silence), 0.0f);
            s.trueFrame.insert(s.trueFrame.end(), static_cast<size_t>(seg.silence), -1);
            continue;
        }
        LTCEncoder* e = ltc_encoder_create(kRate, fps, fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0);
        SMPTETimecode t{};
        const int f = seg.startFrame;
        t.hours = static_cast<unsigned char>(f / (3600 * rate));
        t.mins = static_cast<unsigned char>(f / (60 * rate) % 60);
        t.secs = static_cast<unsigned char>(f / rate % 60);
        t.frame = static_cast<unsigned char>(f % rate);
        ltc_encoder_set_timecode(e, &t);
        for (int i = 0; i < seg.frames; ++i) {
            ltc_encoder_encode_frame(e);
            const int n = ltc_encoder_copy_buffer(e, buffer.data());
            for (int k = 0; k < n; ++k) {
                s.samples.push_back((static_cast<float>(buffer[static_cast<size_t>(k)]) - 128.0f) / 128.0f);
                s.trueFrame.push_back(seg.startFrame + i);
            }
            ltc_encoder_inc_timecode(e);
        }
        ltc_encoder_free(e);
    }
    return s;
}

int FramesOf(const orv::ENCODED_SMPTE_FRAME& t, int fps) { return ((t.hours * 60 + t.mins) * 60 + t.secs) * fps + t.frames; }

struct Stats {
    std::vector<int> errors;
    void Print(const char* what) {
        if (errors.empty()) {
            std::printf("    %-6s no readings\n", what);
            return;
        }
        std::sort(errors.begin(), errors.end());
        const int median = errors[errors.size() / 2];
        const int p99 = errors[std::min(errors.size() - 1, errors.size() * 99 / 100)];
        const int max = errors.back();
        std::printf("    %-6s steady error (frames): median %d  p99 %d  max %d   baseline 1  ratio p99/baseline %.2f\n",
                    what, median, p99, max, p99 / 1.0);
    }
};

void Run(double fps) {
    const int rate = static_cast<int>(fps);
    const int start = 3600 * rate;  // 01:00:00:00
    // 20 s, +10 s jump for 15 s, -10 s jump for 10 s, 1 s silence, 10 s.
    const std::vector<Segment> segments = {{start, 20 * rate, 0},
                                           {start + 30 * rate, 15 * rate, 0},
                                           {start + 35 * rate, 10 * rate, 0},
                                           {0, 0, static_cast<int>(kRate)},
                                           {start + 46 * rate, 10 * rate, 0}};
    const Signal s = Make(fps, segments);
    orv::ResetSMPTEDecodersForTests();
    orv::SetSMPTEDecodeOn(true);
    orv::SetSMPTEOutputFrameCounter(&OutputFrame);
    gOutputFrame = 0;
    orv::SMPTEDECODE* d = orv::GetSMPTEDecoder(0);

    const size_t tick = static_cast<size_t>(kRate * 0.025);
    const size_t outputFrame = static_cast<size_t>(kRate / 60);
    Stats list, layer;
    std::vector<int> relock(s.changes.size(), -1);
    size_t nextTick = tick, nextOutput = outputFrame;
    for (size_t at = 0; at < s.samples.size(); at += kBuffer) {
        const size_t n = std::min(kBuffer, s.samples.size() - at);
        orv::ScanSoundForSmpte(d, s.samples.data() + at, n, 1);
        const size_t end = at + n;
        while (nextOutput <= end) {
            ++gOutputFrame;
            nextOutput += outputFrame;
        }
        if (nextTick > end) continue;
        nextTick += tick;
        const int playing = s.trueFrame[end - 1];
        if (playing < 0) continue;
        bool steady = true;
        for (size_t c = 0; c < s.changes.size(); ++c)
            if (end >= s.changes[c] && end < s.changes[c] + static_cast<size_t>(2 * kRate)) steady = false;
        orv::ENCODED_SMPTE_FRAME t{};
        if (orv::GetSMPTEAudioTime(2, 0, &t)) {
            const int ticks = t.frames;
            t.frames = static_cast<int16_t>(std::lround(ticks * fps / 120.0));
            const int error = std::abs(playing - FramesOf(t, rate));
            if (steady) list.errors.push_back(error);
        }
        int fpsRead = 25;
        if (orv::GetSMPTEAudioTimeExactFrames(0, &fpsRead, &t, nullptr)) {
            // The offset time with a zero time of 0 is the raw time.
            const int error = std::abs(playing - FramesOf(t, rate));
            if (steady) layer.errors.push_back(error);
            for (size_t c = 0; c < s.changes.size(); ++c) {
                if (relock[c] >= 0 || end < s.changes[c] || error > 1) continue;
                relock[c] = static_cast<int>(std::lround((end - s.changes[c]) * fps / kRate));
            }
        }
    }
    std::printf("  LTC at %d fps, 48 kHz:\n", rate);
    list.Print("list");
    layer.Print("layer");
    const char* names[] = {"+10 s jump", "-10 s jump", "silence", "1 s dropout"};
    for (size_t c = 0; c < s.changes.size(); ++c) {
        if (c == 2) continue;  // the start of the silence: nothing to lock to
        std::printf("    re-lock after %-12s %d frames (target <= 2)\n", names[c], relock[c]);
    }
}


// ---- MIDI time code through JACK -----------------------------------------------------------------

RtMidiOut* gPassOut = nullptr;
std::atomic<long> gPassedBytes{0};
void PassOn(double, std::vector<unsigned char>* m, void*) {
    if (m == nullptr) return;
    gPassedBytes.fetch_add(static_cast<long>(m->size()));
    if (gPassOut != nullptr) gPassOut->sendMessage(m);
}

short Entry(const char* name) {
    for (short i = 0; i < orv::getNumOSXMidiDevices(); ++i) {
        char text[256];
        orv::getOSXMidiDevicesIndexed(i, text);
        if (std::string(text).find(name) != std::string::npos) return i;
    }
    return -1;
}

void RunMTC() {
    using namespace orv;
    orvtest::MidiJackServer jack;
    if (!jack.up()) {
        std::printf("  MTC: no JACK server could be started; nothing measured\n");
        return;
    }
    RegisterSequencer();
    CreateCueManagementBuffers();
    RegisterDeviceFramework();
    RtMidiIn passIn(RtMidi::UNIX_JACK, "pass");
    passIn.openVirtualPort("in");
    passIn.ignoreTypes(false, false, false);
    RtMidiOut passOut(RtMidi::UNIX_JACK, "passout");
    passOut.openVirtualPort("out");
    gPassOut = &passOut;
    passIn.setCallback(&PassOn, nullptr);
    InitOSXCoreMidiWith(platform::midi::MidiBackendKind::RtMidi);
    for (int i = 0; i < 50 && (Entry("passout out") < 0 || FindMidiPortIDFromPartialName("pass in") == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ScanForAllInputsAndOutputsByDevicesEntity();
    }
    const short sourceIndex = Entry("passout out");
    const long passId = FindMidiPortIDFromPartialName("pass in");
    if (sourceIndex < 0 || passId == 0) {
        std::printf("  MTC: the JACK clients were not listed; nothing measured\n");
        ShutDownOSXCoreMidi();
        return;
    }
    InitDeviceList();
    RegisterMidiDevices();
    for (long kind : {kPanelOpcode, kPanelMTCWriter}) PanelKinds().Find(kind)->make();
    SetNumberControlPanelDevices(kMTCReaderPanelKind, 1);
    SetNumberControlPanelDevices(kMTCWriterPanelKind, 1);
    InitOpcodeDevice();
    InitMTCWriterDevice();
    SERIALDEVICE* in = GetMTCInputPort(0);
    in->InputOutputType = kPortMidi;
    in->UseSerialPort = sourceIndex;
    SERIALDEVICE* out = GetMTCWriterOutputPort(0);
    out->InputOutputType = kPortMidi;
    out->uniqueID = static_cast<int32_t>(passId);
    CheckForCTBDeviceName(out, nullptr);
    TRACK_DEF* list = CreateTrack(0, "source");
    list->Number = strdup("1");
    SetMTCWriterList(0, "1");

    // 20 s from 01:00:00:00, +10 s, 15 s, -10 s, 10 s, 1 s stopped, 10 s; the writer ticks at
    // 120 Hz, the play bar reads every third tick, the render samples at 60 Hz.
    struct Phase {
        int ticks;
        int64_t jump;  // ticks added to the source at the phase's start
        bool sending;  // false: the writer's port is off (a dropout), the list plays on
    };
    const std::vector<Phase> phases = {{20 * 120, 0, true},    {15 * 120, 10 * 120, true}, {10 * 120, -10 * 120, true},
                                       {1 * 120, 0, false},    {10 * 120, 0, true}};
    const SERIALDEVICE bound = *out;
    int64_t source = 3600LL * 120;
    Stats listStats, layerStats;
    std::vector<int> relock;
    int steadySamples = 0, unlockedSamples = 0;
    long sentBytes = 0;  // steady readings taken while the reader had no lock
    auto next = std::chrono::steady_clock::now();
    for (const Phase& p : phases) {
        source += p.jump;
        int relockFrames = -1;
        for (int t = 0; t < p.ticks; ++t) {
            next += std::chrono::microseconds(8333);
            std::this_thread::sleep_until(next);
            list->PlayingState = kTrackPlaying;
            if (p.sending) *out = bound;
            else out->InputOutputType = kPortOff;
            ++source;
            list->CurrentTime = TicksToTime(source);
            MTCOutputRealTime();
            if (p.sending) sentBytes += 2;
            if (t % 2 == 0) SampleCurrentMTCTimesNOW();
            if (t % 3 != 0 || !p.sending) continue;
            const int truth = static_cast<int>(source / 4);
            ENCODED_SMPTE_FRAME got{};
            GetMTCTime(&got, 0);
            const int listError = std::abs(truth - static_cast<int>(TimeToTicks(got) / 4));
            short fps = 30;
            ENCODED_SMPTE_FRAME sampled{};
            GetMTCSampledTimeNoConvert(&sampled, 0, &fps);
            sampled.hours &= 0x1F;
            const int layerError = std::abs(truth - FramesOf(sampled, 30));
            const bool steady = t > 2 * 120;
            if (steady) {
                listStats.errors.push_back(listError);
                layerStats.errors.push_back(layerError);
                ++steadySamples;
                if (!GetMTCLocked(0)) ++unlockedSamples;
            }
            if (relockFrames < 0 && GetIsMTCValid(0) && listError <= 1) relockFrames = t / 4;
        }
        relock.push_back(relockFrames);
    }
    std::printf("  MTC at 30 fps through JACK:\n");
    listStats.Print("list");
    layerStats.Print("layer");
    std::printf("    steady readings without lock: %d of %d (the reader lost the sequence and re-locked)\n",
                unlockedSamples, steadySamples);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int32_t receivedBytes = 0;
    GetOSXMidiPortInfo(sourceIndex, nullptr, nullptr, nullptr, &receivedBytes);
    std::printf("    quarter-frame bytes: %ld sent, %ld through the JACK pass-through client, %d received\n", sentBytes,
                gPassedBytes.load(), receivedBytes);
    std::printf("    re-lock after +10 s jump %d frames, -10 s jump %d frames, 1 s dropout %d frames (target <= 10)\n",
                relock[1], relock[2], relock[4]);
    gPassOut = nullptr;
    ShutDownOSXCoreMidi();
}

}  // namespace

int main() {
    std::printf("Chasing timecode\n");
    RunMTC();
    Run(25);
    Run(30);
    return 0;
}
