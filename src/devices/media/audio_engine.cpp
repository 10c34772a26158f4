/*
 * Owns the output devices that audio channels and movie sound play through, all kept in one Engine
 * object. SetupCoreAudioPlayback opens a stream per candidate device, has its channels laid out as
 * stereo outputs and starts those that can be used. From then on each stream calls appIOProc,
 * which mixes file channels and movie voices only while the device's started flag is set.
 * CheckCoreAudioDevices has to be called regularly, because it notices a stream that stopped and
 * reopens one lost with its JACK server. StopCoreAudioPlayback ends playback and should run before
 * the program exits.
 */
#include "devices/media/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/media/audio_files.h"
#include "engine/sound_voice.h"
#include "platform/jack/jack_probe.h"
#include "platform/jack/lost_client_closer.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Menus.h"

namespace orv {

namespace audio = platform::audio;

namespace {

constexpr short kOutputMenuID = 2400;

// All state of the engine. Members are destroyed in reverse order, so devices and movieScratch,
// which the callbacks use, also have to stay declared before streams.
struct Engine {
    // First: destroyed after the streams whose callbacks mix them.
    std::array<SoundVoice, kCAMovieVoices> movieVoices;
    // Room for 8192 stereo frames, since the callback must not allocate memory while it runs.
    std::vector<float> movieScratch = std::vector<float>(8192 * 2, 0.0f);  // made before any callback
    // Index into outputs, or -1 for none. The audio thread reads it, so it is stored with release
    // order after the table it points into has been filled.
    std::atomic<int> movieOutput{-1};
    // 1 from the moment at least one usable device was set up until playback is stopped. Starting,
    // checking and the output names all depend on it.
    std::atomic<uint8_t> haveCA{0};
    int numberDevices = 0;
    std::array<AUDIO_OUTPUT_DEVICE, kMaxCADevices> devices;
    std::array<std::unique_ptr<audio::AudioOutputStream>, kMaxCADevices> streams;
    // The closing of each device's stream that stopped on its own (its JACK server went away): a
    // device is opened again only once its old stream is closed.
    std::array<platform::jack::LostClientCloser, kMaxCADevices> closers;
    // What each device was opened with, so that a device lost with its JACK server is opened
    // again the same way when a server of that name runs again.
    std::array<audio::AudioStreamFormat, kMaxCADevices> formats;
    // True for a device whose stream came from RtAudio under a name beginning with "JACK". Only
    // such a device is ever opened again after a loss.
    std::array<bool, kMaxCADevices> overJack{};
    // Set once the log has told that the server came back with another format, so that the attempt
    // every 2 seconds does not repeat the message.
    std::array<bool, kMaxCADevices> toldOtherFormat{};
    // Whether the log said that a lost device stays silent for the run (JACK's client library stuck).
    std::array<bool, kMaxCADevices> toldStuck{};
    // Earliest time of the next attempt to reopen; one value serves all lost devices.
    std::chrono::steady_clock::time_point nextReopen{};
    std::array<AUDIO_OUTPUT_STREAM, kMaxCAStreams> streamRecords;
    int numberStreams = 0;
    std::array<MY_AUDIO_OUTPUT, kMaxCAOutputs> outputs;
    int numberOutputs = 0;
    std::vector<CoreAudioCandidate> testCandidates;
    bool haveTestCandidates = false;
};

Engine& E() {
    static Engine e;
    return e;
}

// The movie players' voices, on the movie output of this device.
void MixMovieVoices(const AUDIO_OUTPUT_DEVICE* device, float* out, size_t frames, int channels) {
    Engine& e = E();
    const int n = e.movieOutput.load(std::memory_order_acquire);
    if (n < 0 || n >= e.numberOutputs) return;
    const MY_AUDIO_OUTPUT& o = e.outputs[static_cast<size_t>(n)];
    // Every device's callback gets here, but only the one that owns the movie output goes on. The
    // second test makes sure that both samples of the pair lie inside a frame.
    if (o.deviceID != device->deviceID || o.channelOffset + 2 > channels) return;
    if (frames * 2 > e.movieScratch.size()) return;  // larger than any buffer asked for: skipped
    bool any = false;
    // With no voice attached the clearing and adding below are skipped, which keeps the usual
    // callback short.
    for (const SoundVoice& v : e.movieVoices) any = any || v.attached();
    if (!any) return;
    float* stereo = e.movieScratch.data();
    // Voices are first gathered in a cleared stereo buffer, because the device's frames may have
    // more than two channels and voices deal in pairs.
    std::fill(stereo, stereo + frames * 2, 0.0f);
    for (SoundVoice& v : e.movieVoices) v.Mix(stereo, frames);
    // With offset 2 on a 4-channel device, frame f lands in out[4f + 2] and out[4f + 3]. The
    // samples are added, so file channels playing on the same pair are still heard.
    float* dst = out + o.channelOffset;
    for (size_t f = 0; f < frames; ++f, dst += channels) {
        dst[0] += stereo[2 * f];
        dst[1] += stereo[2 * f + 1];
    }
}

// The device's callback: only a started device hands its buffer to the mixer.
void appIOProc(void* client, float* out, size_t frames, int channels) {
    // The client pointer is the device's record inside Engine, which stays in place for the whole
    // run. The acquire load pairs with the release stores of started, and the movie voices come
    // second because they add to what the file mixer left in the buffer.
    auto* device = static_cast<AUDIO_OUTPUT_DEVICE*>(client);
    if (device == nullptr || device->started.load(std::memory_order_acquire) == 0) return;
    filePlayCallback(device, out, frames, channels);
    MixMovieVoices(device, out, frames, channels);
}

std::vector<CoreAudioCandidate> Candidates() {
    // A list set by a test replaces the choice altogether, even an empty one. Otherwise the
    // "audio/backend" preference decides and there is exactly one candidate.
    if (E().haveTestCandidates) return E().testCandidates;
    char setting[32] = {};
    GetCStringPreferences(kPrefsSettings, "audio/backend", setting, sizeof setting);
    std::string how;
    CoreAudioCandidate c;
    c.kind = audio::ChooseAudioBackend(setting, &how);
    StartupLogDetail("CA Out --- backend %s (%s)\n", audio::AudioBackendName(c.kind), how.c_str());
    return {c};
}

// Samples are 4-byte floats, so a stereo device logs 8 bytes per frame. A negative n prints a dash
// with no number.
void LogFormat(const char* head, int n, const AUDIO_OUTPUT_DEVICE& d) {
    StartupLogDetail("%s%s rate = %g - ID = %.4s - flags = %08lX - bytes/pkt = %ld - fr/pkt = %ld - ch/fr = %ld - "
                         "byte/fr = %ld - bits/ch = %ld \n",
                         head, n < 0 ? " -" : (" " + std::to_string(n) + " -").c_str(), d.formatRate, "lpcm", 0x29UL,
                         static_cast<long>(4 * d.channelsPerFrame), 1L, static_cast<long>(d.channelsPerFrame),
                         static_cast<long>(4 * d.channelsPerFrame), 32L);
}

}  // namespace

// Has to be called before SetupCoreAudioPlayback, which reads the list only once per set-up.
// ResetCoreAudioForTests takes it back.
void SetCoreAudioCandidatesForTests(std::vector<CoreAudioCandidate> candidates) {
    E().testCandidates = std::move(candidates);
    E().haveTestCandidates = true;
}

// Opens every candidate, keeps the streams that fit and starts them. A call while playback is up
// does nothing. The result is -1 if any device could not be opened, even when another one plays,
// so GetHaveCA is the way to ask whether there is sound.
short SetupCoreAudioPlayback() {
    Engine& e = E();
    if (e.haveCA.load() != 0) return 0;
    const std::vector<CoreAudioCandidate> candidates = Candidates();
    e.numberDevices = static_cast<int>(std::min<size_t>(candidates.size(), kMaxCADevices));
    StartupLogDetail("CA Out --- device count = %d\n", e.numberDevices);
    short status = 0;
    bool anyUsable = false;
    for (int i = 0; i < e.numberDevices; ++i) {
        const CoreAudioCandidate& c = candidates[static_cast<size_t>(i)];
        AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        // IDs count from 1. Outputs refer to their device by this ID and not by its index.
        d.deviceID = static_cast<uint32_t>(i + 1);
        d.index = static_cast<int16_t>(i);
        d.started.store(0);
        d.lost.store(0);
        audio::AudioStreamFormat f;
        f.sampleRate = c.sampleRate;
        f.channels = c.channels;
        f.bufferFrames = c.bufferFrames;
        f.manualClock = c.manualClock;
        f.name = "OrvaneTZ Audio";
        std::string why;
        // The stream is opened now to learn its format; its callback mixes nothing until the
        // device is started below.
        auto stream = audio::OpenAudioOutput(c.kind, f, appIOProc, &d, &why);
        // Only a failed RtAudio stream is replaced by the None backend. The rate is set to 44100
        // so that the replacement can meet the rate test for usable devices below.
        if (!stream && c.kind == audio::AudioBackendKind::RtAudio) {
            StartupLogDetail("CA Out --- %s; the stand-in plays instead\n", why.c_str());
            f.sampleRate = 44100;
            stream = audio::OpenAudioOutput(audio::AudioBackendKind::None, f, appIOProc, &d, &why);
        }
        // The reason is kept as the device's name and the loop goes on, so one bad device does not
        // keep the others from playing.
        if (!stream) {
            status = -1;
            std::snprintf(d.name, sizeof d.name, "%s", why.c_str());
            StartupLogDetail("CA Out---******** Device = %d cannot be opened: %s\n", i + 1, why.c_str());
            continue;
        }
        std::snprintf(d.name, sizeof d.name, "%s", stream->deviceName().c_str());
        std::snprintf(d.manufacturer, sizeof d.manufacturer, "%s", c.manufacturer.c_str());
        // Five bytes, so the terminating zero is copied along with the four letters.
        std::memcpy(d.transportType, stream->kind() == audio::AudioBackendKind::None ? "virt" : "jack", 5);
        StartupLogDetail("CA Out---******** Device = %ld %s %s '%.4s'\n", static_cast<long>(i + 1), d.manufacturer,
                             d.name, d.transportType);
        d.formatRate = stream->sampleRate();
        d.nominalRate = d.formatRate;
        d.channelsPerFrame = stream->channels();
        d.totalOutputChannels = static_cast<int16_t>(d.channelsPerFrame);
        // Size in bytes: 512 frames of 2 channels make 512 * 2 * 4 = 4096. A frame count of 0 is
        // counted as 1, so the size does not become 0 for that reason.
        d.bufferSize = static_cast<uint32_t>(std::max(c.bufferFrames, 1) * d.channelsPerFrame * 4);
        d.streamCount = 1;
        LogFormat("CA Out------- Device format -", -1, d);
        StartupLogDetail("CA Out--- deviceBufferSize = %ld, nominal Sample Rate %g\n", static_cast<long>(d.bufferSize),
                             d.nominalRate);
        StartupLogDetail("CA Out------- number buffers = %d\n", 1);
        StartupLogDetail("CA Out----- buffer %d has %d channels\n", 1, d.channelsPerFrame);
        StartupLogDetail("CA Out-------- total channel count = %d\n", d.totalOutputChannels);
        StartupLogDetail("CA Out----- device has  %d streamIDs\n", 1);
        StartupLogDetail("CA Out--------- streamID %d - %ld - Start Channel %d\n", 1, static_cast<long>(d.deviceID), 1);
        // Only exactly 44100 Hz with at least two channels is played. A device at 48000 Hz appears
        // in the list and the log, but its stream is closed again.
        d.usable = d.formatRate == 44100.0 && d.channelsPerFrame > 1 && d.bufferSize != 0 ? 1 : 0;
        if (d.usable) {
            // Saves the format as it was finally used, with the replacement's rate if that was
            // needed, for CheckCoreAudioDevices to reopen with.
            e.formats[static_cast<size_t>(i)] = f;
            e.overJack[static_cast<size_t>(i)] = stream->kind() == audio::AudioBackendKind::RtAudio &&
                                                 stream->deviceName().rfind("JACK", 0) == 0;
            e.toldOtherFormat[static_cast<size_t>(i)] = false;
            e.streams[static_cast<size_t>(i)] = std::move(stream);
            anyUsable = true;
        } else {
            // Not used: closed again at once, so it never calls back.
            stream->Stop();
        }
    }
    if (anyUsable) {
        // The order matters. The outputs must be laid out before a started device lets its
        // callback read them, and haveCA must be 1 because StartCoreAudioPlayback returns at once
        // without it.
        SetUpMyAudioBuffersAndStreams();
        e.haveCA.store(1);
        StartCoreAudioPlayback();
    } else {
        // Outputs are listed anyway, so that the panel's menu shows them disabled.
        SetUpMyAudioBuffersAndStreams();
    }
    return status;
}

// Rebuilds both tables from the devices in two passes: first one flat list of streams, then each
// stream cut into stereo pairs. Output numbers follow this order, so a channel's saved output
// number means the same pair only as long as devices and widths stay the same.
void SetUpMyAudioBuffersAndStreams() {
    Engine& e = E();
    e.numberStreams = 0;
    for (int i = 0; i < e.numberDevices; ++i) {
        AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        for (int s = 0; s < d.streamCount && e.numberStreams < kMaxCAStreams; ++s) {
            AUDIO_OUTPUT_STREAM& r = e.streamRecords[static_cast<size_t>(e.numberStreams)];
            r = AUDIO_OUTPUT_STREAM{&d, d.deviceID, static_cast<int16_t>(d.channelsPerFrame), 1, static_cast<int16_t>(s)};
            StartupLogDetail("CA -- OutputStreams %d - ID %d channels %d - %s %s\n", e.numberStreams,
                                 static_cast<int>(r.streamID), r.channels, d.name, d.manufacturer);
            ++e.numberStreams;
        }
    }
    StartupLogDetail("CA -- %d OutputStreams\n", e.numberStreams);
    e.numberOutputs = 0;
    for (int t = 0; t < e.numberStreams; ++t) {
        AUDIO_OUTPUT_STREAM& st = e.streamRecords[static_cast<size_t>(t)];
        const AUDIO_OUTPUT_DEVICE& d = *st.device;
        int pair = 0;
        // A stream of 6 channels gives pairs at offsets 0, 2 and 4. One of 3 gives a pair at 0 and
        // a second at 2, which is listed but not compatible since 2 + 2 exceeds 3.
        for (int k = 0; k < st.channels && e.numberOutputs < kMaxCAOutputs;) {
            MY_AUDIO_OUTPUT& o = e.outputs[static_cast<size_t>(e.numberOutputs)];
            o = MY_AUDIO_OUTPUT{};
            o.number = e.numberOutputs;
            o.deviceID = d.deviceID;
            o.streamIndex = st.index;
            // Points into the fixed array streamRecords, so the address stays good; the next
            // rebuild overwrites the record in place.
            o.stream = &st;
            // A mono stream cannot take a stereo pair. It still gets an entry, so that the menu
            // shows it disabled.
            if (st.channels == 1) {
                o.channels = 1;
                o.compatible = 0;
                std::snprintf(o.name, sizeof o.name, "Ch %d - %.100s %.100s", t, d.name, d.manufacturer);
                StartupLogDetail("CA -- ID %d MyOutput xxxxxxx %d - mono not compatible - channels %d offset %d - %s %s\n",
                                     static_cast<int>(d.deviceID), o.number, 1, 0, d.name, d.manufacturer);
                k += 1;
            } else {
                o.channels = 2;
                o.channelOffset = static_cast<int16_t>(k);
                o.streamNumber = static_cast<int16_t>(t);
                o.pairNumber = static_cast<int16_t>(pair++);
                char stream[32];
                std::snprintf(stream, sizeof stream, "Stream %d", t);
                std::snprintf(o.name, sizeof o.name, "%s Ch %d~%d %.100s %.100s", stream, k + 1, k + 2, d.name, d.manufacturer);
                // The last pair of an odd stream would reach past the frame: never compatible.
                o.compatible = d.formatRate == 44100.0 && d.bufferSize != 0 && k + 2 <= st.channels ? 1 : 0;
                StartupLogDetail("CA -- ID %d %s MyOutput %d - channels %d offset %d - %s %s\n",
                                     static_cast<int>(d.deviceID), o.compatible ? "" : "Not Compatible", o.number, 2, k,
                                     d.name, d.manufacturer);
                k += 2;
            }
            ++e.numberOutputs;
        }
    }
    // Movie sound goes to the first compatible output, or nowhere if there is none.
    int movie = -1;
    for (int n = 0; n < e.numberOutputs && movie < 0; ++n)
        if (e.outputs[static_cast<size_t>(n)].compatible) movie = n;
    e.movieOutput.store(movie, std::memory_order_release);
    StartupLogDetail("\nCA Out --- total audio outputs = %d\n", e.numberOutputs);
    for (int n = 0; n < e.numberOutputs; ++n) {
        const MY_AUDIO_OUTPUT& o = e.outputs[static_cast<size_t>(n)];
        StartupLogDetail("CA -- MyOutput %d ( %s ) - channels %d name %s output(  %d channels, offset %d, streamIndex "
                             "%d,  streamDevIndex %d, deviceBufferStreamIndex %d\n",
                             n, o.compatible ? "compatible" : "Not Compatible", o.channels, o.name, o.channels,
                             o.channelOffset, o.streamNumber, o.streamIndex, o.pairNumber);
    }
}

// Starts every usable device that is not running yet, so calling it again does no harm. It returns
// 1 in each case; whether a device failed shows in its startError.
short StartCoreAudioPlayback() {
    Engine& e = E();
    if (e.haveCA.load() == 0) return 1;
    for (int i = 0; i < e.numberDevices; ++i) {
        AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        audio::AudioOutputStream* s = e.streams[static_cast<size_t>(i)].get();
        if (!d.usable || d.started.load() || s == nullptr) continue;
        d.callbackError = 0;
        StartupLogDetail("CA IOProc -- Device %d Error = %d\n", i, d.callbackError);
        const bool running = s->IsRunning() || s->Start();
        d.startError = running ? 0 : -1;
        StartupLogDetail("CA Device Start -- Device %d Error = %d\n", i, d.startError);
        // The flag goes up only when the stream runs, because CheckCoreAudioDevices takes a
        // started device with a stopped stream for a lost one.
        if (running) d.started.store(1, std::memory_order_release);
    }
    return 1;
}

// Ends the closing of lost streams first, even when no playback is up, and then stops the devices.
// The stream objects stay in their slots until a new set-up replaces them.
short StopCoreAudioPlayback() {
    Engine& e = E();
    // A stream lost with its JACK server may still be closing (its server went away just before
    // the quit): the closing ends here, or JACK is marked unusable, before the program ends. Left
    // running, it would be cut off inside libjack by the program's own exit.
    for (platform::jack::LostClientCloser& c : e.closers) c.FinishClosing();
    if (e.haveCA.load() == 0) return 1;
    for (int i = 0; i < e.numberDevices; ++i) {
        AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        if (!d.started.load()) continue;
        // Cleared before the stream is stopped, so the callback mixes nothing more and the stop is
        // not mistaken for a loss.
        d.started.store(0, std::memory_order_release);
        if (auto& s = e.streams[static_cast<size_t>(i)]) s->Stop();
    }
    e.haveCA.store(0);
    return 1;
}

uint8_t GetHaveCA() { return E().haveCA.load(); }

// Null for a number outside the table, such as an output saved when there were more devices. An
// entry may also be incompatible, so callers should look at that field as well.
MY_AUDIO_OUTPUT* GetPlaybackAudioOutputBuffer(int n) {
    Engine& e = E();
    if (n < 0 || n >= e.numberOutputs) return nullptr;
    return &e.outputs[static_cast<size_t>(n)];
}

// The buffer must hold 256 characters. Without running playback the text is "no channels" even for
// an output that is in the table.
short GetCAOutputChannelName(char* buf, int n) {
    if (buf == nullptr) return 0;
    const MY_AUDIO_OUTPUT* o = GetPlaybackAudioOutputBuffer(n);
    std::snprintf(buf, 256, "%s", GetHaveCA() && o != nullptr ? o->name : "no channels");
    return 0;
}

// Offers all outputs in a pop-up menu and returns 1 with the chosen number in value. If nothing is
// chosen it returns 0 and leaves value alone.
short DoAudioChannelSelectMenu(short* value, void* rect) {
    if (value == nullptr) return 0;
    Engine& e = E();
    platform::Menu* menu = platform::NewMenu(kOutputMenuID, "");
    if (menu == nullptr) return 0;
    for (int n = 0; n < e.numberOutputs; ++n) {
        const MY_AUDIO_OUTPUT& o = e.outputs[static_cast<size_t>(n)];
        const std::string text = "  " + std::string(o.name);
        // The output's number travels with the item as its reference, so the choice does not
        // depend on the item's position. Incompatible outputs are shown but cannot be picked.
        AppendCMenuWithRefCon(o.compatible ? long(kAppendLiteral) : long(kAppendLiteral | kAppendDisabled), menu, text.c_str(), o.number, 0);
    }
    short item = -1;
    const short chosen = EditSimpleMenuFromHandle(menu, &item, static_cast<Rect*>(rect));
    long ref = -1;
    // The reference has to be read before the menu is disposed of.
    if (chosen > 0 && item > 0) ref = GetMenuItemRefConOf(menu, item);
    platform::DisposeMenu(menu);
    if (ref < 0 || ref >= e.numberOutputs) return 0;
    *value = static_cast<short>(ref);
    return 1;
}

int GetCAOutputCount() { return E().numberOutputs; }
int GetCADeviceCount() { return E().numberDevices; }
AUDIO_OUTPUT_DEVICE* GetCADevice(int n) {
    if (n < 0 || n >= E().numberDevices) return nullptr;
    return &E().devices[static_cast<size_t>(n)];
}
// Can be null for a valid index too, because a stream is kept only for a device that passed the
// usable test.
audio::AudioOutputStream* GetCADeviceStream(int n) {
    if (n < 0 || n >= E().numberDevices) return nullptr;
    return E().streams[static_cast<size_t>(n)].get();
}

// Called from the idle step. A first pass finds devices whose streams stopped by themselves, and a
// second tries to bring back those lost with a JACK server. Between the two, a lost device has
// started at 0, so its callback mixes nothing.
void CheckCoreAudioDevices() {
    Engine& e = E();
    if (e.haveCA.load() == 0) return;
    bool anyLost = false;
    for (int i = 0; i < e.numberDevices; ++i) {
        AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        auto& s = e.streams[static_cast<size_t>(i)];
        if (d.lost.load()) {
            const size_t k = static_cast<size_t>(i);
            // A lost device that did not run over JACK is passed over for good, since there is no
            // server to wait for.
            if (!e.overJack[k]) continue;
            anyLost = true;
            // The old stream's closing, or another part of the program, may find JACK's client
            // library stuck after the loss was told: the device then stays silent for the run.
            (void)e.closers[k].Closed();
            if (!e.toldStuck[k] && platform::jack::ClientLibraryStuck()) {
                printToLog(kLogWrite, kLogStartup, 0, 0, "CA Device %d (%s) stays silent: %s", i + 1, d.name,
                           platform::jack::kClientLibraryStuckText);
                e.toldStuck[k] = true;
            }
            continue;
        }
        // Started but no longer running means the stream ended on its own: StopCoreAudioPlayback
        // would have cleared the flag first.
        if (!d.started.load() || !s || s->IsRunning()) continue;
        d.lost.store(1);
        d.started.store(0, std::memory_order_release);
        const bool jack = e.overJack[static_cast<size_t>(i)];
        e.toldStuck[static_cast<size_t>(i)] = jack && platform::jack::ClientLibraryStuck();
        // A JACK client library that did not let go of the old server takes no new one.
        const std::string until = !jack ? ""
                                  : e.toldStuck[static_cast<size_t>(i)]
                                      ? std::string(" (") + platform::jack::kClientLibraryStuckText + ")"
                                      : std::string(" until its JACK server runs again");
        printToLog(kLogWrite, kLogStartup, 0, 0, "CA Device %d (%s) stopped taking sound; its audio channels are silent%s",
                   i + 1, d.name, until.c_str());
        e.closers[static_cast<size_t>(i)].Close(std::move(s));
        // The first look for a new server comes a little later, once this one has gone for good.
        e.nextReopen = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    // A device found lost in this same call is not counted yet, so its first attempt comes with a
    // later call.
    if (!anyLost) return;
    // A device lost with its JACK server is opened again, with what it was opened with, once a
    // server of the same name runs, its old stream is closed and libjack has let go of the old
    // server. Tried every 2 s.
    const auto now = std::chrono::steady_clock::now();
    // With a loss at time 0 and regular calls, the attempts come at about 1, 3 and 5 seconds. The
    // next time is set before the server is looked for, so that this check is spaced out as well.
    if (now < e.nextReopen) return;
    e.nextReopen = now + std::chrono::seconds(2);
    if (platform::jack::ClientLibraryStuck() || !platform::jack::ServerRuns()) return;
    for (int i = 0; i < e.numberDevices; ++i) {
        const size_t k = static_cast<size_t>(i);
        AUDIO_OUTPUT_DEVICE& d = e.devices[k];
        // The client library is asked again for every device, since opening the one before may
        // have left it stuck.
        if (!d.lost.load() || !e.overJack[k] || !e.closers[k].Closed() || platform::jack::ClientLibraryStuck()) continue;
        std::string why;
        // The new stream gets the same device record. Its started flag is still 0, so callbacks
        // stay silent while the format is being compared. A failed opening is not logged and is
        // tried again 2 seconds later.
        auto stream = audio::OpenAudioOutput(audio::AudioBackendKind::RtAudio, e.formats[k], appIOProc, &d, &why);
        if (!stream) continue;
        // The channels' outputs and buffers were laid out for the device's first format: a
        // server at another rate or width is not played into (said once).
        if (stream->sampleRate() != static_cast<int>(d.formatRate) || stream->channels() != d.channelsPerFrame) {
            if (!e.toldOtherFormat[k])
                printToLog(kLogWrite, kLogStartup, 0, 0,
                           "CA Device %d: the JACK server runs again at %d Hz with %d channels, not %g Hz with %d; "
                           "its audio channels stay silent (restart the server as before, or the program)",
                           i + 1, stream->sampleRate(), stream->channels(), d.formatRate, d.channelsPerFrame);
            e.toldOtherFormat[k] = true;
            stream->Stop();
            continue;
        }
        e.toldOtherFormat[k] = false;
        // The stream is in its slot and the loss cleared before started goes up, as that flag is
        // what lets the callback mix again.
        e.streams[k] = std::move(stream);
        d.lost.store(0);
        d.started.store(1, std::memory_order_release);
        printToLog(kLogWrite, kLogStartup, 0, 0, "CA Device %d (%s) is back; its audio channels play again", i + 1, d.name);
    }
}

// Stops and destroys the streams before the voices are detached and the counts cleared, so that no
// callback still uses them. Closings in progress are waited for too.
void ResetCoreAudioForTests() {
    Engine& e = E();
    for (int i = 0; i < kMaxCADevices; ++i) {
        e.devices[static_cast<size_t>(i)].started.store(0);
        if (auto& s = e.streams[static_cast<size_t>(i)]) s->Stop();
        e.streams[static_cast<size_t>(i)].reset();
    }
    for (platform::jack::LostClientCloser& c : e.closers) c.FinishClosing();
    e.toldStuck.fill(false);
    e.nextReopen = {};
    e.haveCA.store(0);
    e.movieOutput.store(-1);
    for (SoundVoice& v : e.movieVoices) v.Detach();
    e.numberDevices = e.numberStreams = e.numberOutputs = 0;
    e.testCandidates.clear();
    e.haveTestCandidates = false;
}

// Hands out a voice inside Engine, or null outside 0..kCAMovieVoices-1. Once a player attaches it,
// the movie output's device mixes it in each callback.
SoundVoice* GetCAMovieVoice(int n) {
    if (n < 0 || n >= kCAMovieVoices) return nullptr;
    return &E().movieVoices[static_cast<size_t>(n)];
}

int GetCAMovieOutput() { return E().movieOutput.load(); }

// Finds the movie output's device by its ID. It falls back to 44100, so callers never get 0; a
// compatible output has that rate anyway.
int GetCAMovieSoundRate() {
    Engine& e = E();
    const int n = e.movieOutput.load();
    if (n < 0 || n >= e.numberOutputs) return 44100;
    for (int i = 0; i < e.numberDevices; ++i) {
        const AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        if (d.deviceID == e.outputs[static_cast<size_t>(n)].deviceID && d.formatRate > 0)
            return static_cast<int>(d.formatRate);
    }
    return 44100;
}

// True only while the movie output's device is started and not lost, so it turns false during a
// JACK outage although GetCAMovieOutput still gives the same number.
bool IsCAMovieOutputRunning() {
    Engine& e = E();
    const int n = e.movieOutput.load();
    if (e.haveCA.load() == 0 || n < 0 || n >= e.numberOutputs) return false;
    for (int i = 0; i < e.numberDevices; ++i) {
        const AUDIO_OUTPUT_DEVICE& d = e.devices[static_cast<size_t>(i)];
        if (d.deviceID == e.outputs[static_cast<size_t>(n)].deviceID)
            return d.started.load() != 0 && d.lost.load() == 0;
    }
    return false;
}

}  // namespace orv
