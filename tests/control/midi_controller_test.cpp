// The MIDI controller device end to end: started the way the program starts it (the control
// library's panel kind, its enabled count, its init function), units bound to endpoints of the
// in-process MIDI loopback, cues sent through the device table, and surface messages received on
// a unit's port turned into cues and layer and preset actions by the play bar's input step. (The
// surfaces' transport buttons move layers through the HUD's transport commands: their test runs
// with the program's wiring, in tests/app.)
#include "control/midi_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control_seams.h"
#include "control_world.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/presets.h"
#include "sequencer/queues.h"
#include "shell/startup.h"
#include "support/midi_loopback_device.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

using Bytes = std::vector<uint8_t>;

midi::MidiDeviceInfo Surface(const char* name) { return orvtest::LoopbackMidiDevice(name, "S1"); }


class MidiController : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(dir_.path() / "app", 0);
        orvtest::ResetFramework();
        orvtest::StartTheSequencer();
        ResetPresetStore();
        InitDeviceList();
        RegisterDeviceFramework();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
        a_ = midi::loopback::AddDevice(Surface("Alpha"));
        b_ = midi::loopback::AddDevice(Surface("Beta"));

        // The program's way in: the control library registered the panel kind's maker.
        const PanelKindRow* row = PanelKinds().Find(kPanelTZMidiController);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMidiControllerPanelKind, 2), 1);
        InitTZMidiControllers();
        ASSERT_EQ(GetNumMidiControllers(), 2);
        ASSERT_TRUE(IsDeviceRegistered(kMidiControllerDevice));
    }
    void TearDown() override {
        ResetMidiControllersForTests();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        ResetPresetStore();
        orvtest::StopTheSequencer();
        orvtest::ResetFramework();
        orvtest::ClearControlWorld();
    }

    static int32_t Dest(const midi::MidiDeviceInfo& d) { return d.entities[0].destinations[0].uniqueId; }
    static int32_t Source(const midi::MidiDeviceInfo& d) { return d.entities[0].sources[0].uniqueId; }

    // Binds a unit's output (and with it the paired input) to a device, on MIDI channel `channel`.
    ONEMIDICONTROLLER* Bind(short unit, const midi::MidiDeviceInfo& device, uint32_t type, short channel) {
        ONEMIDICONTROLLER* d = GetMidiController(unit);
        d->outputPort.InputOutputType = kPortMidi;
        d->outputPort.uniqueID = Dest(device);
        CheckForCTBDeviceName(&d->outputPort, &d->inputPort);
        EXPECT_EQ(d->inputPort.InputOutputType, kPortMidi);
        d->outputPort.MidiChannel = channel;
        d->inputPort.MidiChannel = channel;
        SetCurrentDeviceForController(d, type);
        return d;
    }

    static void Out(short unit, int16_t command, int16_t d1 = 0, int16_t d2 = 0, int16_t d3 = 0,
                    ENCODED_SMPTE_FRAME length = {}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMidiControllerDevice;
        cue.DeviceID = unit;
        cue.Command = command;
        cue.Data1 = d1;
        cue.Data2 = d2;
        cue.Data3 = d3;
        cue.CueEnd = length;
        ProcessSequencerOutput(&cue);
    }

    // Plays bytes from a device's source and runs the play bar's input step.
    static std::vector<THE_SEQ_CUE> Play(const midi::MidiDeviceInfo& device, const Bytes& bytes) {
        static std::vector<THE_SEQ_CUE> made;
        made.clear();
        EXPECT_TRUE(midi::loopback::Inject(Source(device), bytes.data(), bytes.size()));
        ConvertMidiInputToCues([](const THE_SEQ_CUE* cue, void*) { made.push_back(*cue); }, nullptr);
        return made;
    }

    static float Intensity(int layer) { return GetGLMovie(layer)->parameters[7].value.load(); }

    static int RunQueuedPreset() {
        if (GetPresetQueueCount() == 0) return -1;
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        EXPECT_TRUE(GetLastActivatedPreset(&preset, &source));
        EXPECT_EQ(source, kPresetSourceMidi);
        return preset;
    }

    orvtest::TempDir dir_;
    midi::MidiDeviceInfo a_, b_;
};

}  // namespace

