// Sound input through the file-fed input with a manual clock: the device table, the procedure
// table and its dispatch, the preferred stream, the panel's texts and the analysis results.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/visualfx_host.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_input.h"
#include "sound_world.h"

namespace orv {
namespace {

using orvtest::SoundWorld;
using orvtest::WriteFloatWav;

constexpr double kPi = 3.14159265358979323846;

std::atomic<int> gCalls[12];
// The procedure gets no index of its own, so each instance of the template has N built in and
// counts into its own slot of gCalls. That gives distinct functions to register and shows which of
// them ran.
template <int N>
void CountingProc(void*) {
    gCalls[N].fetch_add(1);
}
using BufferProc = void (*)(void*);
// Eleven entries, one more than the ten expected to run, so index 10 is the one that finds no
// place.
constexpr BufferProc kCounting[] = {&CountingProc<0>, &CountingProc<1>, &CountingProc<2>, &CountingProc<3>,
                                    &CountingProc<4>, &CountingProc<5>, &CountingProc<6>, &CountingProc<7>,
                                    &CountingProc<8>, &CountingProc<9>, &CountingProc<10>};

// 48 kHz stereo: channel 0 a cosine of exactly bin 8 of a 512-point spectrum (750 Hz) at 0.5,
// channel 1 a constant -0.25 (all negative).
void WriteTestTone(const std::filesystem::path& path, int frames = 4096) {
    WriteFloatWav(path, 48000, 2, frames, [](int i, int c) {
        // One period is 512 / 8 = 64 frames, so a 512-frame buffer holds exactly eight whole
        // periods, and the sample at frame 64 equals the one at frame 0.
        return c == 0 ? static_cast<float>(0.5 * std::cos(2 * kPi * 8 * i / 512.0)) : -0.25f;
    });
}

TEST(SoundInput, ProceduresRunInOrderOnlyForTheDefaultDeviceAndTheEleventhIsDropped) {
    SoundWorld world;
    // The counters are globals that outlive a test, so they start from zero here for the exact
    // counts below to hold on a repeated run.
    for (auto& c : gCalls) c.store(0);
    // Plug-ins register through the engine's host seam, which the program fills.
    for (BufferProc p : kCounting) EXPECT_EQ(EngineVisualFXHost().SoundInput(nullptr, p), 1);
    world.UseFile(world.File("tone.wav"));
    WriteTestTone(world.File("tone.wav"));
    EXPECT_EQ(SetupCoreAudioSoundInput(), 0);
    ASSERT_NE(GetSoundInputStream(), nullptr);
    // The manual clock delivers nothing until it is advanced. Three steps hand over three buffers,
    // so each of the ten registered procedures must count exactly 3.
    ASSERT_TRUE(GetSoundInputStream()->Advance(3));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gCalls[i].load(), 3) << i;
    // Registering this one also answered 1, so the return value does not tell a caller that the
    // procedure was dropped.
    EXPECT_EQ(gCalls[10].load(), 0);

