/*
 * Runs a box of six lit push buttons and a clip player from the cue list. Cue commands become MIDI
 * notes on the output port, while the buttons are polled and their lamps set with short text
 * commands on the sensor port. KTRealTime sends the poll, KTNewInputParse feeds the answer byte by
 * byte to the parser, and KTInputValue starts the cue list of a pressed button. Cues and presses
 * only leave a request in lampUpdateState, which KTNullProcess turns into lamp commands. All of
 * this shares one ONE_KT, and InitMCHDevice has to count the panel's instances before input, cues
 * or polling have any effect.
 */
#include "devices/av/hospital.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/av/cue_cells.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/hospital_panel.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/settings.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"

namespace orv {

namespace {

// Settings records: 2000 + unit the ports and the buttons' cue-list names, 3000 the buttons'
// stored words and the sensor ports.
constexpr long kRecordType = SettingsType("Ktrr");
constexpr size_t kButtons = kMCHButtons;
// Bytes per stored cue-list name, terminator included, so a name keeps at most 49 characters.
constexpr size_t kNameField = 50;
// The two sizes also serve as the format check on loading. With six buttons and 348-byte port
// images they come to 2 * 348 + 6 * 50 = 996 and 6 * 8 + 6 * 348 = 2136. Changing the button count
// or a field width makes records already stored fail that check.
constexpr size_t kUnitRecordSize = 2 * kLegacyPortImageSize + kButtons * kNameField;  // 996
constexpr size_t kSensorRecordSize = 2 * kButtons * 4 + kButtons * kLegacyPortImageSize;  // 2136
// Where settings were kept before the records (read when there is no record).
constexpr long kOutputCode = SettingsType("KtrO");
constexpr long kInputCode = SettingsType("KtrI");
constexpr long kSensorCode = SettingsType("KtrS");

// Time in sixtieths of a second from the steady clock, so clock changes do not disturb it: 1000 ms
// gives 60. The value wraps at 32 bits, so compare two readings only by unsigned subtraction.
uint32_t NowTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000);
}

// Both are 0 or 1 and atomic because input, the lamp pass and the getters may run on different
// threads.
struct ONE_KT_BUTTON {
    std::atomic<int16_t> pressed{0};
    std::atomic<int16_t> lamp{0};
};

// The state of the one unit, shared by all callbacks. The atomics and the mutex make it impossible
// to copy or assign as a whole, which is why the reset goes field by field.
struct ONE_KT {
    std::array<ONE_KT_BUTTON, kMCHButtons> buttons;
    AdamSwitchParser parser;  // where port input is dispatched
    // Button number from 1, or 0 for none. While it is not 0 further presses start nothing;
    // commands 1, 2 and 3 clear it.
    std::atomic<int16_t> playingButton{0};
    // What the next KTNullProcess pass shall show: 0 lights the buttons that are not pressed, 2
    // lights all, 3 clears all, 4 lights only the playing button. 1 means there is nothing to do.
    std::atomic<int16_t> lampUpdateState{0};
    std::atomic<int16_t> interactive{1};
    uint32_t lastPoll = 0;  // tick only
    // The lamp mask last sent to the module; an equal mask is not sent again.
    std::atomic<int32_t> lastMask{0};
    std::atomic<int32_t> playlist{0};
    // Holds the note sent, not the clip number: clip 1 is kept as 40.
    std::atomic<int32_t> lastClip{0};
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    SERIALDEVICE sensorOut{};
    SERIALDEVICE sensorIn{};
    // Sensor ports 2 to 6 and the buttons' two stored words: kept with the settings, not used.
    std::array<std::array<uint8_t, kLegacyPortImageSize>, kMCHButtons - 1> spareSensors{};
    std::array<std::array<int32_t, kMCHButtons>, 2> storedWords{};
    // Guards cueLists, whose strings cannot be atomic.
    std::mutex names;
    std::array<std::string, kMCHButtons> cueLists;
    uint32_t random = 12345;
};