// ---- Output ----

TEST_F(MidiController, CuesGoOutAsMidiBytes) {
    ONEMIDICONTROLLER* d = Bind(0, a_, kSurfaceNone, 3);  // channel 3: status low nibble 2
    std::memset(d->surface.lcdText, 0, sizeof d->surface.lcdText);
    std::memcpy(d->surface.lcdText + 28, "Layer 1", 7);
    struct Row {
        const char* what;
        int16_t command, d1, d2, d3;
        Bytes expected;
    } rows[] = {
        {"note of length 0: the note-on alone, its off comes later", kMidiCueNote, 60, 100, 0, {0x92, 60, 100}},
        {"program", kMidiCueProgram, 5, 0, 0, {0xC2, 5}},
        {"controller", kMidiCueControl, 7, 64, 0, {0xB2, 7, 64}},
        {"pitch centre", kMidiCuePitch, 8192, 0, 0, {0xE2, 0x00, 0x40}},
        {"pitch top", kMidiCuePitch, 16383, 0, 0, {0xE2, 0x7F, 0x7F}},
        {"note on", kMidiCueNoteOn, 61, 90, 0, {0x92, 61, 90}},
        {"note off", kMidiCueNoteOff, 61, 10, 0, {0x82, 61, 10}},
        {"surface fader on its own channel", kMidiCueSurfaceFader, 5, 16383, 0, {0xE5, 0x7F, 0x7F}},
        {"surface controller", kMidiCueSurfaceControl, 1, 48, 65, {0xB1, 48, 65}},
        {"light on, channel 1 whatever the port", kMidiCueLightOn, 24, 127, 0, {0x90, 24, 127}},
        {"light off", kMidiCueLightOff, 24, 0, 0, {0x80, 24, 0}},
        {"data masked to 7 bits", kMidiCueControl, 0x87, 0xFF, 0, {0xB2, 0x07, 0x7F}},
        {"commands that send nothing", 2, 1, 1, 0, {}},
    };
    for (const Row& r : rows) {
        Out(0, r.command, r.d1, r.d2, r.d3);
        EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), r.expected) << r.what;
    }
    // The note of length 0 ends as a message of its own, with its velocity.
    ReleaseAllPendingNoteOffs();
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), Bytes({0x82, 60, 100}));
    EXPECT_EQ(d->lastPitchBend, 16383);
    EXPECT_EQ(d->lastProgram, 5);
    EXPECT_EQ(d->controllerValues[7], 0x7F);

    // LCD: header, offset, the characters (zeros as spaces), F7, in one packet.
    Out(0, kMidiCueLCD, 28, 28);
    Bytes lcd = midi::loopback::TakeSent(Dest(a_));
    ASSERT_EQ(lcd.size(), 36u);
    EXPECT_EQ(Bytes(lcd.begin(), lcd.begin() + 7), Bytes({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 28}));
    EXPECT_EQ(std::string(lcd.begin() + 7, lcd.begin() + 14), "Layer 1");
    EXPECT_EQ(lcd[14], 0x20);
    EXPECT_EQ(lcd.back(), 0xF7);
    EXPECT_STREQ(d->surface.lcdTextSent + 28, "Layer 1");

    // An offset and count reaching past the 112-character text stop at its end.
    Out(0, kMidiCueLCD, 100, 28);
    lcd = midi::loopback::TakeSent(Dest(a_));
    ASSERT_EQ(lcd.size(), 6u + 1 + 12 + 1);
    EXPECT_EQ(lcd.back(), 0xF7);

    // A unit past the unit count sends nothing.
    Out(5, kMidiCueControl, 7, 1);
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(a_)).empty());
}

TEST_F(MidiController, ChannelOffSendsOnlySurfaceCommands) {
    Bind(0, a_, kSurfaceNone, 0);
    Out(0, kMidiCueControl, 7, 64);
    Out(0, kMidiCueNote, 60, 100);
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(a_)).empty());
    Out(0, kMidiCueLightOn, 94, 127);
    Out(0, kMidiCueSurfaceFader, 0, 8192);
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), Bytes({0x90, 94, 127, 0xE0, 0x00, 0x40}));
}

