/*
 * Feeds sound input to two SMPTE decoders, left and right, and wraps them as a device with cue
 * commands, settings, a web panel and an options menu. SMPTEAudioIn pushes each buffer into the
 * decoders, which publish their times; the text and getter functions read those back. The state
 * all of this shares is the pair of SMPTEDECODE records, reached mostly through atomics, so that
 * panels, cues and the sound thread can use them together. Zero times can come from saved
 * settings, cues, the panel or a DMX input, and all end in the decoder's SetSMPTEZeroTime.
 * InitSMPTETrigger must run before the device counts as present.
 */
#include "devices/midi/smpte_reader.h"

#include <atomic>
#include <cstdio>

#include "control/control_seams.h"
#include "control/oib_panel.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/midi_cue_rows.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/mtc_reader.h"
#include "liveinput/sound_input.h"

namespace orv {
namespace {

constexpr short kPanelHeight = 80;
// Stays 0 until InitSMPTETrigger finds an instance; while it is 0 the web panel writes nothing and
// the control panel counts as inactive.
std::atomic<int16_t> numSMPTE{0};
// A plain integer, not the atomic above, because GetpNumSMPTE hands out its address as a const
// int16_t pointer. Both counts are set together and must stay equal.
int16_t gDMXReaderCount = 0;  // the DMX input registry's view of the count: set once at start-up
std::atomic<int32_t> gTestNumber{1000};  // the web panel's page counter

// Any number other than 1 means the left channel, so the getters and setters built on this cannot
// reach past the two decoders.
SMPTEDECODE* Channel(int16_t n) { return GetSMPTEDecoder(n == 1 ? 1u : 0u); }

// The buffer has room for any four int16_t values: each takes at most 6 characters, which with
// three colons and the end mark makes 28 of the 40 bytes.
std::string TimeText(const ENCODED_SMPTE_FRAME& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d:%.2d", t.hours, t.mins, t.secs, t.frames);
    return text;
}

// The web panel's elements, all plain texts of the device's panel.
void WebText(std::FILE* f, const char* text) {
    ControlWeb().InsertHTMLDeviceCommandButton(f, text, 0, 0, 0, 0, 0, 5, nullptr);
}

void WriteWebPanel(const DEVICE_MESSAGE_ARGS* args) {
    if (args == nullptr || args->stream == nullptr || args->unit < 0 || args->unit >= numSMPTE.load()) return;
    std::FILE* f = args->stream;
    char text[64];
    // The unit is shown from 1, and the counter goes up with each page: the first page of unit 0
    // says "1 1000", the next "1 1001". fetch_add keeps two pages written at once from showing the
    // same number.
    std::snprintf(text, sizeof text, "%d %d", args->unit + 1, gTestNumber.fetch_add(1));
    WebText(f, text);
    for (int16_t c = 0; c < 2; ++c) {
        SMPTEDECODE* d = Channel(c);
        std::fputs(c == 0 ? "<p>Left</p>\n" : "<p>Right</p>\n", f);
        WebText(f, "Zero");
        // The zero time in frames, like the two times beside it.
        WebText(f, TimeText(ZeroTimeInFrames(UnpackTime(d->zeroTime.load()), d->is30.load() ? 30 : 25)).c_str());
        WebText(f, "current");
        WebText(f, TimeText(UnpackTime(d->publishedRaw.load())).c_str());
        WebText(f, "offset");
        WebText(f, TimeText(UnpackTime(d->publishedOffset.load())).c_str());
    }
}

// The channels' settings are keyed by the instance ("SMPTEAudioL/lockFlags/0"). Settings files
// of earlier releases of ours hold them without the index: those are read when the indexed key is
// missing, and removed when the settings are saved, so that they are read once.
bool GetChannelSetting(const char* key, int32_t* value) {
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, 0, 4, value)) return true;
    return GetIntegerPreferences(kPrefsSettings, key, value);
}

void SaveChannelSetting(const char* key, int32_t value) {
    // The indexed key is written before the old one is removed, so the value is under at least one
    // of the two keys throughout.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, key, 0, value);
    RemoveSavePreferences(kPrefsSettings, key);
}

// The order must match the `fields` arrays of LoadSettings and SaveSettings, which pair names and
// values by position.
constexpr const char* kZeroFields[4] = {"hours", "mins", "secs", "frames"};