// Built on first use, which C++ makes thread-safe for a local static.
ONE_KT& TheKT() {
    static ONE_KT kt;
    return kt;
}
// Number of panel instances. At 0 the cue, input, poll and lamp callbacks return without doing
// anything.
std::atomic<short> numKT{0};

// Indexed by command number; entry 0 only fills the place of the unused command 0.
const char* const kCommandTexts[8] = {"",
                                      "Buttons : Screen Saver",
                                      "Buttons : Interactive",
                                      "Buttons : Playing Clip",
                                      "PVR : Set Blackout",
                                      "PVR : Set Playlist : Screen Saver",
                                      "PVR : Set Playlist : Interactive",
                                      "PVR : Set Clip : Random"};

// Accepts upper-case digits only and leaves the value alone when it answers false.
bool HexDigit(uint8_t c, int* value) {
    if (c >= '0' && c <= '9') {
        *value = c - '0';
        return true;
    }
    if (c >= 'A' && c <= 'F') {
        *value = c - 'A' + 10;
        return true;
    }
    return false;
}

// A small generator for the random clip: 16 roughly equal choices.
int Rand16() {
    ONE_KT& k = TheKT();
    // Unsigned arithmetic wraps by definition. The result is taken from bits 16 to 19 because the
    // lowest bits of such a generator repeat after a few steps.
    k.random = k.random * 1103515245u + 12345u;
    return static_cast<int>((k.random >> 16) & 15);
}

// Only sensorOut has an image in the settings, so the types of both directions are set here after
// each load, before the pair goes to the name check.
void UseSensorPort() {
    ONE_KT& k = TheKT();
    // Sensor port 1 talks to the module both ways.
    k.sensorOut.DeviceType = 4;
    k.sensorIn.DeviceType = 3;
    CheckForCTBDeviceName(&k.sensorOut, &k.sensorIn);
}

// The settings kept under preference keys before the records.
void LoadFallbackSettings(bool ports, bool sensor, bool names) {
    ONE_KT& k = TheKT();
    // The output port decides: without a stored output port the input key is not read either.
    if (ports && GetSerialPortFromXML(kOutputCode, 0, &k.outputPort)) {
        GetSerialPortFromXML(kInputCode, 0, &k.inputPort);
        CheckForCTBDeviceName(&k.outputPort, &k.inputPort);
    }
    if (sensor && GetSerialPortFromXML(kSensorCode, 0, &k.sensorOut)) UseSensorPort();
    if (!names) return;
    std::lock_guard lock(k.names);
    for (int b = 0; b < kMCHButtons; ++b) {
        char text[64] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "Hospital/cueList", b, text, 50)) k.cueLists[b] = text;
    }
}