TEST_F(MidiController, NoteWithLengthSendsOnNowAndSchedulesTheOff) {
    Bind(0, a_, kSurfaceNone, 1);
    Out(0, kMidiCueNote, 60, 100, 0, ENCODED_SMPTE_FRAME{0, 0, 1, 0});
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), Bytes({0x90, 60, 100}));
    ReleaseAllPendingNoteOffs();
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), Bytes({0x80, 60, 0}));
}

// ---- Input ----

TEST_F(MidiController, ANoteBecomesACueAtItsNoteOff) {
    ONEMIDICONTROLLER* d = Bind(0, a_, kSurfaceNone, 2);
    EXPECT_TRUE(Play(a_, {0x91, 60, 100}).empty());
    EXPECT_EQ(d->controllerValues[60], 100);
    std::vector<THE_SEQ_CUE> cues = Play(a_, {0x81, 60, 33});
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].DeviceType, kMidiControllerDevice);
    EXPECT_EQ(cues[0].DeviceID, 0);
    EXPECT_EQ(cues[0].Command, kMidiCueNote);
    EXPECT_EQ(cues[0].Data1, 60);
    EXPECT_EQ(cues[0].Data2, 100);  // the note-on's velocity
    EXPECT_EQ(cues[0].Data3, 33);
    // A note-off with no held note makes nothing.
    EXPECT_TRUE(Play(a_, {0x81, 61, 0}).empty());

    struct Row {
        Bytes in;
        int16_t command, d1, d2;
    } rows[] = {
        {{0xB1, 7, 99}, kMidiCueControl, 7, 99},
        {{0xC1, 12}, kMidiCueProgram, 12, -1},
        {{0xE1, 0x00, 0x40}, kMidiCuePitch, 8192, -1},
        {{0xA1, 60, 5}, 8, 60, 5},
    };
    for (const Row& r : rows) {
        cues = Play(a_, r.in);
        ASSERT_EQ(cues.size(), 1u) << r.command;
        EXPECT_EQ(cues[0].Command, r.command);
        EXPECT_EQ(cues[0].Data1, r.d1);
        if (r.d2 >= 0) {  // -1: a message without a second data byte
            EXPECT_EQ(cues[0].Data2, r.d2);
        }
    }
    EXPECT_EQ(d->controllerValues[7], 99);
    EXPECT_EQ(d->lastProgram, 12);
    EXPECT_EQ(d->lastPitchBend, 8192);
    // Another channel is neither recorded nor kept as a value.
    EXPECT_TRUE(Play(a_, {0xB4, 7, 1}).empty());
    EXPECT_EQ(d->controllerValues[7], 99);
    EXPECT_EQ(d->lastMessage.channel, 4);
}

TEST_F(MidiController, MackieMapsEveryChannelButRecordsOnlyItsOwn) {
    Bind(0, a_, kSurfaceMackie, 1);
    // Fader strip 3 on channel 4: mapped, not recorded.
    EXPECT_TRUE(Play(a_, {0xE3, 0x00, 0x10}).empty());
    EXPECT_NEAR(Intensity(3), 2048.0f / 16383.0f, 1e-5);
    // On the unit's own channel it is both.
    std::vector<THE_SEQ_CUE> cues = Play(a_, {0xE0, 0x00, 0x20});
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].Command, kMidiCuePitch);
    EXPECT_NEAR(Intensity(0), 4096.0f / 16383.0f, 1e-5);
    // A plain unit on channel 1 maps nothing from channel 4 (layers start at full intensity).
    Bind(1, b_, kSurfaceFaderBox, 1);
    Play(b_, {0xB3, 82, 0});
    EXPECT_FLOAT_EQ(Intensity(1), 1.0f);
    Play(b_, {0xB0, 82, 0});
    EXPECT_FLOAT_EQ(Intensity(1), 0.0f);
}

// ---- Surface mapping ----