    SOUND_BUFFER_LIST other;
    other.count = 1;
    appIOInputProc(GetDefaultInputDevice()->deviceID + 1, &other);  // another device's buffers
    appIOInputProc(0, &other);
    // Still 3 after both direct calls: neither the neighbouring id nor 0 is the default device, so
    // the dispatch runs no procedure for them.
    EXPECT_EQ(gCalls[0].load(), 3);
    StopCoreAudioInput();
    EXPECT_FALSE(GetSoundInputStream());
}

TEST(SoundInput, DeviceTableTextsAndPreferredStream) {
    SoundWorld world;
    char text[600];
    EXPECT_EQ(GetCAInputChannelName(text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "no channels");
    GetCAStreamPreferredInputChannelName(text, sizeof text, 0);
    EXPECT_STREQ(text, "Sound Input Off");

    WriteTestTone(world.File("tone.wav"));
    world.UseFile(world.File("tone.wav"));
    // Saved ahead of the set-up, which is where the stored preferred stream is taken up and
    // checked against the device.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SoundInput/PreferredStream", 0, 99);
    ASSERT_EQ(SetupCoreAudioSoundInput(), 0);
    EXPECT_EQ(GetCADefaultPreferredStreamInputIndex(), 0);  // 99 is not a stream of the device
    EXPECT_EQ(GetCANumberInputChannels(), 2);
    // Channel indexes start at 0 but the text counts from 1, so index 1 reads "Ch 2". The 8 bytes
    // per frame are 2 channels of 4-byte floats.
    EXPECT_EQ(GetCAInputChannelName(text, sizeof text, 1), 1);
    EXPECT_STREQ(text, "Ch 2 Sound file tone.wav 48000Hz 32Bit - 1 Frames/packet 2 Channels/Frame 8 Bytes/Frame - - Default");
    // A marker text: index 2 is past the last channel, and the call must answer 0 without writing
    // to the caller's buffer.
    std::strcpy(text, "unchanged");
    EXPECT_EQ(GetCAInputChannelName(text, sizeof text, 2), 0);
    EXPECT_STREQ(text, "unchanged");
    // The answer is the channel count. The dashes in the text are separators, not minus signs: 1
    // stream, 2 channels.
    EXPECT_EQ(GetDefaultDeviceInfo(text, sizeof text), 2);
    EXPECT_STREQ(text, "Sound file - tone.wav -1 streams -2 channels");
    EXPECT_EQ(GetCADefaultPreferredStreamInputChannels(text, sizeof text), 2);
    EXPECT_STREQ(text, "Input");  // the stream has no name of its own
    ASSERT_NE(GetCADefaultDeviceStreamInputName(0), nullptr);

    // The device has one stream, so 0 is the sole valid index and 1 is the first value past the
    // end. A refused index leaves the current choice as it was.
    for (int32_t bad : {-1, 99, 1}) {
        SetCAStreamPreferredInputStream(bad);
        EXPECT_EQ(GetCADefaultPreferredStreamInputIndex(), 0) << bad;
    }
    // A second set-up while on only re-reads the layout.
    EXPECT_EQ(SetupCoreAudioSoundInput(), 0);
    EXPECT_NE(GetSoundInputStream(), nullptr);

    // The stored value is spoiled while the input runs. Stopping must write the stream in use, 0,
    // over the 7.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SoundInput/PreferredStream", 0, 7);
    StopCoreAudioInput();
    int32_t saved = -5;
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SoundInput/PreferredStream", 0, 4, &saved));
    EXPECT_EQ(saved, 0);
}

TEST(SoundInput, FilesThatCannotFeedTheInput) {
    SoundWorld world;
    const auto truncated = world.File("truncated.wav");
    WriteTestTone(truncated, 1000);
    // The file is cut to 44 + 2400 + 5 = 2449 bytes while its header still announces 1000 frames.
    // The reader has to go by the bytes present and drop the 5 left over, which are less than one
    // 8-byte frame.
    std::filesystem::resize_file(truncated, 44 + 8 * 300 + 5);  // 300 whole frames and a part
    platform::audio::SoundFileData data;
    std::string why;
    ASSERT_TRUE(platform::audio::ReadSoundFile(truncated.string(), &data, &why)) << why;
    EXPECT_EQ(data.frames(), 300u);

    const auto empty = world.File("empty.wav");
    // With no frames the file is a bare 44-byte header. It is well formed, yet reading it counts
    // as a failure, like a missing file.
    WriteTestTone(empty, 0);
    EXPECT_FALSE(platform::audio::ReadSoundFile(empty.string(), &data, &why));
    EXPECT_FALSE(platform::audio::ReadSoundFile(world.File("missing.wav").string(), &data, &why));

    // Input switched on from a file that vanished: no device, a status, no crash.
    world.UseFile(world.File("missing.wav"));
    world.StartPanel();
    OrvaneSoundInputTurnOnOff(0, true);
    EXPECT_NE(GetSoundInputStatus(0), 0);
    // The switch keeps what the user asked for even though no device opened; the failure shows in
    // the status instead.
    EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 1);
    EXPECT_EQ(SoundInputInfoText(), "No sound input hardware");
    const auto menu = SoundInputChannelMenu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "No Sound inputs found");
    OrvaneSoundInputTurnOnOff(0, false);
}