void LoadSettings() {
    ONE_KT& k = TheKT();
    bool haveUnit = false, haveSensors = false;
    if (SettingsBlock block = LoadSettingsResource(kRecordType, 2000)) {
        // A record of another size is not read in part. It counts as missing, and the older
        // preference keys are tried instead.
        if (block->size() == kUnitRecordSize) {
            haveUnit = true;
            const uint8_t* b = block->data();
            // Input port first, then output port; SaveSettings writes them in the same order.
            SerialPortFromLegacyImage(b, &k.inputPort);
            SerialPortFromLegacyImage(b + kLegacyPortImageSize, &k.outputPort);
            CheckForCTBDeviceName(&k.outputPort, &k.inputPort);
            std::lock_guard lock(k.names);
            for (size_t n = 0; n < kButtons; ++n) {
                const char* text = reinterpret_cast<const char*>(b + 2 * kLegacyPortImageSize + n * kNameField);
                // The bound of 49 keeps the read inside the field even when a stored name has no
                // terminator.
                k.cueLists[n] = std::string(text, strnlen(text, kNameField - 1));
            }
        } else {
            printToLog(kLogWrite, kLogStartup, 0, 0, "Merrow Hospital: stored record of %zu bytes ignored (expected %zu)\n",
                       block->size(), kUnitRecordSize);
        }
    }
    if (SettingsBlock block = LoadSettingsResource(kRecordType, 3000)) {
        if (block->size() == kSensorRecordSize) {
            haveSensors = true;
            const uint8_t* b = block->data();
            // Two tables one after the other, each with a little-endian 32-bit word per button.
            // With six buttons, word 2 of the second table is at (1 * 6 + 2) * 4 = 32.
            for (size_t w = 0; w < 2; ++w)
                for (size_t n = 0; n < kButtons; ++n)
                    k.storedWords[w][n] = static_cast<int32_t>(GetLE32(b + (w * kButtons + n) * 4));
            const uint8_t* ports = b + 2 * kButtons * 4;
            SerialPortFromLegacyImage(ports, &k.sensorOut);
            UseSensorPort();
            // Image 0 became the working sensor port; the others are kept as raw bytes so that
            // saving writes them back unchanged.
            for (size_t n = 1; n < kButtons; ++n)
                std::memcpy(k.spareSensors[n - 1].data(), ports + n * kLegacyPortImageSize, kLegacyPortImageSize);
        } else {
            printToLog(kLogWrite, kLogStartup, 0, 0, "Merrow Hospital: stored record of %zu bytes ignored (expected %zu)\n",
                       block->size(), kSensorRecordSize);
        }
    }
    // Each record falls back on its own, so a good unit record is not overwritten when only the
    // sensor record is missing.
    LoadFallbackSettings(!haveUnit, !haveSensors, !haveUnit);
}

// Writes both records in exactly the layout LoadSettings reads; change the two together. The
// buffers start zeroed, so the bytes after a short name are stored as zeros.
void SaveSettings() {
    ONE_KT& k = TheKT();
    auto unit = std::make_unique<std::vector<uint8_t>>(kUnitRecordSize, 0);
    SerialPortToLegacyImage(k.inputPort, unit->data());
    SerialPortToLegacyImage(k.outputPort, unit->data() + kLegacyPortImageSize);
    {
        // Held only while the names are copied and released before the record is handed over.
        std::lock_guard lock(k.names);
        for (size_t n = 0; n < kButtons; ++n)
            std::snprintf(reinterpret_cast<char*>(unit->data() + 2 * kLegacyPortImageSize + n * kNameField), kNameField,
                          "%.49s", k.cueLists[n].c_str());
    }
    UpdateSettingsResource(std::move(unit), kRecordType, 2000);
    auto sensors = std::make_unique<std::vector<uint8_t>>(kSensorRecordSize, 0);
    for (size_t w = 0; w < 2; ++w)
        for (size_t n = 0; n < kButtons; ++n)
            PutLE32(sensors->data() + (w * kButtons + n) * 4, static_cast<uint32_t>(k.storedWords[w][n]));
    uint8_t* ports = sensors->data() + 2 * kButtons * 4;
    SerialPortToLegacyImage(k.sensorOut, ports);
    for (size_t n = 1; n < kButtons; ++n)
        std::memcpy(ports + n * kLegacyPortImageSize, k.spareSensors[n - 1].data(), kLegacyPortImageSize);
    UpdateSettingsResource(std::move(sensors), kRecordType, 3000);
}

void SendNote(int note) {
    const std::string bytes = KTNoteBytes(note);
    GeneralSerialDataOut(bytes.data(), static_cast<short>(bytes.size()), &TheKT().outputPort);
}

