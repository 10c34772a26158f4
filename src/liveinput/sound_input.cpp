/*
 * Lists the inputs of the chosen source, keeps a record for each device, and runs one stream on
 * the default device whose buffers go to the registered procedures. SetupCoreAudioSoundInput
 * enumerates, fills the records and starts the stream; StopCoreAudioInput ends it and makes the
 * next set-up enumerate again. Each buffer passes through AudioInputCallback and appIOInputProc on
 * the stream's thread, so what that path shares with the rest is atomic. A regular call of
 * CheckSoundInputStream notices a lost JACK input and reopens it once the server runs. Device ids
 * are table positions plus one, and 0 means no device.
 */
#include "liveinput/sound_input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "platform/jack/jack_probe.h"
#include "platform/jack/lost_client_closer.h"

namespace orv {

namespace audio = platform::audio;

namespace {

constexpr uint32_t kFormatLinearPCM = 0x6C70636D;  // 'lpcm'
constexpr uint32_t kFormatFlagsFloatPacked = 0x9;  // float, packed
constexpr int32_t kNoDefaultDevice = -1;

// Kind 0 is a free entry, 1 uses deviceProc and 2 uses bufferProc. The procedure is stored before
// the kind is released, so a reader that sees the kind also sees its procedure.
struct ProcEntry {
    std::atomic<int16_t> kind{0};
    std::atomic<SoundDeviceProc> deviceProc{nullptr};
    std::atomic<SoundBufferProc> bufferProc{nullptr};
};

// Set from a completed set-up until the stop; most of the queries below answer with a fallback
// while it is 0.
std::atomic<uint8_t> haveCAInput{0};
uint32_t theNumberInputOutputDevices = 0;
std::array<uint32_t, kMaxAudioDevices> theDeviceList{};
// Id of the default device, one more than its place in theAudioDevices; 0 when the source reported
// none.
std::atomic<uint32_t> theCAInputDefaultDevice{0};
ONE_AUDIO_INPUT_DEVICE theAudioDevices[kMaxAudioDevices];
ProcEntry theSoundInputProcessingProcedures[kMaxSoundInputProcs];
// Only registrations take this lock. The sound path reads the entries without it and so never
// waits for one.
std::mutex gInstallLock;  // two registrations never take the same free entry

std::unique_ptr<audio::AudioInputStream> gStream;
std::optional<audio::AudioInputSource> gTestSource;
// The source of the last enumeration. Opening and reopening use it again, so a setting changed
// meanwhile cannot pair a device index with another source's list.
audio::AudioInputSource gOpenSource;
std::vector<audio::AudioInputDevice> gLastDevices;

LiveInputSoundSeam gSoundSeam;

// The JACK input whose server went away (the idle pass's own): its device's name, and when it is
// looked after next.
bool gInputLost = false;
bool gToldStuck = false;  // the log said the input stays off for the run
std::string gLostName;
// The zero start value lies in the past, so the first check is not held back.
std::chrono::steady_clock::time_point gNextLook{};

// The closing of that input's stream.
platform::jack::LostClientCloser gCloser;

// Cuts the text to the buffer and terminates it; a null or empty buffer is left alone. The name is
// passed as an argument, so a percent sign in it is not taken as a format.
void CopyText(char* to, size_t size, const std::string& from) {
    if (!to || size == 0) return;
    std::snprintf(to, size, "%s", from.c_str());
}

// The first match wins: the source set by SetSoundInputSource, the environment variable, the
// stored setting, and last RtAudio if a JACK server runs. An environment value that does not parse
// falls through to the setting instead of ending the search.
audio::AudioInputSource ChooseSource() {
    if (gTestSource) return *gTestSource;
    audio::AudioInputSource s;
    if (const char* env = std::getenv("ORVANETZ_SOUND_INPUT"); env && *env && audio::ParseAudioInputSource(env, &s))
        return s;
    char setting[1024] = {};
    if (GetCStringPreferences(kPrefsSettings, "SoundInput/Source", setting, sizeof setting) && setting[0] &&
        audio::ParseAudioInputSource(setting, &s))
        return s;
    s.kind = platform::jack::ServerRuns() ? audio::AudioInputKind::RtAudio : audio::AudioInputKind::None;
    return s;
}

// Reads the devices of the source once per enumeration.
void ReadDevices() {
    // Kept rather than used once, because the stream is opened from this same source later.
    gOpenSource = ChooseSource();
    std::string why;
    gLastDevices = audio::ListAudioInputDevices(gOpenSource, kMaxAudioDevices, &why);
    if (gLastDevices.empty() && !why.empty()) InitPrintfDEBUG_INIT("CA Input --- no devices: %s\n", why.c_str());
}

// The stream layout of each device (one interleaved input stream per device with input).
void ReadStreamLayout() {
    // Each device counts as one interleaved stream that carries all its channels, so stream 0 and
    // the total get the same number. First channels are counted from 1.
    for (size_t k = 0; k < gLastDevices.size() && k < static_cast<size_t>(kMaxAudioDevices); ++k) {
        const audio::AudioInputDevice& d = gLastDevices[k];
        ONE_AUDIO_INPUT_DEVICE& r = theAudioDevices[k];
        std::printf("Audio object -- %s by %s id %x\n", d.name.c_str(), d.maker.c_str(), static_cast<unsigned>(k + 1));
        std::printf("-- Audio input streams -- %d\n", d.inputChannels > 0 ? 1 : 0);
        std::printf("-- Audio output streams -- %d\n", 0);
        if (d.inputChannels <= 0) continue;  // no buffers: the fields stay
        r.streamChannels[0] = static_cast<int16_t>(d.inputChannels);
        r.streamFirstChannel[0] = 1;
        InitPrintfDEBUG_INIT("Audio input streams-- streamID %d - Channel count %d\n", 0, d.inputChannels);
        r.totalChannels = static_cast<int16_t>(d.inputChannels);
        InitPrintfDEBUG_INIT("Audio input streams-- total Channel count %d\n", d.inputChannels);
    }
}

// Runs for each buffer on the input's thread. It wraps the samples in a one-entry list on the
// stack, so a procedure must not keep the list pointer after it returns.
void AudioInputCallback(void*, const float* samples, size_t frames, int channels) {
    const uint32_t id = theCAInputDefaultDevice.load(std::memory_order_acquire);
    ONE_AUDIO_INPUT_DEVICE* dev = GetDefaultInputDevice();
    if (dev && channels > 0) {
        // For 256 frames of 2 channels this is 256 * 2 * 4 = 2048 bytes. The record is written
        // only when the size changes, and through an atomic reference because other threads use
        // the same field.
        const uint32_t bytes = static_cast<uint32_t>(frames * static_cast<size_t>(channels) * sizeof(float));
        std::atomic_ref<uint32_t> size(dev->bufferSize);
        if (size.load(std::memory_order_relaxed) != bytes) size.store(bytes, std::memory_order_relaxed);
    }
    SOUND_BUFFER_LIST list;
    list.count = 1;
    list.buffers[0].channels = static_cast<uint32_t>(channels);
    list.buffers[0].bytes = static_cast<uint32_t>(frames * static_cast<size_t>(std::max(channels, 0)) * sizeof(float));
    list.buffers[0].data = samples;
    appIOInputProc(id, &list);
}

// Opens the input at `index` of the source's device list, records its buffer size in `record` and
// starts it. Null when it does not open (`why` says why); `started` tells whether it runs.
std::unique_ptr<audio::AudioInputStream> OpenAndStartInput(int index, ONE_AUDIO_INPUT_DEVICE& record, bool* started,
                                                          std::string* why) {
    *started = false;
    std::unique_ptr<audio::AudioInputStream> stream = audio::OpenAudioInput(gOpenSource, index, &AudioInputCallback, nullptr, why);
    if (!stream) return nullptr;
    // Stored before the start, so the size is in place when the first buffer arrives;
    // AudioInputCallback then corrects it if the real buffers differ.
    std::atomic_ref<uint32_t>(record.bufferSize)
        .store(static_cast<uint32_t>(stream->bufferFrames()) * record.inputFormat.bytesPerFrame);
    *started = stream->Start();
    return stream;
}

}  // namespace

LiveInputSoundSeam& LiveInputSound() { return gSoundSeam; }

// The order matters: the layout is taken from the list that ReadDevices has just filled.
void NewPropertyGetTest() {
    ReadDevices();
    ReadStreamLayout();
}

// Returns 0, or -1 when no default input was found. Even then the input counts as set up, with
// records to query but no stream.
int32_t SetupCoreAudioSoundInput() {
    // A lost stream may still be closing; this ends that before new devices are listed and a new
    // client is opened.
    gCloser.FinishClosing();
    NewPropertyGetTest();
    // A repeated call while set up has refreshed the device list and the stream layout, but leaves
    // ids, formats and the running stream as they are.
    if (haveCAInput.load()) return 0;
    const size_t n = std::min(gLastDevices.size(), static_cast<size_t>(kMaxAudioDevices));
    theNumberInputOutputDevices = static_cast<uint32_t>(gLastDevices.size());
    InitPrintfDEBUG_INIT("CA Input/output --- device count = %d\n", static_cast<int>(theNumberInputOutputDevices));
    uint32_t def = 0;
    for (size_t i = 0; i < n; ++i) {
        theDeviceList[i] = static_cast<uint32_t>(i + 1);
        // The first device marked as default wins, and its id is its place plus one: the second
        // device gets 2.
        if (gLastDevices[i].isDefaultInput && def == 0) def = static_cast<uint32_t>(i + 1);
    }
    theCAInputDefaultDevice.store(def);
    const int32_t status = def ? 0 : kNoDefaultDevice;
    for (size_t i = 0; i < n; ++i) {
        const audio::AudioInputDevice& d = gLastDevices[i];
        ONE_AUDIO_INPUT_DEVICE& r = theAudioDevices[i];
        r.deviceID = static_cast<uint32_t>(i + 1);
        r.index = static_cast<int16_t>(i);
        CopyText(r.name, sizeof r.name, d.name);
        CopyText(r.maker, sizeof r.maker, d.maker);
        InitPrintfDEBUG_INIT("CA Input --- Device = %ld %s %s\n", static_cast<long>(i + 1), r.maker, r.name);
        // A negative count is taken as no input, which leaves the sizes at 0. Samples are 4-byte
        // floats, so a stereo device has 8 bytes per frame, and 512 frames make a buffer of 4096
        // bytes.
        const uint32_t ch = static_cast<uint32_t>(std::max(d.inputChannels, 0));
        SOUND_STREAM_FORMAT& f = r.inputFormat;
        f.sampleRate = d.sampleRate;
        f.formatID = kFormatLinearPCM;
        f.formatFlags = kFormatFlagsFloatPacked;
        f.bytesPerPacket = 4 * ch;
        f.framesPerPacket = ch ? 1 : 0;
        f.bytesPerFrame = 4 * ch;
        f.channelsPerFrame = ch;
        f.bitsPerChannel = ch ? 32 : 0;
        std::atomic_ref<uint32_t>(r.bufferSize).store(static_cast<uint32_t>(std::max(d.bufferFrames, 0)) * f.bytesPerFrame);
        InitPrintfDEBUG_INIT("CA Input--- deviceBufferSize = %ld\n", static_cast<long>(r.bufferSize));
        InitPrintfDEBUG_INIT("CA --- mSampleRate = %g\n", f.sampleRate);
        InitPrintfDEBUG_INIT("CA --- mFormatFlags = %08lX\n", static_cast<unsigned long>(f.formatFlags));
        InitPrintfDEBUG_INIT("CA --- mBytesPerPacket = %ld\n", static_cast<long>(f.bytesPerPacket));
        InitPrintfDEBUG_INIT("CA --- mFramesPerPacket = %ld\n", static_cast<long>(f.framesPerPacket));
        InitPrintfDEBUG_INIT("CA --- mChannelsPerFrame = %ld\n", static_cast<long>(f.channelsPerFrame));
        InitPrintfDEBUG_INIT("CA --- mBytesPerFrame = %ld\n", static_cast<long>(f.bytesPerFrame));
        InitPrintfDEBUG_INIT("CA --- mBitsPerChannel = %ld\n", static_cast<long>(f.bitsPerChannel));
        if (ch > 0) {
            r.streamCount = 1;
            // The ids are made up from the device's place: the second device's stream is 201.
            r.streamIDs[0] = static_cast<uint32_t>((i + 1) * 100 + 1);
            r.streamFirstChannel[0] = 1;
            InitPrintfDEBUG_INIT("CA Input----- device has  %d streamIDs\n", 1);
            InitPrintfDEBUG_INIT("CA Input--------- streamID %d - %ld - Start %s Channel %d\n", 0,
                                 static_cast<long>(r.streamIDs[0]), r.streamNames[0], 1);
        }
    }
    // StartCoreAudioInput does nothing while this is 0, so it is set first. The preferences come
    // after the loop because the preferred stream is checked against the default device's stream
    // count.
    haveCAInput.store(1);
    LoadSoundInputPrefs();
    StartCoreAudioInput();
    return status;
}

// Opens the default device alone; the result is 1 whether or not a stream runs.
int32_t StartCoreAudioInput() {
    if (!haveCAInput.load()) return 1;
    const uint32_t def = theCAInputDefaultDevice.load();
    const int n = GetNumberAudioDevices();
    for (int i = 0; i < n; ++i) {
        ONE_AUDIO_INPUT_DEVICE& r = theAudioDevices[i];
        // A record already marked ends the search, so a second call does not open another stream.
        if (r.running) break;
        if (r.deviceID != def || def == 0) continue;
        std::string why;
        bool started = false;
        gStream = OpenAndStartInput(i, r, &started, &why);
        if (!gStream)
            InitPrintfDEBUG_INIT("CA Input --- cannot open %s: %s\n", r.name, why.c_str());
        else if (!started)
            InitPrintfDEBUG_INIT("CA Input --- the input of %s did not start\n", r.name);
        // Marked after a failed open too: another start then does not try again until
        // StopCoreAudioInput has cleared the mark.
        r.running = 1;
    }
    return 1;
}

// Ends a pending loss as well, so the idle check does not bring the input back after it was
// switched off. A second call finds nothing set up and returns without saving.
int32_t StopCoreAudioInput() {
    gCloser.FinishClosing();
    gInputLost = false;
    if (!haveCAInput.load()) return 1;
    for (int i = 0; i < kMaxAudioDevices; ++i) {
        ONE_AUDIO_INPUT_DEVICE& r = theAudioDevices[i];
        if (!r.running) continue;
        // After a loss the stream has already gone to gCloser while the record is still marked, so
        // the mark must be cleared even without a stream.
        if (gStream) {
            gStream->Stop();
            gStream.reset();
        }
        r.running = 0;
    }
    // The records and the default id stay, which lets the preferred stream still be read for
    // saving.
    haveCAInput.store(0);
    SaveSoundInputPrefs();
    return 1;
}

// Takes the first free entry for a procedure that wants the device record with each buffer. The
// same procedure registered twice is called twice. The result is 1 even when the table is full, so
// only the log tells of a dropped one.
int32_t InstallTheExternalSoundInputProcessingProc(void*, SoundDeviceProc proc) {
    std::lock_guard lock(gInstallLock);
    for (ProcEntry& e : theSoundInputProcessingProcedures) {
        if (e.kind.load() != 0) continue;
        e.deviceProc.store(proc);
        // Storing the kind last publishes the entry; the other way round the sound thread could
        // meet a kind whose procedure is still null.
        e.kind.store(1, std::memory_order_release);
        return 1;
    }
    InitPrintfDEBUG_INIT("CA Input --- all %d sound input procedures taken: one more dropped\n", kMaxSoundInputProcs);
    return 1;
}

// Works like the registration above, but the procedure receives just the buffers, without the
// device record.
int32_t InstallTheExternalDefaultSoundInputProcessingProc(void*, SoundBufferProc proc) {
    std::lock_guard lock(gInstallLock);
    for (ProcEntry& e : theSoundInputProcessingProcedures) {
        if (e.kind.load() != 0) continue;
        e.bufferProc.store(proc);
        e.kind.store(2, std::memory_order_release);
        return 1;
    }
    InitPrintfDEBUG_INIT("CA Input --- all %d sound input procedures taken: one more dropped\n", kMaxSoundInputProcs);
    return 1;
}

// Calls the procedures one after another in table order on the caller's thread, so a slow one
// delays the rest and the input itself. Buffers from a device other than the current default are
// dropped.
int32_t appIOInputProc(uint32_t device, const SOUND_BUFFER_LIST* input) {
    if (device == 0 || device != theCAInputDefaultDevice.load(std::memory_order_acquire)) return 0;
    ONE_AUDIO_INPUT_DEVICE* record = GetDefaultInputDevice();
    for (ProcEntry& e : theSoundInputProcessingProcedures) {
        switch (e.kind.load(std::memory_order_acquire)) {
        case 1:
            if (SoundDeviceProc p = e.deviceProc.load()) p(record, input);
            break;
        case 2:
            // The cast only fits the procedure's parameter type; the same list goes on to the
            // entries after it.
            if (SoundBufferProc p = e.bufferProc.load()) p(const_cast<SOUND_BUFFER_LIST*>(input));
            break;
        default: break;
        }
    }
    return 0;
}

// Limited to the table size, so callers can loop over theAudioDevices with it.
int GetNumberAudioDevices() {
    return static_cast<int>(std::min<uint32_t>(theNumberInputOutputDevices, kMaxAudioDevices));
}

// Checks against the table and not against the devices found: an index past the last device gives
// a record that may be empty.
ONE_AUDIO_INPUT_DEVICE* GetAudioDevice(int index) {
    return (index >= 0 && index < kMaxAudioDevices) ? &theAudioDevices[index] : nullptr;
}

// Id 3 is entry 2. The records are static, so the pointer stays valid, though a new set-up may
// change what it points to.
ONE_AUDIO_INPUT_DEVICE* GetDefaultInputDevice() {
    const uint32_t def = theCAInputDefaultDevice.load(std::memory_order_acquire);
    if (def == 0 || def > static_cast<uint32_t>(kMaxAudioDevices)) return nullptr;
    return &theAudioDevices[def - 1];
}

bool IsSoundInputSetUp() { return haveCAInput.load() != 0; }

// Adds up the channels of all listed devices, not just the default one, and caps the sum to fit
// the result type.
int16_t GetCANumberInputChannels() {
    int total = 0;
    for (int i = 0; i < GetNumberAudioDevices(); ++i) total += static_cast<int>(theAudioDevices[i].inputFormat.channelsPerFrame);
    return static_cast<int16_t>(std::min(total, 32767));
}

// Channels are numbered from 0 across the devices in order. With 2 channels on the first device
// and 4 on the second, channel 3 is shown as "Ch 2" of the second. The result is 1 only for a
// channel of the default device; a number past the end leaves the text alone.
uint8_t GetCAInputChannelName(char* text, size_t size, int32_t channel) {
    if (!haveCAInput.load()) {
        CopyText(text, size, "no channels");
        return 0;
    }
    int32_t first = 0;
    const uint32_t def = theCAInputDefaultDevice.load();
    for (int i = 0; i < GetNumberAudioDevices(); ++i) {
        const ONE_AUDIO_INPUT_DEVICE& r = theAudioDevices[i];
        const int32_t n = static_cast<int32_t>(r.inputFormat.channelsPerFrame);
        if (channel >= first && channel < first + n) {
            const bool isDefault = r.deviceID == def;
            if (text && size)
                std::snprintf(text, size, "Ch %d %s %s %gHz %ldBit - %ld Frames/packet %ld Channels/Frame %ld Bytes/Frame - %s",
                              channel - first + 1, r.maker, r.name, r.inputFormat.sampleRate,
                              static_cast<long>(r.inputFormat.bitsPerChannel), static_cast<long>(r.inputFormat.framesPerPacket),
                              static_cast<long>(r.inputFormat.channelsPerFrame), static_cast<long>(r.inputFormat.bytesPerFrame),
                              isDefault ? "- Default" : "");
            return isDefault ? 1 : 0;
        }
        first += n;
    }
    return 0;
}

int16_t GetDefaultDeviceInfo(char* text, size_t size) {
    if (!haveCAInput.load()) return 0;
    const ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (!r) return 0;
    if (text && size)
        std::snprintf(text, size, "%s - %s -%d streams -%d channels", r->maker, r->name, r->streamCount, r->totalChannels);
    return r->totalChannels;
}

// Does not ask whether the input is set up, so after a stop it still answers from the kept record.
int16_t GetCADefaultPreferredStreamInputChannels(char* text, size_t size) {
    const ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (!r) return 0;
    const int16_t s = GetCADefaultPreferredStreamInputIndex();
    const char* name = r->streamNames[s];
    CopyText(text, size, name[0] ? name : "Input");
    return r->streamChannels[s];
}

// The result is 0 in every case, so the text is the only answer; without a default device it is
// left alone.
int32_t GetCAStreamPreferredInputChannelName(char* text, size_t size, float) {
    if (!haveCAInput.load()) {
        CopyText(text, size, "Sound Input Off");
        return 0;
    }
    const ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (r) CopyText(text, size, r->streamNames[GetCADefaultPreferredStreamInputIndex()]);
    return 0;
}

// The pointer leads into the device's record, so the caller must not free it.
const char* GetCADefaultDeviceStreamInputName(int32_t stream) {
    if (!haveCAInput.load()) return nullptr;
    const ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (!r || stream < 0 || stream >= kMaxAudioStreams) return nullptr;
    return r->streamNames[stream];
}

// An index outside the stream arrays becomes 0, so callers can use the result as a subscript
// unchecked.
int16_t GetCADefaultPreferredStreamInputIndex() {
    ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (!r) return 0;
    const int16_t s = std::atomic_ref<int16_t>(r->preferredStream).load(std::memory_order_relaxed);
    return (s >= 0 && s < kMaxAudioStreams) ? s : 0;
}

// Checked against the streams the device really has: with one stream, a request for 1 selects 0.
// Without a default device the choice is dropped.
void SetCAStreamPreferredInputStream(int32_t stream) {
    ONE_AUDIO_INPUT_DEVICE* r = GetDefaultInputDevice();
    if (!r) return;
    const int16_t s = (stream >= 0 && stream < r->streamCount) ? static_cast<int16_t>(stream) : 0;
    std::atomic_ref<int16_t>(r->preferredStream).store(s, std::memory_order_relaxed);
}

// The stored number passes through the setter, so one saved for a device with more streams falls
// back to 0.
void LoadSoundInputPrefs() {
    int32_t stream = 0;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SoundInput/PreferredStream", 0, 4, &stream);
    SetCAStreamPreferredInputStream(stream);
}

void SaveSoundInputPrefs() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SoundInput/PreferredStream", 0, GetCADefaultPreferredStreamInputIndex());
}