void LoadSettings() {
    // Starts from the decoder's present state, so decoding stays as it is if the preference call
    // stores nothing.
    uint8_t on = GetSMPTEDecodeOn() ? 1 : 0;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudio/Enable", 0, 1, &on);
    SetSMPTEDecodeOn(on != 0);
    for (unsigned c = 0; c < 2; ++c) {
        const char* prefix = c == 0 ? "SMPTEAudioL" : "SMPTEAudioR";
        char key[64];
        SMPTEDECODE* d = GetSMPTEDecoder(c);
        // Starts from the zero time in use, so a part without a saved key keeps its value. The
        // four parts are gathered here and set in one call, and the decoder never works with a
        // half-loaded time.
        ENCODED_SMPTE_FRAME zero = UnpackTime(d->zeroTime.load());
        int16_t* fields[4] = {&zero.hours, &zero.mins, &zero.secs, &zero.frames};
        for (int f = 0; f < 4; ++f) {
            std::snprintf(key, sizeof key, "%s/zeroTime/%s", prefix, kZeroFields[f]);
            int32_t value = 0;
            if (GetChannelSetting(key, &value)) *fields[f] = static_cast<int16_t>(value);
        }
        SetSMPTEZeroTime(c, zero);
        // Shared by the reads below; each uses it only when its own call reports success, so a
        // missing key cannot pass on the value of the key before it.
        int32_t value = 0;
        std::snprintf(key, sizeof key, "%s/lockFlags", prefix);
        if (GetChannelSetting(key, &value)) d->lockFlags.store(value);
        std::snprintf(key, sizeof key, "%s/slopTime", prefix);
        if (GetChannelSetting(key, &value)) d->slop.store(value);
        std::snprintf(key, sizeof key, "%s/playSpeedAdjust", prefix);
        if (GetChannelSetting(key, &value)) d->speedAdjust.store(value);
        std::snprintf(key, sizeof key, "%s/smpteOffsetAutoLoadLayer", prefix);
        if (GetChannelSetting(key, &value)) d->autoLoadOffset.store(value);
        std::snprintf(key, sizeof key, "%s/showInputTime", prefix);
        if (GetChannelSetting(key, &value)) d->showInputTime.store(static_cast<int16_t>(value));
    }
}

// Writes the same keys that LoadSettings reads, so a new setting has to be added to both. The
// global frame offset set from a DMX input is not among them.
void SaveSettings() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "SMPTEAudio/Enable", 0, GetSMPTEDecodeOn() ? 1 : 0);
    for (unsigned c = 0; c < 2; ++c) {
        const char* prefix = c == 0 ? "SMPTEAudioL" : "SMPTEAudioR";
        SMPTEDECODE* d = GetSMPTEDecoder(c);
        const ENCODED_SMPTE_FRAME z = UnpackTime(d->zeroTime.load());
        const int16_t fields[4] = {z.hours, z.mins, z.secs, z.frames};
        char key[64];
        for (int f = 0; f < 4; ++f) {
            std::snprintf(key, sizeof key, "%s/zeroTime/%s", prefix, kZeroFields[f]);
            SaveChannelSetting(key, fields[f]);
        }
        std::snprintf(key, sizeof key, "%s/lockFlags", prefix);
        SaveChannelSetting(key, d->lockFlags.load());
        std::snprintf(key, sizeof key, "%s/slopTime", prefix);
        SaveChannelSetting(key, d->slop.load());
        std::snprintf(key, sizeof key, "%s/playSpeedAdjust", prefix);
        SaveChannelSetting(key, d->speedAdjust.load());
        std::snprintf(key, sizeof key, "%s/smpteOffsetAutoLoadLayer", prefix);
        SaveChannelSetting(key, d->autoLoadOffset.load());
        std::snprintf(key, sizeof key, "%s/showInputTime", prefix);
        SaveChannelSetting(key, d->showInputTime.load());
    }
}

}  // namespace

