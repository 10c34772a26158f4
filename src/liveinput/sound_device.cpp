/*
 * Switches the one sound input on and off and turns incoming buffers into samples, channel peaks
 * and a spectrum for other code to poll. InitializeOrvaneIIIAudioInput prepares the transform and
 * installs two callbacks; doSomethingInOrvaneIII then does the work while gOn is set. Results are
 * written without a lock as relaxed atomic floats, so a single value is whole, but a reader may
 * see values from two buffers side by side. The panel's button, its text and the saved setting
 * work on the same TheAudioInputs entry.
 */
#include "liveinput/sound_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "liveinput/input_panels.h"
#include "platform/audio/real_fft.h"
#include "platform/jack/jack_probe.h"
#include "shell/window/GridList.h"

namespace orv {

namespace {

constexpr int kFFTSize = 512;

ONE_SOUND_INPUT TheAudioInputs[1];
std::atomic<int16_t> numSoundInputs{0};
std::atomic<int16_t> currentEdit{0};
std::atomic<uint8_t> gOn{0};

float myAudioInputDataBuffer[kSoundSampleBufferFloats];
std::atomic<int32_t> currentSoundChannelBufferCount{0};
ONE_SOUND_CHANNEL_LEVEL soundInputChannelsData[kSoundMaxChannels];
std::unique_ptr<platform::audio::RealFFT> theFFTSetup;
std::atomic<bool> gFFTReady{false};
float fftMemoryBuffer[kFFTSize];
float splitReal[kFFTSize];
float splitImag[kFFTSize];
float fftOutputData[kSpectrumRows][32];
bool gProcsInstalled = false;
bool gShownLost = false;  // the panel's text follows an input lost and back

int32_t SMPTEAudioInTrampoline(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers) {
    return LiveInputSound().SMPTEAudioIn(device, buffers);
}

// The arrays stay plain floats, which lets GetAudioInputdata hand out a pointer into one, while
// each store through here is still a whole, untorn value.
void StoreRelaxed(float& at, float v) { std::atomic_ref<float>(at).store(v, std::memory_order_relaxed); }
float LoadRelaxed(float& at) { return std::atomic_ref<float>(at).load(std::memory_order_relaxed); }

}  // namespace

short MakeAudioInputControlWindow() {
    return RegisterControlPanel(kSoundInputPanelCode, 1, "Sound Input#Audio Input#Audio#Audio Input",
                                InitOrvaneIIIAudioInputDevice);
}

void InitOrvaneIIIAudioInputDevice() {
    // At most one input is used, whatever the number of panel devices. With none, no transform,
    // callback or device is set up.
    numSoundInputs.store(std::min<short>(GetNumberControlPanelDevices(kSoundInputPanelCode), 1));
    if (numSoundInputs.load() == 0) return;
    InitializeOrvaneIIIAudioInput();
    CONTROL_DEVICE d{};
    d.CommandString = AudioInputCommandString;
    d.DeviceString = AudioInputDeviceString;
    d.DeviceMessages = AudioInputDeviceMessages;
    d.commandCount = 1;
    d.window = GetSoundInputWindowDef();
    RegisterDevice(kSoundInputDevice, &d, 0);
    OpenSoundInputControlPanel();
}

int32_t InitializeOrvaneIIIAudioInput() {
    if (!theFFTSetup) {
        theFFTSetup = std::make_unique<platform::audio::RealFFT>(kFFTSize);
        // The release comes after the transform is built, so a callback that sees the flag set
        // also sees the finished object.
        gFFTReady.store(theFFTSetup->ok(), std::memory_order_release);
    }
    if (!gProcsInstalled) {
        // Set once so that a repeated call does not install the same two callbacks again.
        gProcsInstalled = true;
        InstallTheExternalSoundInputProcessingProc(nullptr, &doSomethingInOrvaneIII);
        InstallTheExternalSoundInputProcessingProc(nullptr, &SMPTEAudioInTrampoline);
    }
    return 1;
}

void OrvaneSoundInputTurnOnOff(int16_t instance, bool on) {
    if (instance != 0) return;
    ONE_SOUND_INPUT& s = TheAudioInputs[0];
    s.status = static_cast<int16_t>(on ? SetupCoreAudioSoundInput() : StopCoreAudioInput());
    // The switch follows the request even when setup fails; the failure stays in status, and
    // SoundInputInfoText reports it for an input that is on.
    s.on = on ? 1 : 0;
    gOn.store(s.on);
    s.redraw = 1;
}

uint8_t GetIsOrvaneSoundInputOn(int16_t instance) { return instance == 0 ? gOn.load() : 0; }
int16_t GetSoundInputStatus(int16_t instance) { return instance == 0 ? TheAudioInputs[0].status : 0; }

// Samples are interleaved, so the caller must step by the returned count. With 2 channels, channel
// 1's frame 3 is entry 6 from the returned pointer, entry 7 of the buffer.
float* GetAudioInputdata(int32_t channel, int32_t* count) {
    if (count) *count = currentSoundChannelBufferCount.load(std::memory_order_relaxed);
    const int32_t c = std::clamp(channel, 0, kSoundMaxChannels - 1);
    return &myAudioInputDataBuffer[c];
}

float GetSoundChannelLevel(int32_t channel) {
    if (channel < 0 || channel >= kSoundMaxChannels) return 0.0f;
    return LoadRelaxed(soundInputChannelsData[channel].level);
}

float GetSoundSpectrumRow(int32_t row) {
    if (row < 0 || row >= kSpectrumRows) return 0.0f;
    return LoadRelaxed(fftOutputData[row][0]);
}

int32_t doSomethingInOrvaneIII(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers) {
    if (!gFFTReady.load(std::memory_order_acquire) || !gOn.load(std::memory_order_relaxed) || !device || !buffers)
        return 0;
    const uint32_t bufferSize = std::atomic_ref<uint32_t>(device->bufferSize).load(std::memory_order_relaxed);
    const uint32_t bytesPerFrame = device->inputFormat.bytesPerFrame;
    if (bufferSize == 0 || bytesPerFrame == 0 || buffers->count == 0) return 0;
    // With several buffers the device's preferred stream is used; a negative or too large choice
    // falls back to the first.
    uint32_t which = 0;
    if (buffers->count > 1) {
        const int16_t preferred = std::atomic_ref<int16_t>(device->preferredStream).load(std::memory_order_relaxed);
        if (preferred >= 0 && static_cast<uint32_t>(preferred) < buffers->count) which = static_cast<uint32_t>(preferred);
    }
    const SOUND_BUFFER& b = buffers->buffers[which];
    if (!b.data || b.channels == 0) return 0;
    const int32_t stride = static_cast<int32_t>(b.channels);
    const int32_t k = std::min(stride, kSoundMaxChannels);
    currentSoundChannelBufferCount.store(k, std::memory_order_relaxed);
    // Frames as the device says, never beyond what the buffer holds.
    const uint32_t held = b.bytes / (sizeof(float) * b.channels);
    // Takes the smallest of three limits so that no loop runs past the incoming data. For example,
    // 4096 bytes of stereo floats hold 512 frames.
    const int32_t F = static_cast<int32_t>(std::min({bufferSize / bytesPerFrame, held, static_cast<uint32_t>(kSoundMaxFrames)}));
    for (int32_t c = 0; c < k; ++c) soundInputChannelsData[c].peak = 0.0f;
    for (int32_t f = 0; f < F; ++f) {
        const float* frame = b.data + static_cast<size_t>(f) * static_cast<size_t>(stride);
        for (int32_t c = 0; c < k; ++c) {
            float v = frame[c];
            if (!std::isfinite(v)) v = 0.0f;
            // Packed with k, not with the incoming stride: channels beyond kSoundMaxChannels are
            // dropped and the rest stay adjacent.
            StoreRelaxed(myAudioInputDataBuffer[f * k + c], v);
            const float magnitude = std::fabs(v);
            if (magnitude > soundInputChannelsData[c].peak) soundInputChannelsData[c].peak = magnitude;
        }
        fftMemoryBuffer[f] = std::isfinite(frame[0]) ? frame[0] : 0.0f;
    }
    // The peak is built up privately and published as the level after the last frame, so readers
    // do not see a half-scanned buffer's peak.
    for (int32_t c = 0; c < k; ++c) StoreRelaxed(soundInputChannelsData[c].level, soundInputChannelsData[c].peak);
    theFFTSetup->Forward(fftMemoryBuffer, splitReal, splitImag);
    // Two neighbouring rows share one bin, so rows 6 and 7 both show the scaled real part of bin
    // 3. Rows from F upward keep their earlier values.
    for (int32_t r = 0; r < F; ++r) StoreRelaxed(fftOutputData[r][0], splitReal[r / 2] * kSpectrumScale);
    return 0;
}

char* AudioInputCommandString(THE_SEQ_CUE*, char* text) {
    if (GetCurrentDrawItem() && text && text[0]) return nullptr;
    return text;
}

char* AudioInputDeviceString(THE_SEQ_CUE* cue, char* text) {
    // Writes up to 64 bytes including the terminator, so the caller's buffer must be that large.
    // Device numbers count from 0 and are shown from 1.
    if (text) std::snprintf(text, 64, "SGA ound Input %d", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

short AudioInputDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    ONE_SOUND_INPUT& s = TheAudioInputs[0];
    switch (message) {
    case kDeviceMsgLoadSettings: {
        uint8_t on = 0;
        // If the preference key is not found, a one-byte settings block is tried, and without
        // either the input stays off.
        if (!GetIntegerWithKeyIndexPreferences(kPrefsSettings, "AudioInput/OnOff", 0, 1, &on)) {
            SettingsBlock legacy = LoadSettingsResource(SettingsType("inPT"), 2000);
            if (legacy && legacy->size() == 1) on = (*legacy)[0];
        }
        s.on = on ? 1 : 0;
        // Set before the stream is started, because the callback discards buffers while gOn is 0.
        gOn.store(s.on);
        if (s.on) s.status = static_cast<int16_t>(SetupCoreAudioSoundInput());
        return 0;
    }
    case kDeviceMsgShutDown:
        // Shutting down stops the stream but leaves s.on alone, so an input that was on is saved
        // as on and starts again with the next load.
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "AudioInput/OnOff", 0, s.on);
        StopCoreAudioInput();
        return 0;
    case kDeviceMsgRowHeight: return SoundInputPanelHeight();
    default:
        return 0;
    }
}

short OnOffButtonMessages(short message) {
    ONE_SOUND_INPUT& s = TheAudioInputs[0];
    switch (message) {
    case 1:
        OrvaneSoundInputTurnOnOff(0, !s.on);
        return 0;
    case 5:
        return s.on;
    default:
        return 0;
    }
}

// Messages 1 and 4 read the current value, 2 and 3 replace it; the value is stored without a range
// check.
short SoundInputSetCurrentEdit(short message, short value) {
    switch (message) {
    case 1:
    case 4:
        return currentEdit.load();
    case 2:
    case 3:
        currentEdit.store(value);
        return 0;
    default:
        return 0;
    }
}

std::string SoundInputInfoText() {
    const ONE_SOUND_INPUT& s = TheAudioInputs[0];
    if (!s.on) return {};
    // The order matters: a failed setup is reported before a lost connection, and device details
    // are asked for only when neither applies.
    if (s.status != 0) return "No sound input hardware";
    // Short enough for the panel's box.
    if (IsSoundInputLost()) return platform::jack::ClientLibraryStuck() ? "Lost: restart program" : "Lost: waiting for JACK";
    char text[600] = {};
    GetDefaultDeviceInfo(text, sizeof text);
    return text;
}

std::vector<SoundChannelMenuItem> SoundInputChannelMenu() {
    std::vector<SoundChannelMenuItem> items;
    const int16_t n = GetCANumberInputChannels();
    // The heading row carries the value 0, the same as the first channel, so the value alone does
    // not tell them apart. Without channels it is the sole row.
    items.push_back({n > 0 ? "(- Sound Inputs" : "No Sound inputs found", 0});
    for (int32_t c = 0; c < n; ++c) {
        char text[800] = {};
        GetCAInputChannelName(text, sizeof text, c);
        items.push_back({text, c});
    }
    return items;
}

bool TakeSoundInputRedraw(int16_t instance) {
    if (instance != 0) return false;
    bool r = TheAudioInputs[0].redraw != 0;
    // Flipping the remembered state makes each loss or return ask for one redraw, even if nothing
    // else set the flag.
    if (IsSoundInputLost() != gShownLost) {
        gShownLost = !gShownLost;
        r = true;
    }
    TheAudioInputs[0].redraw = 0;
    return r;
}

void ResetSoundDeviceForTest() {
    TheAudioInputs[0] = ONE_SOUND_INPUT{};
    gOn.store(0);
    numSoundInputs.store(0);
    currentEdit.store(0);
    currentSoundChannelBufferCount.store(0);
    std::memset(myAudioInputDataBuffer, 0, sizeof myAudioInputDataBuffer);
    for (ONE_SOUND_CHANNEL_LEVEL& c : soundInputChannelsData) c = ONE_SOUND_CHANNEL_LEVEL{};
    std::memset(fftOutputData, 0, sizeof fftOutputData);
    // Lets the next initialization install the callbacks again; the transform itself is kept.
    gProcsInstalled = false;
    gShownLost = false;
}

}  // namespace orv