// Takes a button number from 1; the callers check the range, the interactive mode and that no
// button is playing.
void StartButton(int button) {
    ONE_KT& k = TheKT();
    std::string name;
    {
        // The name is copied so that the lock is not held during the search and the go, which may
        // run other code that asks for a name.
        std::lock_guard lock(k.names);
        name = k.cueLists[static_cast<size_t>(button - 1)];
    }
    k.lampUpdateState.store(4);
    // Set before the list is looked up, so it blocks further presses even when no list is started.
    k.playingButton.store(static_cast<int16_t>(button));
    if (name.empty()) return;  // a button without a list changes only the lamps
    // The search's go step answers 0 whether or not it played: the list is looked up first.
    if (FindSequence(5, name.c_str(), nullptr) == nullptr) {
        printToLog(kLogWrite, kLogCommands, 0, 0, "Merrow Hospital: button %d: cue list \"%s\" not found\n", button,
                   name.c_str());
        return;
    }
    FindLXCue(3, nullptr, "", name.c_str());
}

}  // namespace

// Bit 0 is lamp 1. Lamps 1 and 3 give mask 5 and the text "#010005" with a carriage return; bits
// above the sixth lamp are cut off.
std::string AdamLampCommand(int mask) {
    char text[16];
    std::snprintf(text, sizeof text, "#0100%02X\r", mask & 0x3F);
    return text;
}

// Takes one byte and answers -1 until a whole reply has arrived, then its value. For "!010E3D00"
// and a carriage return, "!01" leads to state 3, "0E" only has to be hex, "3D" fills high_ with 3
// and low_ with 13, and the return yields 3 * 16 + 13 = 61. A byte that does not fit sends the
// parser back to state 0 and is not tried as a new start.
int AdamSwitchParser::Feed(uint8_t c) {
    int v = 0;
    switch (state_) {
        case 0: state_ = c == '!' ? 1 : 0; break;
        case 1: state_ = c == '0' ? 2 : 0; break;
        case 2: state_ = c == '1' ? 3 : 0; break;
        case 3:
        case 4: state_ = HexDigit(c, &v) ? state_ + 1 : 0; break;
        case 5:
            if (HexDigit(c, &v)) {
                high_ = v;
                state_ = 6;
            } else {
                state_ = 0;
            }
            break;
        case 6:
            if (HexDigit(c, &v)) {
                low_ = v;
                state_ = 7;
            } else {
                state_ = 0;
            }
            break;
        case 7: state_ = c == '0' ? 8 : 0; break;
        case 8: state_ = c == '0' ? 11 : 0; break;
        case 11:
            // The state is cleared before the test, so the next reply starts fresh whether or not
            // this one ended properly.
            state_ = 0;
            if (c == '\r') return high_ * 16 + low_;
            break;
        default: state_ = 0; break;
    }
    return -1;
}

// Answers -1 for commands that send no note. Command 7 gives 40 to 55 from the random value;
// commands 8 to 46 give 40 to 78, for example 8 - 7 + 39 = 40. Both ranges start at the same note,
// so the random clip is one of the first sixteen.
int KTNoteForCommand(int command, int random) {
    switch (command) {
        case 4: return 35;
        case 5: return 36;
        case 6: return 37;
        case 7: return 40 + (random & 15);
        default: break;
    }
    if (command >= 8 && command <= 46) return command - 7 + 39;
    return -1;
}

// Note on at velocity 127 and the matching note off, both on the first MIDI channel. The mask
// keeps the note a valid data byte.
std::string KTNoteBytes(int note) {
    const char n = static_cast<char>(note & 0x7F);
    // The brace list keeps the final zero as a sixth byte; building from a C string would drop it,
    // so senders must use size().
    return std::string{'\x90', n, '\x7F', '\x80', n, '\x00'};
}

short MakeMCHControlWindow() {
    return RegisterControlPanel(kMCHPanelKind, 1, "Merrow Hospital #Custom midi#Midi#Custom control for hospital",
                                InitMCHDevice);
}