// Takes one buffer of interleaved float samples and returns 0 in every case, so the caller cannot
// tell a skipped buffer from a scanned one. While decoding is off nothing is touched, not even the
// sample rate the panel shows.
int32_t SMPTEAudioIn(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers) {
    if (!GetSMPTEDecodeOn() || buffers == nullptr || buffers->count == 0) return 0;
    // Several streams: the device's preferred input stream.
    uint32_t stream = 0;
    // Stream 0 is already the default, so only a preference above 0 that lies inside the list
    // changes it. With 2 streams a preference of 1 is taken, and one of 2 falls back to stream 0.
    if (buffers->count > 1 && device != nullptr && device->preferredStream > 0 &&
        static_cast<uint32_t>(device->preferredStream) < buffers->count)
        stream = static_cast<uint32_t>(device->preferredStream);
    const SOUND_BUFFER& b = buffers->buffers[stream];
    if (b.data == nullptr || b.channels == 0 || b.bytes == 0) return 0;
    // Frames hold one sample for each channel: 4096 bytes of 2-channel float sound are 4096 / (4 *
    // 2) = 512 frames.
    const unsigned long frames = b.bytes / (sizeof(float) * b.channels);
    for (unsigned c = 0; c < 2; ++c) {
        // Rate and channel count go to both decoders, even when a mono buffer leaves the right one
        // unscanned, as SMPTEPanelTimeText reads them for either channel. Without a device the
        // last known rate stays.
        if (device != nullptr) GetSMPTEDecoder(c)->sampleRate.store(static_cast<float>(device->inputFormat.sampleRate));
        GetSMPTEDecoder(c)->channelCount.store(static_cast<int32_t>(b.channels));
    }
    ScanSoundForSmpte(GetSMPTEDecoder(0), b.data, frames, b.channels);
    // The samples are interleaved, so the right channel starts one float in and uses the same
    // stride. A mono buffer has no such sample, hence the check.
    if (b.channels > 1) ScanSoundForSmpte(GetSMPTEDecoder(1), b.data + 1, frames, b.channels);
    return 0;
}

// Commands 2 and 3 take the cue's end time as the new zero time of the left or right channel.
// Command 1 is a row of the capture monitor and does nothing when played. The result is 1 in all
// cases.
short SMPTEControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    if (cue->Command == 2) SetSMPTEZeroTime(0, cue->CueEnd);
    if (cue->Command == 3) SetSMPTEZeroTime(1, cue->CueEnd);
    return 1;
}

namespace {

// A row's command cell: the name in a 120-pixel column, the time after it.
constexpr short kRowColumn = 120;

const char* CommandName(int16_t command) {
    switch (command) {
        case 1: return "Time";
        case 2: return "L Zero time";
        case 3: return "R Zero time";
        default: return nullptr;
    }
}

}  // namespace

// Works in two ways: while a row is being drawn it draws the fields itself and returns null,
// otherwise it returns the command's name. The name is a string literal behind a const_cast, so
// callers must not write to it.
char* SMPTECommandString(THE_SEQ_CUE* cue, char*) {
    const char* name = CommandName(cue != nullptr ? cue->Command : 0);
    // Also covers a null cue, which counts as command 0 and has no name; the code below can
    // therefore use the cue without another check.
    if (name == nullptr) return nullptr;
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowField(item, 0, kRowColumn, name, kMidiRowNameColour);
        if (cue->Command == 1) {
            // A decoded frame of the capture monitor: its time and its length in samples.
            const ENCODED_SMPTE_FRAME& t = cue->CueEnd;
            char time[48], text[96];
            std::snprintf(time, sizeof time, "%d:%d:%d:%d", t.hours, t.mins, t.secs, t.frames);
            // For a monitor row ScratchValue holds the frame's length, giving a text such as
            // "1:0:5:12 length - 1764 samples".
            std::snprintf(text, sizeof text, "%s length - %ld samples", time, static_cast<long>(cue->ScratchValue));
            MidiRowField(item, kRowColumn, 0, text, kMidiRowDataColour);
        } else {
            MidiRowField(item, kRowColumn, kRowColumn, MidiRowTime(cue->CueEnd), kMidiRowDataColour, true);
        }
        return nullptr;
    }
    return const_cast<char*>(name);
}

char* SMPTEDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return buffer;
    // The caller's buffer must hold at least 32 bytes. Device numbers are shown from 1, so
    // DeviceID 0, or a null cue, reads "SMPTE (Audio) 1".
    std::snprintf(buffer, 32, "SMPTE (Audio) %d", (cue ? cue->DeviceID : 0) + 1);
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowField(item, 0, 0, buffer, kMidiRowNameColour);
        // The text is already on the row, so the caller gets an empty string back and has nothing
        // left to draw.
        buffer[0] = '\0';
    }
    return buffer;
}

short SMPTEDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgWebPanel: WriteWebPanel(args); return 0;
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        // Shutting down shares the save below, so changes made since the last save are kept.
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kSMPTEPanelDialog, kPanelHeight);
        default: return 0;
    }
}