TEST(SoundAnalysis, LevelsSamplesAndSpectrumOfOneBuffer) {
    SoundWorld world;
    WriteTestTone(world.File("tone.wav"));
    // A buffer of 512 frames is as long as the spectrum, so a single step of the clock gives the
    // analysis all it needs.
    world.UseFile(world.File("tone.wav"), 512);
    world.StartPanel();
    EXPECT_EQ(IsDeviceRegistered(kSoundInputDevice), 1);
    OrvaneSoundInputTurnOnOff(0, true);
    ASSERT_EQ(GetSoundInputStatus(0), 0);
    EXPECT_EQ(SoundInputInfoText(), "Sound file - tone.wav -1 streams -2 channels");
    ASSERT_TRUE(GetSoundInputStream()->Advance(1));

    EXPECT_NEAR(GetSoundChannelLevel(0), 0.5f, 1e-6);
    EXPECT_NEAR(GetSoundChannelLevel(1), 0.25f, 1e-6);  // magnitude: an all-negative channel is not silent
    int32_t k = 0;
    // The samples are interleaved: the pointer starts at the channel's first sample and k is the
    // step to its next frame, here 2 for stereo.
    const float* ch1 = GetAudioInputdata(1, &k);
    ASSERT_EQ(k, 2);
    for (int f = 0; f < 512; f += 37) EXPECT_EQ(ch1[f * k], -0.25f) << f;
    // The step may be left out by passing null; k from the call above still applies, since both
    // channels share one layout.
    const float* ch0 = GetAudioInputdata(0, nullptr);
    EXPECT_NEAR(ch0[64 * k], 0.5f, 1e-6);  // a whole period of bin 8 later

    // A cosine of bin 8: its packed real part is 2 x 512/2 x 0.5, at rows 16 and 17.
    EXPECT_NEAR(GetSoundSpectrumRow(16), 256.0f * kSpectrumScale, 1e-3);
    EXPECT_NEAR(GetSoundSpectrumRow(17), 256.0f * kSpectrumScale, 1e-3);
    // Rows 14 and 18 belong to the neighbouring bins 7 and 9. They stay at zero because the tone
    // fits the buffer in whole periods and so does not leak into them.
    for (int r : {0, 1, 14, 18, 40, 511}) EXPECT_NEAR(GetSoundSpectrumRow(r), 0.0f, 1e-3) << r;

    OrvaneSoundInputTurnOnOff(0, false);
    // Taking the redraw request also clears it, so the second call answers false.
    EXPECT_TRUE(TakeSoundInputRedraw(0));
    EXPECT_FALSE(TakeSoundInputRedraw(0));
}