// With no instance it stops before registering anything or opening the panel.
void InitMCHDevice() {
    const short n = ControlPanelInstanceCount(kMCHPanelKind, 1);
    numKT.store(n);
    if (n == 0) return;
    ONE_KT& k = TheKT();
    // Outputs get type 4 and inputs type 3, as UseSensorPort does for the sensor pair.
    k.outputPort.DeviceType = 4;
    k.inputPort.DeviceType = 3;
    k.sensorOut.DeviceType = 4;
    k.sensorIn.DeviceType = 3;
    CONTROL_DEVICE d{};
    d.ControlOut = KTControlOut;
    d.CommandString = KTCommandString;
    d.DeviceString = KTDeviceString;
    d.EditType = KTEditType;
    d.InputProcess = KTTriggerInput;
    d.NewInputParse = KTNewInputParse;
    d.NullProcess = KTNullProcess;
    d.RealTimeProcess = KTRealTime;
    d.DeviceMessages = KTSerialDeviceMessages;
    // Commands 0 to 46.
    d.commandCount = 47;
    d.window = MCHWindowDef();
    RegisterDeviceWithUnits(kMCHDevice, &d, n);
    OpenMCHPanel();
    k.interactive.store(1);
}

short GetNumKT() { return numKT.load(); }

// Answers 1 in every case, also for a null cue or a command without a note. Commands 1 to 3 only
// switch the button mode; the others go on to the note.
short KTControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr || numKT.load() == 0) return 1;
    ONE_KT& k = TheKT();
    switch (cue->Command) {
        case 1:
        case 3:
            k.interactive.store(0);
            // With interactive off KTNullProcess clears the lamps without looking at this state,
            // so the request stays pending until command 2 replaces it with 0.
            k.lampUpdateState.store(3);
            k.playingButton.store(0);
            return 1;
        case 2:
            k.interactive.store(1);
            k.lampUpdateState.store(0);
            k.playingButton.store(0);
            return 1;
        // Commands 5 and 6 record the playlist and still send their note below.
        case 5: k.playlist.store(0); break;
        case 6: k.playlist.store(1); break;
        default: break;
    }
    const int note = KTNoteForCommand(cue->Command, cue->Command == 7 ? Rand16() : 0);
    if (note < 0) return 1;
    if (cue->Command >= 7) k.lastClip.store(note);
    SendNote(note);
    return 1;
}

// Writes at most 50 bytes, so the caller's buffer must hold that many. Clip numbers are padded to
// two places: command 8 ends in " 1". Other commands give an empty text.
char* KTCommandString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    if (cue->Command >= 1 && cue->Command <= 7) std::snprintf(text, 50, "%s", kCommandTexts[cue->Command]);
    else if (cue->Command >= 8 && cue->Command <= 46) std::snprintf(text, 50, "PVR : Set Clip : %2d", cue->Command - 7);
    else text[0] = 0;
    return text;
}

char* KTDeviceString(THE_SEQ_CUE*, char* text) {
    if (text != nullptr) std::snprintf(text, 64, "Merrow Hospital");
    return text;
}

// Offers a menu for kinds 2 and 8 only and answers 1 when a command was chosen. The items are
// built in command order from 1, so the choice is itself the command number.
short KTEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || (kind != 2 && kind != 8)) return 0;
    std::vector<std::string> items;
    char text[64];
    for (short c = 1; c <= 46; ++c) {
        // A throwaway cue lets KTCommandString supply the wording, so menu and cue list cannot
        // differ. Each text is copied into the list before the buffer is reused.
        THE_SEQ_CUE probe{};
        probe.Command = c;
        items.push_back(KTCommandString(&probe, text));
    }
    const short chosen = PopUpChoice(items, cue->Command, rect);
    if (chosen <= 0) return 0;
    cue->Command = chosen;
    return 1;
}

short KTTriggerInput(MIDICOMMAND*, THE_SEQ_CUE*) { return 0; }