// Returns the state before the change, which lets a caller put it back later.
bool SetSMPTEOnOff(bool on) {
    const bool was = GetSMPTEDecodeOn();
    SetSMPTEDecodeOn(on);
    return was;
}
bool GetIsSMPTEOn() { return GetSMPTEDecodeOn(); }
short GetNumSMPTE() { return numSMPTE.load(); }
bool GetIsSMPTEControlPanelActive() { return numSMPTE.load() > 0; }
const int16_t* GetpNumSMPTE() { return &gDMXReaderCount; }

void InitSMPTETrigger() {
    const short n = ControlPanelInstanceCount(kSMPTEReaderPanelKind, 1);
    // Without an instance nothing is registered and the counts stay 0.
    if (n == 0) return;
    numSMPTE.store(n);
    // Set before RegisterSMPTEDMXInput below is given its address, so the registry finds the right
    // count from the start.
    gDMXReaderCount = n;
    gTestNumber.store(1000);
    CONTROL_DEVICE record{};
    record.ControlOut = SMPTEControlOut;
    record.CommandString = SMPTECommandString;
    record.DeviceString = SMPTEDeviceString;
    record.EditType = EditSMPTEReaderCueCell;
    record.DeviceMessages = SMPTEDeviceMessages;
    // Has no captures, which is what lets the lambda become a plain function pointer in the
    // record.
    record.RealTimeProcess = [] () -> short {
        WriteSMPTELogLines();  // the decoder's lines, noted on the sound-input thread
        return 0;
    };
    record.window = MidiPanelRowWindow(kSMPTEPanelDialog);  // its rows in the devices window
    record.commandCount = 0;
    RegisterDevice(kSMPTEReaderDevice, &record, 0);
    // The desk's hour and frame offsets of both channels.
    RegisterSMPTEDMXInput(GetpNumSMPTE());
    for (short unit = 0; unit < n; ++unit) AddDeviceControlPanel(kSMPTEReaderDevice, unit);
    // SetSMPTEParamFromDMXInput picks the channel to write from this field, so both must be
    // numbered for a desk's hours to reach the right decoder.
    GetSMPTEDecoder(0)->channel = 0;
    GetSMPTEDecoder(1)->channel = 1;
    OpenSMPTEPanels(n);
}

// Only registers the panel kind and its start function; the device itself comes into being in
// InitSMPTETrigger. The limit of 1 matches the one given to ControlPanelInstanceCount there and
// the fixed index 0 of the settings keys.
short MakeSMPTEAudioIn() {
    return RegisterControlPanel(kSMPTEReaderPanelKind, 1, "SMPTE Reader# #Audio In#Read SMPTE from Audio In",
                                InitSMPTETrigger);
}

// ---- Settings of the channels --------------------------------------------------------------------

ENCODED_SMPTE_FRAME GetSMPTEZeroTime(int16_t n) { return UnpackTime(Channel(n)->zeroTime.load()); }
int32_t GetSMPTELockFlags(int16_t n) { return Channel(n)->lockFlags.load(); }
int32_t GetSMPTEGlobalFrameOffset(int16_t n) { return Channel(n)->globalFrameOffset.load(); }
// Gives 0, not 1, when no adjustment is set, so the result cannot be used as a factor without a
// check. 1.001001 is 30 / 29.97 and 0.999 is 29.97 / 30, rounded.
float GetSMPTEPlaySpeedAdjust(int16_t n) {
    switch (Channel(n)->speedAdjust.load()) {
        case 1: return 1.00035f;
        case 2: return 1.001001f;
        case 3: return 0.999f;
        default: return 0.0f;
    }
}
int32_t GetSMPTEPlaySpeedAdjustValue(int16_t n) { return Channel(n)->speedAdjust.load(); }
void SetSMPTEPlaySpeedAdjustValue(int16_t n, int32_t value) { Channel(n)->speedAdjust.store(value); }
int32_t GetSMPTEPlaySlopTime(int16_t n) { return Channel(n)->slop.load(); }
void SetSMPTEPlaySlopTime(int16_t n, int32_t value) { Channel(n)->slop.store(value); }
bool GetSMPTEPlaySpeedEnable(int16_t n) { return (Channel(n)->lockFlags.load() & 2) != 0; }
// Changes bit 2 alone, in one atomic step, so a change to another bit at the same moment is not
// lost. Flags of 10 (2 and 8) become 8 when the speed is turned off.
void SetSMPTEPlaySpeedEnable(int16_t n, bool on) {
    if (on) Channel(n)->lockFlags.fetch_or(2);
    else Channel(n)->lockFlags.fetch_and(~2);
}
// True means looping is off, the reverse of what the name suggests: bit 8 is the no-looping bit.
bool GetSMPTEPlayLooping(int16_t n) { return (Channel(n)->lockFlags.load() & 8) != 0; }
void SetSMPTEPlayLooping(int16_t n, bool noLooping) {
    if (noLooping) Channel(n)->lockFlags.fetch_or(8);
    else Channel(n)->lockFlags.fetch_and(~8);
}

