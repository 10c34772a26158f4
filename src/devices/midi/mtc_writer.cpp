/*
 * Generates MIDI time code from the running time of a cue list. Each call of MTCOutputRealTime
 * handles one quarter-frame piece per writer, and eight calls send one time. At piece 0 Refresh
 * looks up the followed list and takes a snapshot of its time, from which the other seven pieces
 * are cut, so a set never mixes two times. The list is remembered by its number text and looked up
 * afresh each time, so no pointer to it is kept. That text is shared under listLock, which is
 * released before the sequencer lock is taken.
 */
#include "devices/midi/mtc_writer.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/msc_messages.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

constexpr long kOutputPortCode = SettingsType("OPtS");
constexpr long kInputPortCode = SettingsType("OPti");
// The same code as kOutputPortCode in another role: here it is the type of the older settings
// record, there the key of the output port.
constexpr long kLegacyRecordType = SettingsType("OPtS");
constexpr size_t kLegacyRecordSize = 748;
// 256 characters and the closing zero.
constexpr size_t kListTextSize = 257;
constexpr short kPanelHeight = 60;

struct TCOUTPUT {
    SERIALDEVICE input{};
    SERIALDEVICE output{};
    std::mutex listLock;
    char followedList[kListTextSize] = {};  // the number text of the followed list; "" none
    // Real-time tick state.
    short quarterFramePiece = 0;
    // The snapshot of the current set in the order hours, minutes, seconds, frames.
    // MTCOutputRealTime uses these first four.
    unsigned char timeBytes[5] = {};
    std::atomic<bool> sending{false};
    // The list's time at the last piece 0 while it played, packed in one word for other threads.
    // It keeps that value when the list stops.
    std::atomic<uint64_t> listTime{0};
};

std::array<TCOUTPUT, kMaxMTCWriters> TheTCOutput;
std::atomic<short> numWriters{0};

// Null for a number outside the current count, so nothing is reached before InitMTCWriterDevice
// has stored it.
TCOUTPUT* Writer(short n) {
    if (n < 0 || n >= numWriters.load()) return nullptr;
    return &TheTCOutput[static_cast<size_t>(n)];
}


// Piece 0: what the followed list is doing now.
void Refresh(TCOUTPUT& w) {
    char number[kListTextSize];
    {
        std::lock_guard<std::mutex> hold(w.listLock);
        // Copied so that listLock is free again before the sequencer lock is taken. Holding both
        // would create a lock order that other callers had to respect.
        std::memcpy(number, w.followedList, sizeof number);
    }
    // Held to the end of the function, since the list found must stay in place while its state and
    // time are read.
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = number[0] != '\0' ? FindSequence(5, number, nullptr) : nullptr;
    const bool playing = list != nullptr && GetTrackPlayingState(list) == kTrackPlaying;
    // Stored on every refresh, so a deleted, unknown or stopped list ends the output at the next
    // piece 0.
    w.sending.store(playing);
    if (playing) {
        w.listTime.store(PackTime(list->CurrentTime));
        MakeShowControlTime(&list->CurrentTime, w.timeBytes);
    }
}

void LoadSettings() {
    bool failed = false;
    for (short n = 0; n < numWriters.load(); ++n) {
        TCOUTPUT& w = TheTCOutput[static_cast<size_t>(n)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, n, &w.output);
        GetSerialPortFromXML(kInputPortCode, n, &w.input);
        char text[kListTextSize] = {};
        // One byte less than the buffer, which is zeroed beforehand, so the text stays closed.
        const bool haveText = GetCStringWithKeyIndexPreferences(kPrefsSettings, "tcOutput/TrackNumber", n, text, sizeof text - 1);
        if (found) {
            CheckForCTBDeviceName(&w.output, &w.input);
            if (haveText) SetMTCWriterList(n, text);
            continue;
        }
        // The older record: the list's number text at its start (the port images are not read).
        if (SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(2000 + n))) {
            if (block->size() != kLegacyRecordSize) {
                failed = true;
                continue;
            }
            // One byte more than is copied: the 52 bytes of the record need not end in a zero.
            char legacy[53] = {};
            std::memcpy(legacy, block->data(), 52);
            SetMTCWriterList(n, legacy);
        }
    }
    if (failed) SettingsNotLoaded("Midi Time Code Output");
}

void SaveSettings() {
    for (short n = 0; n < numWriters.load(); ++n) {
        TCOUTPUT& w = TheTCOutput[static_cast<size_t>(n)];
        SaveSerialPortToXML(kOutputPortCode, n, &w.output);
        SaveSerialPortToXML(kInputPortCode, n, &w.input);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcOutput/TrackNumber", n, GetMTCWriterList(n).c_str());
    }
}

char* WriterDeviceString(THE_SEQ_CUE*, char*) { return const_cast<char*>("Midi Time Code Output"); }

}  // namespace