// Handles one byte per call and answers 0 in all cases. Only bytes from the sensor input reach the
// parser; a value of 0 or more means a reply is complete.
short KTNewInputParse(PARSEMIDIIN* in) {
    if (in == nullptr || numKT.load() == 0) return 0;
    ONE_KT& k = TheKT();
    if (!ParseInputIsForThisDevice(in, &k.sensorIn)) return 0;
    SetpDeviceActive(&k.sensorIn);
    const int value = k.parser.Feed(static_cast<uint8_t>(in->byte));
    if (value >= 0) KTInputValue(value);
    return 0;
}

// A clear bit means pressed: 61 is binary 111101, so only button 2 is down. This works on levels,
// not on changes; playingButton is what keeps a held button from starting its list again with each
// reply.
void KTInputValue(int value) {
    ONE_KT& k = TheKT();
    bool started = false;
    for (int j = 1; j <= kMCHButtons; ++j) {
        const bool released = (value >> (j - 1)) & 1;
        k.buttons[static_cast<size_t>(j - 1)].pressed.store(released ? 0 : 1);
        // At most one list starts per reply, the lowest button winning, but the loop goes on so
        // that the pressed state of the later buttons is stored too.
        if (released || started) continue;
        if (k.interactive.load() && k.playingButton.load() == 0) {
            StartButton(j);
            started = true;
        }
    }
}

// Same conditions as a press on the box, but the stored pressed state is not touched.
void KTPressButton(int button) {
    if (button < 1 || button > kMCHButtons || numKT.load() == 0) return;
    ONE_KT& k = TheKT();
    if (k.interactive.load() && k.playingButton.load() == 0) StartButton(button);
}

short KTRealTime() {
    if (numKT.load() == 0) return 0;
    ONE_KT& k = TheKT();
    if (!k.interactive.load()) return 0;
    const uint32_t now = NowTicks();
    // Polls at most every 7 ticks, about 117 ms. The unsigned difference stays right when the tick
    // count wraps.
    if (now - k.lastPoll <= 6) return 0;
    k.lastPoll = now;
    // Drops the rest of an unfinished reply before the next poll, so old bytes cannot join the new
    // answer.
    k.parser.Reset();
    GeneralSerialDataOut(kAdamPoll, 5, &k.sensorOut);
    return 0;
}

// Sets one lamp, on for state 1 and off for any other, then sends the mask of all lamps if it
// changed. A lamp number out of range changes no lamp.
short KTMidiShowControlOut(short, short lamp, short state) {
    ONE_KT& k = TheKT();
    if (lamp >= 1 && lamp <= kMCHButtons) k.buttons[static_cast<size_t>(lamp - 1)].lamp.store(state == 1 ? 1 : 0);
    int mask = 0;
    for (int j = 0; j < kMCHButtons; ++j)
        if (k.buttons[static_cast<size_t>(j)].lamp.load()) mask |= 1 << j;
    if (mask != k.lastMask.load()) {
        k.lastMask.store(mask);
        const std::string text = AdamLampCommand(mask);
        GeneralSerialDataOut(text.data(), static_cast<short>(text.size()), &k.sensorOut);
    }
    return 1;
}