TEST_F(MidiController, MackieBanksPagesAndEncoders) {
    ONEMIDICONTROLLER* d = Bind(0, a_, kSurfaceMackie, 1);
    SURFACE_STATE& s = d->surface;
    Play(a_, {0x90, 44, 127});  // page 4
    EXPECT_EQ(s.page, 4);
    Play(a_, {0x90, 48, 127});
    EXPECT_EQ(s.presetBank, 50);  // 0 wraps to the last bank
    Play(a_, {0x90, 49, 127});
    EXPECT_EQ(s.presetBank, 0);
    Play(a_, {0x90, 49, 0});  // release: nothing
    EXPECT_EQ(s.presetBank, 0);
    Play(a_, {0x90, 49, 127});
    Play(a_, {0x90, 56, 127});
    EXPECT_EQ(RunQueuedPreset(), 18);  // bank 1, third button
    // Bank 50's presets are past the table: nothing is queued.
    s.presetBank = 50;
    Play(a_, {0x90, 54, 127});
    EXPECT_EQ(GetPresetQueueCount(), 0);

    Play(a_, {0x90, 41, 127});  // page 1: groups
    Play(a_, {0x90, 48, 127});
    EXPECT_EQ(s.parameterGroup, 4);
    Play(a_, {0x90, 43, 127});  // page 3: single-parameter index
    Play(a_, {0x90, 48, 127});
    EXPECT_EQ(s.singleParameterIndex, 33);
    Play(a_, {0x90, 49, 127});
    EXPECT_EQ(s.singleParameterIndex, 0);

    struct Delta {
        int value, delta;
    } deltas[] = {{0, 0}, {1, 1}, {7, 7}, {8, 16}, {12, 24}, {13, 39}, {15, 45}, {16, 0}, {64, 0},
                  {65, -1}, {71, -7}, {72, -16}, {75, -22}, {76, -36}, {79, -45}, {80, 0}, {127, 0}};
    for (const Delta& r : deltas) EXPECT_EQ(MackieEncoderDelta(r.value), r.delta) << r.value;

    // Page 3 edits row 0's parameter on the strip's layer, clamped to its range.
    s.singleParameterIndex = 16;  // intensity
    const int param = thePageParameters[16].parameter;
    int32_t minimum = 0, maximum = 0;
    GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(param), &minimum, &maximum);
    SetOrvIIIParamFromController(2, param, minimum + 10);
    Play(a_, {0xB0, 18, 12});  // strip 2, +24
    int32_t v = 0;
    ASSERT_TRUE(GetOrvIIIParamForController(2, param, &v, nullptr));
    EXPECT_EQ(v, minimum + 34);
    Play(a_, {0xB0, 18, 79});
    Play(a_, {0xB0, 18, 79});
    ASSERT_TRUE(GetOrvIIIParamForController(2, param, &v, nullptr));
    EXPECT_EQ(v, minimum);
    // Another page: the encoder changes nothing.
    Play(a_, {0x90, 40, 127});
    Play(a_, {0xB0, 18, 12});
    ASSERT_TRUE(GetOrvIIIParamForController(2, param, &v, nullptr));
    EXPECT_EQ(v, minimum);
}

TEST_F(MidiController, FadersOfTheExtenderAlphaTrackAndFaderBox) {
    Bind(0, a_, kSurfaceMackieExtender, 1);
    Play(a_, {0xE3, 0x00, 0x20});
    EXPECT_NEAR(Intensity(11), 4096.0f / 16383.0f, 1e-5);  // channel 3 of the extender: layer 12
    EXPECT_FLOAT_EQ(Intensity(3), 1.0f);
    Play(a_, {0xE3, 0x2C, 0x02});  // 300: the bottom of the travel
    EXPECT_FLOAT_EQ(Intensity(11), 0.0f);
    Play(a_, {0xE9, 0x00, 0x00});  // channels 8-15 are no strips
    EXPECT_FLOAT_EQ(Intensity(9), 1.0f);
    EXPECT_FLOAT_EQ(Intensity(17), 1.0f);

    ONEMIDICONTROLLER* box = Bind(1, b_, kSurfaceFaderBox, 1);
    Play(b_, {0xB0, 70, 127});
    EXPECT_EQ(RunQueuedPreset(), 5);
    // The button goes back off through the control-panel output.
    ReadMidiInputConvertToCues();
    EXPECT_EQ(midi::loopback::TakeSent(Dest(b_)), Bytes({0xB0, 70, 0}));
    Play(b_, {0xB0, 70, 0});
    EXPECT_EQ(GetPresetQueueCount(), 0);
    const long before = SurfaceTicks();
    Play(b_, {0xB0, 83, 64});
    EXPECT_FLOAT_EQ(Intensity(2), 64.0f / 127.0f);
    EXPECT_GE(box->surface.faderBoxTimers[2], before + 60);

    Bind(0, a_, kSurfaceAlphaTrack, 1);
    Play(a_, {0xE0, 0x00, 0x40});
    EXPECT_NEAR(Intensity(0), 8192.0f / 16383.0f, 1e-5);
    Play(a_, {0x90, 57, 127});
    EXPECT_EQ(RunQueuedPreset(), 3);
}