// The stream stays owned here. A stop or a loss takes it away, so the pointer should not be kept
// between calls.
audio::AudioInputStream* GetSoundInputStream() { return gStream.get(); }

bool IsSoundInputLost() { return gInputLost; }

// One pass does at most one step: it either notices the loss and hands the stream over for
// closing, or tries to reopen. Sources other than RtAudio are not watched.
void CheckSoundInputStream() {
    using Clock = std::chrono::steady_clock;
    if (!haveCAInput.load() || gOpenSource.kind != audio::AudioInputKind::RtAudio) return;
    const Clock::time_point now = Clock::now();
    if (now < gNextLook) return;
    // Calls may come as often as the idle pass runs; the work is done at most twice a second.
    gNextLook = now + std::chrono::milliseconds(500);
    if (!gInputLost) {
        if (!gStream || gStream->IsRunning()) return;
        gLostName = gStream->deviceName();
        // The move leaves gStream empty, which makes GetSoundInputStream answer null while the
        // input is lost.
        gCloser.Close(std::move(gStream));
        gInputLost = true;
        gToldStuck = platform::jack::ClientLibraryStuck();
        if (gToldStuck)
            printToLog(kLogWrite, kLogStartup, 0, 0, "CA Input --- the sound input from %s stopped: %s\n",
                       gLostName.c_str(), platform::jack::kClientLibraryStuckText);
        else
            printToLog(kLogWrite, kLogStartup, 0, 0,
                       "CA Input --- the sound input from %s stopped: its JACK server went away; it starts again when "
                       "the server runs\n",
                       gLostName.c_str());
        return;
    }
    // A client of a new server is only opened once the old stream is closed and libjack has let go
    // of it. The closing, or another part of the program, may find libjack stuck after the loss
    // was told: the input then stays off for the run.
    if (!gCloser.Closed()) return;
    // The flag keeps the message to one line, however many passes find the library stuck.
    if (platform::jack::ClientLibraryStuck()) {
        if (!gToldStuck)
            printToLog(kLogWrite, kLogStartup, 0, 0, "CA Input --- the sound input from %s stays off: %s\n",
                       gLostName.c_str(), platform::jack::kClientLibraryStuckText);
        gToldStuck = true;
        return;
    }
    if (!platform::jack::ServerRuns()) return;
    // Set before the early returns below, so each way of failing waits the two seconds.
    gNextLook = now + std::chrono::seconds(2);  // an open that fails is tried again later
    ONE_AUDIO_INPUT_DEVICE* def = GetDefaultInputDevice();
    if (def == nullptr) return;
    // The device of the same name in the new server's list, else the one at the same place.
    std::string why;
    const std::vector<audio::AudioInputDevice> devices = audio::ListAudioInputDevices(gOpenSource, kMaxAudioDevices, &why);
    // Only the index for opening changes. The record keeps its slot and id, so buffers from the
    // new stream still match the default device. If several devices share the name, the last one
    // is taken.
    int index = def->index;
    for (size_t k = 0; k < devices.size(); ++k)
        if (devices[k].name == def->name) index = static_cast<int>(k);
    bool started = false;
    std::unique_ptr<audio::AudioInputStream> stream = OpenAndStartInput(index, *def, &started, &why);
    // A stream that opened but did not start is destroyed on this return, and the input stays lost
    // for the next try.
    if (!started) return;
    gStream = std::move(stream);
    gInputLost = false;
    printToLog(kLogWrite, kLogStartup, 0, 0, "CA Input --- the sound input from %s is back\n", gLostName.c_str());
}

// Takes effect at the next enumeration; a stream that is already open keeps its source.
void SetSoundInputSource(const audio::AudioInputSource& source) { gTestSource = source; }
void ClearSoundInputSource() { gTestSource.reset(); }

void ResetSoundInputForTest() {
    gCloser.FinishClosing();
    gInputLost = false;
    gToldStuck = false;
    gNextLook = {};
    // The stream goes first, because its callback uses the records and procedures that are cleared
    // below.
    if (gStream) {
        gStream->Stop();
        gStream.reset();
    }
    haveCAInput.store(0);
    theNumberInputOutputDevices = 0;
    theDeviceList.fill(0);
    theCAInputDefaultDevice.store(0);
    for (auto& r : theAudioDevices) r = ONE_AUDIO_INPUT_DEVICE{};
    for (ProcEntry& e : theSoundInputProcessingProcedures) {
        e.kind.store(0);
        e.deviceProc.store(nullptr);
        e.bufferProc.store(nullptr);
    }
    gLastDevices.clear();
    gTestSource.reset();
}

}  // namespace orv