// Applies the pending lamp state. Lamps are set one by one and each change is sent, so lighting
// all six from dark sends the masks 01, 03, 07, 0F, 1F and 3F.
short KTNullProcess() {
    if (numKT.load() == 0) return 1;
    ONE_KT& k = TheKT();
    // Outside interactive mode lit lamps are put out; once all are dark, further passes send
    // nothing.
    if (!k.interactive.load()) {
        for (int j = 1; j <= kMCHButtons; ++j)
            if (k.buttons[static_cast<size_t>(j - 1)].lamp.load()) KTMidiShowControlOut(0, static_cast<short>(j), 0);
        return 1;
    }
    const int16_t state = k.lampUpdateState.load();
    switch (state) {
        case 0:
            // The pressed flags are read once here; later presses change no lamps until a new
            // state is requested.
            for (int j = 1; j <= kMCHButtons; ++j)
                KTMidiShowControlOut(0, static_cast<short>(j), k.buttons[static_cast<size_t>(j - 1)].pressed.load() ? 0 : 1);
            break;
        case 2:
            for (int j = 1; j <= kMCHButtons; ++j) KTMidiShowControlOut(0, static_cast<short>(j), 1);
            break;
        case 3:
            for (int j = 1; j <= kMCHButtons; ++j) KTMidiShowControlOut(0, static_cast<short>(j), 0);
            break;
        case 4:
            for (int j = 1; j <= kMCHButtons; ++j)
                KTMidiShowControlOut(0, static_cast<short>(j), j == k.playingButton.load() ? 1 : 0);
            break;
        default: return 1;
    }
    // Only a state still unchanged moves on: a press on another thread meanwhile is kept.
    int16_t expected = state;
    k.lampUpdateState.compare_exchange_strong(expected, 1);
    return 1;
}

// Settings are read on the load message and written back on the shut-down message; changes made in
// between live only in memory.
short KTSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MCHPanelHeight();
        default: return 0;
    }
}

// These four hand out the live ports, not copies, so a change through the pointer takes effect at
// once and is saved at shut-down.
SERIALDEVICE* GetKTOutputPort() { return &TheKT().outputPort; }
SERIALDEVICE* GetKTInputPort() { return &TheKT().inputPort; }
SERIALDEVICE* GetKTSensorOutput() { return &TheKT().sensorOut; }
SERIALDEVICE* GetKTSensorInput() { return &TheKT().sensorIn; }
void SetKTCueListName(int button, const std::string& name) {
    if (button < 1 || button > kMCHButtons) return;
    std::lock_guard lock(TheKT().names);
    // Cut to 49 characters, the most a stored name field can hold with its terminator.
    TheKT().cueLists[static_cast<size_t>(button - 1)] = name.substr(0, 49);
}
// Returns a copy made under the lock, so the caller may keep it while the name changes.
std::string GetKTCueListName(int button) {
    if (button < 1 || button > kMCHButtons) return "";
    std::lock_guard lock(TheKT().names);
    return TheKT().cueLists[static_cast<size_t>(button - 1)];
}
bool GetKTPressed(int button) {
    return button >= 1 && button <= kMCHButtons && TheKT().buttons[static_cast<size_t>(button - 1)].pressed.load() != 0;
}
bool GetKTLamp(int button) {
    return button >= 1 && button <= kMCHButtons && TheKT().buttons[static_cast<size_t>(button - 1)].lamp.load() != 0;
}
int GetKTPlayingButton() { return TheKT().playingButton.load(); }
bool GetKTInteractive() { return TheKT().interactive.load() != 0; }
int GetKTPlaylist() { return TheKT().playlist.load(); }
int GetKTLastClip() { return TheKT().lastClip.load(); }
int GetKTLastMask() { return TheKT().lastMask.load(); }

void ResetMCHForTests() {
    ONE_KT& k = TheKT();
    // Cleared first, so that callbacks which check the count already turn away during the reset.
    numKT.store(0);
    for (ONE_KT_BUTTON& b : k.buttons) {
        b.pressed.store(0);
        b.lamp.store(0);
    }
    k.parser.Reset();
    k.playingButton.store(0);
    k.lampUpdateState.store(0);
    k.interactive.store(1);
    k.lastPoll = 0;
    k.lastMask.store(0);
    k.playlist.store(0);
    k.lastClip.store(0);
    k.outputPort = SERIALDEVICE{};
    k.inputPort = SERIALDEVICE{};
    k.sensorOut = SERIALDEVICE{};
    k.sensorIn = SERIALDEVICE{};
    std::lock_guard lock(k.names);
    for (std::string& s : k.cueLists) s.clear();
    k.spareSensors = {};
    k.storedWords = {};
}

}  // namespace orv