// Kind 1 replaces the hours of the zero time, held to 0 to 31 (-1 gives 0, 40 gives 31), and keeps
// its minutes, seconds and frames. Kind 2 stores the frame offset as it comes. Other kinds are
// ignored.
void SetSMPTEParamFromDMXInput(int16_t n, int16_t kind, int16_t, int32_t value) {
    SMPTEDECODE* d = Channel(n);
    if (kind == 1) {
        ENCODED_SMPTE_FRAME zero = UnpackTime(d->zeroTime.load());
        zero.hours = static_cast<int16_t>(value < 0 ? 0 : (value > 31 ? 31 : value));
        SetSMPTEZeroTime(d->channel == 1 ? 1u : 0u, zero);
    } else if (kind == 2) {
        d->globalFrameOffset.store(value);
    }
}

int32_t MovieWithTimecodeLoaded(ONEGLMOVIE*) { return 0; }

// ---- The options menu ----------------------------------------------------------------------------

namespace {

// One line of the options menu: `marked` tells whether the channel's present setting matches it,
// `apply` makes that setting. Separator lines have null for both, so callers check before calling.
struct OptionRow {
    const char* text;
    bool (*marked)(const SMPTEDECODE&);
    void (*apply)(SMPTEDECODE&);
};

// A row's place is its menu item number, counted from 1 and with separators included: item 5
// enables the play speed. Adding or moving a row renumbers those after it. A slop of 100 or 1000,
// which the Sound tab offers, marks none of the slop rows.
const OptionRow kOptionRows[] = {
    {"Slop Low - 3 frames", [](const SMPTEDECODE& d) { return d.slop.load() == 4; }, [](SMPTEDECODE& d) { d.slop.store(4); }},
    {"Slop High - 10 frames", [](const SMPTEDECODE& d) { return d.slop.load() == 10; },
     [](SMPTEDECODE& d) { d.slop.store(10); }},
    {"Slop Off", [](const SMPTEDECODE& d) { return d.slop.load() == 0; }, [](SMPTEDECODE& d) { d.slop.store(0); }},
    {"(-", nullptr, nullptr},
    {"Enable smpte Play speed", [](const SMPTEDECODE& d) { return (d.lockFlags.load() & 2) != 0; },
     [](SMPTEDECODE& d) { d.lockFlags.fetch_or(2); }},
    {"Disabled smpte Play speed", [](const SMPTEDECODE& d) { return (d.lockFlags.load() & 2) == 0; },
     [](SMPTEDECODE& d) { d.lockFlags.fetch_and(~2); }},
    {"(-", nullptr, nullptr},
    {"No smpte adjust", [](const SMPTEDECODE& d) { return d.speedAdjust.load() == 0; },
     [](SMPTEDECODE& d) { d.speedAdjust.store(0); }},
    {"Speed clock for 60.02Hz video layer", [](const SMPTEDECODE& d) { return d.speedAdjust.load() == 1; },
     [](SMPTEDECODE& d) { d.speedAdjust.store(1); }},
    {"adjust speedup 30-29.97  video layer", [](const SMPTEDECODE& d) { return d.speedAdjust.load() == 2; },
     [](SMPTEDECODE& d) { d.speedAdjust.store(2); }},
    {"adjust slowdown 29.97-30  video layer", [](const SMPTEDECODE& d) { return d.speedAdjust.load() == 3; },
     [](SMPTEDECODE& d) { d.speedAdjust.store(3); }},
    {"(-", nullptr, nullptr},
    {"Enable smpte Looping outside Movie length", [](const SMPTEDECODE& d) { return (d.lockFlags.load() & 8) == 0; },
     [](SMPTEDECODE& d) { d.lockFlags.fetch_and(~8); }},
    {"Disable smpte Looping outside Movie length", [](const SMPTEDECODE& d) { return (d.lockFlags.load() & 8) != 0; },
     [](SMPTEDECODE& d) { d.lockFlags.fetch_or(8); }},
    {"(-", nullptr, nullptr},
    {"AutoLoad SMPTE offset Off", [](const SMPTEDECODE& d) { return d.autoLoadOffset.load() == 0; },
     [](SMPTEDECODE& d) { d.autoLoadOffset.store(0); }},
};

}  // namespace