// Nothing here measures time: the rate of the calls sets the rate of the code, one call per
// quarter frame. Piece counter and time bytes have no lock, so calls must not overlap.
void MTCOutputRealTime() {
    for (short n = 0; n < numWriters.load(); ++n) {
        TCOUTPUT& w = TheTCOutput[static_cast<size_t>(n)];
        {
            std::lock_guard<std::mutex> hold(w.listLock);
            // Skips before the counter moves, so a writer without a list stays at its piece.
            if (w.followedList[0] == '\0') continue;
        }
        const short p = w.quarterFramePiece;
        w.quarterFramePiece = static_cast<short>(p + 1);
        // These copies are taken before the switch and are old once Refresh has run. Piece 0
        // therefore reads timeBytes itself.
        const unsigned char hours = w.timeBytes[0], minutes = w.timeBytes[1], seconds = w.timeBytes[2],
                            frames = w.timeBytes[3];
        unsigned char data = 0;
        switch (p) {
            case 0:
                Refresh(w);
                data = static_cast<unsigned char>(0x00 | (w.timeBytes[3] & 0x0F));
                break;
            // Frame 29 is 0x1D: piece 0 sends 0x0D and this one 0x11.
            case 1: data = static_cast<unsigned char>(0x10 | (frames >> 4)); break;
            case 2: data = static_cast<unsigned char>(0x20 | (seconds & 0x0F)); break;
            case 3: data = static_cast<unsigned char>(0x30 | (seconds >> 4)); break;
            case 4: data = static_cast<unsigned char>(0x40 | (minutes & 0x0F)); break;
            case 5: data = static_cast<unsigned char>(0x50 | (minutes >> 4)); break;
            case 6: data = static_cast<unsigned char>(0x60 | (hours & 0x0F)); break;
            default:
                // The upper half of the hours byte goes out as it stands, so any rate bits have to
                // be in timeBytes already.
                data = static_cast<unsigned char>(0x70 | (hours >> 4));
                w.quarterFramePiece = 0;
                break;
        }
        // The flag is refreshed at piece 0, so a list that stops in mid-set still gets its
        // remaining pieces out. While it is off, the pieces are counted but not sent.
        if (w.sending.load()) {
            const unsigned char bytes[2] = {0xF1, data};
            GeneralSerialDataOut(bytes, 2, &w.output);
        }
    }
}

// Null or an empty text follows no list, and longer texts are cut to 256 characters. A new list
// takes effect at the next piece 0.
void SetMTCWriterList(short unit, const char* listNumber) {
    TCOUTPUT* w = Writer(unit);
    if (w == nullptr) return;
    std::lock_guard<std::mutex> hold(w->listLock);
    std::snprintf(w->followedList, sizeof w->followedList, "%s", listNumber != nullptr ? listNumber : "");
}

std::string GetMTCWriterList(short unit) {
    TCOUTPUT* w = Writer(unit);
    if (w == nullptr) return {};
    std::lock_guard<std::mutex> hold(w->listLock);
    // The string is built before the lock is released, so the caller owns a complete copy.
    return w->followedList;
}

ENCODED_SMPTE_FRAME GetMTCWriterListTime(short unit) {
    TCOUTPUT* w = Writer(unit);
    if (w == nullptr) return {};
    return UnpackTime(w->listTime.load());
}

bool GetMTCWriterSending(short unit) {
    TCOUTPUT* w = Writer(unit);
    return w != nullptr && w->sending.load();
}

SERIALDEVICE* GetMTCWriterOutputPort(short unit) {
    TCOUTPUT* w = Writer(unit);
    return w ? &w->output : nullptr;
}

SERIALDEVICE* GetMTCWriterInputPort(short unit) {
    TCOUTPUT* w = Writer(unit);
    return w ? &w->input : nullptr;
}

std::string MTCWriterListText(short unit) {
    // Fetched before the sequencer lock, which keeps the two locks apart as in Refresh.
    const std::string number = GetMTCWriterList(unit);
    SeqLock lock(SequencerMutex());
    const TRACK_DEF* list = number.empty() ? nullptr : FindSequence(5, number.c_str(), nullptr);
    if (list == nullptr) return "no cue list";
    char text[64];
    // The limits allow at most 36 characters, which fit in text. The list's own strings are read
    // while the sequencer lock is still held.
    std::snprintf(text, sizeof text, "%.15s %.20s", list->Number ? list->Number : " ", list->Name ? list->Name : "No Name");
    return text;
}

short MTCWriterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMTCWriterPanelDialog, kPanelHeight);
        default: return 0;
    }
}

short GetNumMTCWriters() { return numWriters.load(); }

void InitMTCWriterDevice() {
    const short n = ControlPanelInstanceCount(kMTCWriterPanelKind, kMaxMTCWriters);
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        TCOUTPUT& w = TheTCOutput[static_cast<size_t>(unit)];
        w.input.DeviceType = 3;
        w.output.DeviceType = 4;
    }
    // Stored once the port types are set, as Writer and the real-time loop accept these writers
    // from here on.
    numWriters.store(n);
    // The handlers for cue output and input bytes are left at their defaults: this device only
    // follows its list.
    CONTROL_DEVICE d{};
    d.DeviceString = WriterDeviceString;
    d.DeviceMessages = MTCWriterDeviceMessages;
    d.window = MidiPanelRowWindow(kMTCWriterPanelDialog);  // its rows in the devices window
    d.commandCount = 4;
    RegisterDeviceWithUnits(kMTCWriterDevice, &d, n);
    OpenMTCWriterPanels(n);
}

short MakeMTCWriterControlWindow() {
    return RegisterControlPanel(kMTCWriterPanelKind, kMaxMTCWriters,
                                "Midi Time Code Output# #Midi#For generating Midi time code", InitMTCWriterDevice);
}

// The ports are left as they are. The count is limited to 0 up to kMaxMTCWriters.
void ResetMTCWritersForTests(short count) {
    for (TCOUTPUT& w : TheTCOutput) {
        std::lock_guard<std::mutex> hold(w.listLock);
        w.followedList[0] = '\0';
        w.quarterFramePiece = 0;
        std::memset(w.timeBytes, 0, sizeof w.timeBytes);
        w.sending.store(false);
        w.listTime.store(0);
    }
    numWriters.store(count < 0 ? 0 : (count > kMaxMTCWriters ? kMaxMTCWriters : count));
}

}  // namespace orv