TEST(SoundAnalysis, BufferEdgeCases) {
    SoundWorld world;
    world.StartPanel();
    OrvaneSoundInputTurnOnOff(0, true);  // no file chosen: the source is whatever runs here
    ONE_AUDIO_INPUT_DEVICE dev;
    // One frame is 40 channels of 4 bytes, 160 bytes. The buffer sizes below are multiples of it:
    // 4096 * 160 means 4096 frames.
    dev.inputFormat.bytesPerFrame = 4 * 40;
    std::vector<float> big(4096 * 40, 0.0f);
    // i / 40 is the frame number. If the analysis read past frame 511, the level would come out as
    // 0.9 instead of 0.1.
    for (size_t i = 0; i < big.size(); ++i) big[i] = (i / 40 < 512) ? 0.1f : 0.9f;  // frames 512+ louder
    big[3 * 40 + 35] = 1.0f;  // channel 35: beyond the 32 analysed
    SOUND_BUFFER_LIST list;
    list.count = 2;
    list.buffers[0] = {40, static_cast<uint32_t>(big.size() * 4), big.data()};
    std::vector<float> second(512 * 1, 0.7f);
    list.buffers[1] = {1, 512 * 4, second.data()};

    struct Case {
        const char* what;
        uint32_t bufferSize;
        int16_t preferred;
        float level0;
        // The expected step between frames in the analysed samples: 40 channels are cut to 32,
        // while the one-channel buffer gives 1.
        int32_t stride;
    };
    const Case cases[] = {
        {"4096 frames: only the first 512", 4096 * 160, 0, 0.1f, 32},
        {"preferred stream 1 of 2", 4096 * 160, 1, 0.7f, 1},
        {"preferred stream beyond the list: buffer 0", 4096 * 160, 5, 0.1f, 32},
    };
    for (const Case& c : cases) {
        dev.bufferSize = c.bufferSize;
        dev.preferredStream = c.preferred;
        doSomethingInOrvaneIII(&dev, &list);
        EXPECT_NEAR(GetSoundChannelLevel(0), c.level0, 1e-6) << c.what;
        int32_t k = 0;
        GetAudioInputdata(0, &k);
        EXPECT_EQ(k, c.stride) << c.what;
    }
    // A buffer size of 0 skips the analysis; NaN samples count as silence.
    std::vector<float> nan(512 * 40, std::nanf(""));
    list.count = 1;
    list.buffers[0] = {40, static_cast<uint32_t>(nan.size() * 4), nan.data()};
    dev.bufferSize = 0;
    doSomethingInOrvaneIII(&dev, &list);
    // The last case left 0.1 behind. The skipped analysis keeps that result, and the preferred
    // stream of 5 is still beyond the list, so buffer 0 stays the one chosen.
    EXPECT_NEAR(GetSoundChannelLevel(0), 0.1f, 1e-6);
    dev.bufferSize = 512 * 160;
    doSomethingInOrvaneIII(&dev, &list);
    EXPECT_EQ(GetSoundChannelLevel(0), 0.0f);
    // A single NaN going into the transform would spread through the spectrum, so a finite row
    // shows the samples were replaced before it.
    EXPECT_TRUE(std::isfinite(GetSoundSpectrumRow(0)));
    OrvaneSoundInputTurnOnOff(0, false);
}

TEST(SoundAnalysis, SwitchIsSavedAtShutDownAndAppliedAtLoad) {
    {
        // The inner scope ends this world before the next one is built. Both work on the same
        // global registries, which the destructor clears.
        SoundWorld world;
        WriteTestTone(world.File("tone.wav"));
        world.UseFile(world.File("tone.wav"));
        world.StartPanel();
        EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 0);
        EXPECT_EQ(OnOffButtonMessages(1), 0);  // the button's click
        EXPECT_EQ(OnOffButtonMessages(5), 1);
        // Shutting down stores the switch as it stood, on, and also takes the input down, so the
        // stored 1 and the set-up state differ afterwards.
        SendDeviceMessage(kSoundInputDevice, kDeviceMsgShutDown, nullptr);
        uint8_t stored = 0;
        ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "AudioInput/OnOff", 0, 1, &stored));
        EXPECT_EQ(stored, 1);
        EXPECT_FALSE(IsSoundInputSetUp());

        // Clears the switch held in memory, so the 1 read after loading can come only from the
        // stored preference.
        ResetSoundDeviceForTest();
        EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 0);
        SendDeviceMessage(kSoundInputDevice, kDeviceMsgLoadSettings, nullptr);
        EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 1);
        EXPECT_TRUE(IsSoundInputSetUp());
        EXPECT_NE(GetSoundInputStream(), nullptr);
    }
    // With the panel kind disabled nothing registers and the switch reads off.
    SoundWorld world;
    const auto* row = PanelKinds().Find(kPanelAudioInput);
    ASSERT_NE(row, nullptr);
    row->make();
    // The count is set to 0 between declaring the kind and starting the device. StartPanel does
    // both in one go, which is why its steps are written out here.
    SetNumberControlPanelDevices(kSoundInputPanelCode, 0);
    InitOrvaneIIIAudioInputDevice();
    EXPECT_EQ(IsDeviceRegistered(kSoundInputDevice), 0);
    EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 0);
}

}  // namespace
}  // namespace orv