std::vector<SMPTE_OPTION_ITEM> SMPTEOptionItems(int16_t n) {
    const SMPTEDECODE& d = *Channel(n);
    std::vector<SMPTE_OPTION_ITEM> items;
    for (const OptionRow& row : kOptionRows) items.push_back({row.text, row.marked != nullptr && row.marked(d)});
    return items;
}

// Items count from 1, so 0 and anything past the last row do nothing, and neither does a separator
// such as item 4.
void ApplySMPTEOption(int16_t n, short item) {
    constexpr short kRows = static_cast<short>(sizeof kOptionRows / sizeof kOptionRows[0]);
    if (item < 1 || item > kRows || kOptionRows[item - 1].apply == nullptr) return;
    kOptionRows[item - 1].apply(*Channel(n));
}

// The rows are built on the first call and live until the program ends, so the reference, and the
// pointer SoundTabSMPTEMenu takes to it, stay good. The other tables below work the same way.
const std::vector<SMPTE_KEY_ROW>& GetSMPTESlopAutoInit() {
    static const std::vector<SMPTE_KEY_ROW> rows = {
        {0, "Off", "Off"}, {4, "3 frames", "3"}, {10, "10 frames", "10"}, {100, "100 frames", "100"}, {1000, "1000 frames", "1000"}};
    return rows;
}
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlaySpeedAutoInit() {
    static const std::vector<SMPTE_KEY_ROW> rows = {{0, "Off", "Off"}, {1, "On", "On"}};
    return rows;
}
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlaySpeedAdjustAutoInit() {
    static const std::vector<SMPTE_KEY_ROW> rows = {
        {0, "Off", "Off"},
        {1, "Speed clock for 60.02Hz video layer", "Speed clock for 60.02Hz video layer"},
        {2, "adjust speedup 30-29.97  video layer", "adjust speedup 30-29.97  video layer"},
        {3, "adjust slowdown 29.97-30  video layer", "adjust slowdown 29.97-30  video layer"}};
    return rows;
}
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlayLoopingAutoInit() {
    // Value 0 reads "On" because the value is passed to SetSMPTEPlayLooping as its no-looping
    // flag.
    static const std::vector<SMPTE_KEY_ROW> rows = {{0, "On", "On"}, {1, "Off", "Off"}};
    return rows;
}

// ---- The panel's texts ---------------------------------------------------------------------------

std::string SMPTEPanelTimeText(int16_t n, bool soundInputOn) {
    if (!soundInputOn) return "Orv Sound Input Off";
    if (!GetSMPTEDecodeOn()) return "Decode OFF";
    const SMPTEDECODE& d = *Channel(n);
    const float rate = d.sampleRate.load();
    // Only these two rates count as usable; a 96000 Hz device with 2 channels shows "Err-96.0kHz -
    // 2ch". Both numbers are exact as floats, so comparing for equality works.
    if (rate != 44100.0f && rate != 48000.0f) {
        char text[64];
        std::snprintf(text, sizeof text, "Err-%2.1fkHz - %dch", static_cast<double>(rate) / 1000.0, d.channelCount.load());
        return text;
    }
    // 0 selects the time as received, whatever the name suggests; any other value shows the
    // offset-applied time, marked by the " +".
    if (d.showInputTime.load() == 0) return TimeText(UnpackTime(d.publishedRaw.load()));
    return TimeText(UnpackTime(d.publishedOffset.load())) + " +";
}

std::string SMPTEPanelZeroText(int16_t n) { return TimeText(GetSMPTEZeroTime(n)); }

std::string SMPTEPanelRateText(int16_t n) { return Channel(n)->is30.load() ? "30" : "25"; }

void ToggleSMPTEShowInputTime(int16_t n) {
    SMPTEDECODE& d = *Channel(n);
    d.showInputTime.store(d.showInputTime.load() ? 0 : 1);
}

// Works on a copy, so the caller's time is unchanged, and holds the hours to the same 0 to 31 as
// the DMX input does.
void SetSMPTEPanelZeroTime(int16_t n, const ENCODED_SMPTE_FRAME& zero) {
    ENCODED_SMPTE_FRAME z = zero;
    z.hours = static_cast<int16_t>(z.hours < 0 ? 0 : (z.hours > 31 ? 31 : z.hours));
    SetSMPTEZeroTime(n == 1 ? 1u : 0u, z);
}

}  // namespace orv