TEST_F(MidiController, NotePresetsLayerSpeedAndModifierValues) {
    ONEMIDICONTROLLER* d = Bind(0, a_, 83, 1);
    Play(a_, {0x90, 10, 1});  // velocity is not tested
    EXPECT_EQ(RunQueuedPreset(), 309);
    SetCurrentDeviceForController(d, 80);
    Play(a_, {0x90, 0, 100});  // note 0 of the first type is no preset
    EXPECT_EQ(GetPresetQueueCount(), 0);

    SetCurrentDeviceForController(d, kSurfaceModifierCC);
    Play(a_, {0xB0, 7, 99});
    EXPECT_EQ(d->surface.modifierValues[7].load(), 99);

    // A code outside the type list clears the type.
    SetCurrentDeviceForController(d, kSurfaceLayerSpeed);
    EXPECT_EQ(d->typeCode.load(), 0u);
    SetCurrentDeviceForController(d, 513);
    EXPECT_EQ(d->typeIndex.load(), 3);
    EXPECT_EQ(d->typeFlags.load(), kSurfaceAnyChannel);
}

TEST_F(MidiController, SettingsSurviveShutDownAndLoad) {
    Bind(0, a_, kSurfaceMackie, 1);
    Bind(1, b_, 84, 5);
    SendDeviceMessage(kMidiControllerDevice, kDeviceMsgShutDown, nullptr);
    ResetMidiControllersForTests();
    InitTZMidiControllers();
    SendDeviceMessage(kMidiControllerDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMidiController(0)->typeCode.load(), 512u);
    EXPECT_EQ(GetMidiController(0)->typeFlags.load(), 1);
    EXPECT_EQ(GetMidiController(1)->typeCode.load(), 84u);
    EXPECT_EQ(GetMidiController(1)->outputPort.uniqueID, Dest(b_));
    EXPECT_EQ(GetMidiController(1)->outputPort.MidiChannel, 5);

    char text[64];
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiControllerDevice;
    cue.DeviceID = 1;
    cue.Command = kMidiCuePitch;
    cue.Data1 = 0;
    EXPECT_STREQ(GetCommandString(&cue, text), "Pitch Bend -8192");
    EXPECT_STREQ(GetDeviceString(&cue, text), "Midi 2");
}

// ---- Surface feedback ----

TEST_F(MidiController, MackieFeedbackSendsOnlyWhatChanged) {
    ONEMIDICONTROLLER* d = Bind(0, a_, kSurfaceMackie, 1);
    for (int l = 0; l < 8; ++l) GetGLMovie(l)->parameters[7].value.store(l == 3 ? 1.0f : 0.0f);
    auto tick = [&] {
        // Each refresh interval has passed.
        d->surface.faderTimers.fill(0);
        d->surface.selectLightTimer = 0;
        d->surface.lcdTimer = 0;
        DoControllerMidiRealTimeControllers(0);
        ReadMidiInputConvertToCues();
        return midi::loopback::TakeSent(Dest(a_));
    };
    Bytes out = tick();
    // The fader of layer index 3 at full, then the ten timecode digits "PL   00000".
    const Bytes faderAndTimecode = {0xE3, 0x40, 0x7F, 0xB0, 73, 0x10, 0xB0, 72, 0x0C, 0xB0, 71, 0x20, 0xB0, 70, 0x20,
                                    0xB0, 69, 0x20, 0xB0, 68, 0x30, 0xB0, 67, 0x30, 0xB0, 66, 0x30, 0xB0, 65, 0x30,
                                    0xB0, 64, 0x30};
    ASSERT_GE(out.size(), faderAndTimecode.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(faderAndTimecode.size())), faderAndTimecode);
    // Then the two LCD quarters that hold the page-0 text (36 bytes each); the blank ones are not sent.
    ASSERT_EQ(out.size(), faderAndTimecode.size() + 72);
    EXPECT_EQ(out[faderAndTimecode.size() + 6], 0);
    EXPECT_EQ(out[faderAndTimecode.size() + 36 + 6], 28);
    EXPECT_EQ(std::string(out.begin() + static_cast<long>(faderAndTimecode.size()) + 7,
                          out.begin() + static_cast<long>(faderAndTimecode.size()) + 34),
              "Mackie Midi controller v1.0");
    // Nothing changed: nothing is sent.
    EXPECT_TRUE(tick().empty());

    // Selecting layer 3 (index 2): all select lights off, then its light on, on channel 1.
    Play(a_, {0x90, 26, 127});
    GetGLMovie(2)->parameters[37].value.store(1234.0f);
    out = tick();
    Bytes lights;
    for (int i = 0; i < 8; ++i) lights.insert(lights.end(), {0x90, static_cast<uint8_t>(24 + i), 0});
    lights.insert(lights.end(), {0x90, 26, 127});
    // Then only the timecode digits that changed: "PL   01234".
    const Bytes digits = {0xB0, 67, 0x31, 0xB0, 66, 0x32, 0xB0, 65, 0x33, 0xB0, 64, 0x34};
    Bytes expected = lights;
    expected.insert(expected.end(), digits.begin(), digits.end());
    EXPECT_EQ(out, expected);

    // Page 4, bank 2: the top line names presets 33 to 40 and the bottom line their names.
    d->surface.presetBank = 2;
    Play(a_, {0x90, 44, 127});
    out = tick();
    EXPECT_EQ(std::string(d->surface.lcdText, 31), "Page 4 F1->F8 -Presets 33->40  ");
    EXPECT_EQ(std::string(d->surface.lcdText + 56, 2), "< ");
    EXPECT_EQ(std::string(d->surface.lcdTextSent, 31), "Page 4 F1->F8 -Presets 33->40  ");
}

TEST_F(MidiController, FaderBoxAndAlphaTrackFaders) {
    ONEMIDICONTROLLER* box = Bind(0, a_, kSurfaceFaderBox, 1);
    ONEMIDICONTROLLER* alpha = Bind(1, b_, kSurfaceAlphaTrack, 1);
    for (int l = 0; l < 8; ++l) GetGLMovie(l)->parameters[7].value.store(l == 1 ? 1.0f : 0.0f);
    GetGLMovie(0)->parameters[7].value.store(0.5f);
    DoControllerMidiRealTimeControllers(0);
    DoControllerMidiRealTimeControllers(1);
    ReadMidiInputConvertToCues();
    const int half = [] {
        int32_t v = 0;
        GetOrvIIIParamForController(0, 7, &v, nullptr);
        return v;
    }();
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)),
              Bytes({0xB0, 81, static_cast<uint8_t>(half >> 1), 0xB0, 82, 127}));
    const int alphaValue = half << 6;
    EXPECT_EQ(midi::loopback::TakeSent(Dest(b_)),
              Bytes({0xE0, static_cast<uint8_t>(alphaValue & 0x7F), static_cast<uint8_t>((alphaValue >> 7) & 0x7F)}));
    // A fader the user just moved is not echoed until its hold-off has passed.
    Play(a_, {0xB0, 81, 100});
    DoControllerMidiRealTimeControllers(0);
    ReadMidiInputConvertToCues();
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(a_)).empty());
    EXPECT_GT(box->surface.faderBoxTimers[0], SurfaceTicks());
    (void)alpha;
}
