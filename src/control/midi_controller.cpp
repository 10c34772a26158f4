/*
 * Connects MIDI controller units to the cue system: incoming messages become cues or surface
 * actions, and cues go out as MIDI bytes. InitTZMidiControllers has to run first, as it prepares
 * the units and registers the callbacks through which input, output, texts, editing and settings
 * are reached. The units sit in one fixed array, with numMidi saying how many are in use, and Unit
 * refuses any other number. A unit's surface type also decides whether messages on a foreign
 * channel are acted on. Both directions record the last controller, program and pitch values in
 * the unit.
 */
#include "control/midi_controller.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "control/control_seams.h"
#include "core/prefs.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/framework/timecode.h"
#include "sequencer/noteoff.h"
#include "shell/window/GridList.h"

namespace orv {

// Serves as both the type menu and the lookup table, so a row's position is its menu item and the
// unit's typeIndex. Only the code is saved, which lets rows move without changing stored settings.
// Code 0 means no type, also for separators, and row 0 must stay "No device".
const std::array<CONTROLLER_DEVICE_ROW, kControllerDeviceRows> theControllerDevices = {{
    {0, "No device", 0},
    {256, "Behringer BCF 2000", 0},
    {512, "Mackie Control Layer 1->8", 1},
    {513, "Mackie Extender Layer 9->16", 1},
    {272, "Alpha track control", 0},
    {0, "(-", 0},
    {80, "NoteOn - C0 is preset 1 - C5 is 60", 0},
    {81, "NoteOn - C0 is preset 100 - C5 is 160", 0},
    {82, "NoteOn - C0 is preset 200 - C5 is 260", 0},
    {83, "NoteOn - C0 is preset 300 - C5 is 360", 0},
    {84, "NoteOn - C0 is preset 400 - C5 is 460", 0},
    {85, "NoteOn - C0 is preset 500 - C5 is 560", 0},
    {0, "(-", 0},
    {32, "Midi Visual FX", 0},
    {0, "(-", 0},
    {48, "Visfx 125 CC messages ", 0},
}};

namespace {

// These codes and the key below find the stored settings again; changing one would leave what
// users have saved unread.
constexpr long kOutputPortCode = SettingsType("tZDo");
constexpr long kInputPortCode = SettingsType("tZDi");
constexpr long kLegacyRecordType = SettingsType("TZMd");
constexpr size_t kLegacyRecordSize = 700;
constexpr const char* kTypeKey = "tzMidiController/whichControllerDeviceType";

// Fixed storage, so a pointer to a unit stays valid when the number of units changes. Entries from
// numMidi upwards are not in use.
std::array<ONEMIDICONTROLLER, kMaxMidiControllers> TheMidi{};
std::atomic<short> numMidi{0};

// Gives null for a number outside the units in use; unit numbers in cues and messages come from
// elsewhere, so callers must test the result.
ONEMIDICONTROLLER* Unit(short unit) {
    if (unit < 0 || unit >= numMidi.load()) return nullptr;
    return &TheMidi[static_cast<size_t>(unit)];
}

// Back to a fresh unit (the record holds atomics, so it is rebuilt in place).
void ResetUnit(ONEMIDICONTROLLER& d) {
    // Between these two calls the object doesn't exist, so nobody else may be using the unit while
    // it is reset.
    std::destroy_at(&d);
    std::construct_at(&d);
}

// Puts the bytes together one by one, so the result depends on neither the processor's byte order
// nor alignment: 00 02 00 00 gives 512.
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void LoadSettings() {
    for (short n = 0; n < numMidi.load(); ++n) {
        ONEMIDICONTROLLER& d = TheMidi[static_cast<size_t>(n)];
        // Finding the output port decides that current settings exist; the input port's result
        // isn't looked at. Without it the older record is tried.
        bool found = GetSerialPortFromXML(kOutputPortCode, n, &d.outputPort);
        GetSerialPortFromXML(kInputPortCode, n, &d.inputPort);
        // Starts from the unit's present type, so the variable has a defined value before the
        // stored one is read.
        int32_t code = static_cast<int32_t>(d.typeCode.load());
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, kTypeKey, n, 4, &code);
        if (found) {
            // Goes through the setter so that the index and flags match the code; a stored code no
            // longer in the table becomes "No device".
            SetCurrentDeviceForController(&d, static_cast<uint32_t>(code));
            CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
            continue;
        }
        SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(5000 + n));
        // The exact size also guarantees that the four bytes at 696 to 699 read below exist.
        // Records are numbered from 5000, so unit 2 reads 5002.
        if (!block || block->size() != kLegacyRecordSize) continue;  // another size: ignored
        // The older record's two port images are not read, as for every device kind: the ports
        // stay off until chosen. Its last four bytes are the surface type.
        SetCurrentDeviceForController(&d, ReadLE32(block->data() + 696));
    }
}

// Saves the type by its code alone, as the index and flags are worked out again when loading.
void SaveSettings() {
    for (short n = 0; n < numMidi.load(); ++n) {
        ONEMIDICONTROLLER& d = TheMidi[static_cast<size_t>(n)];
        SaveSerialPortToXML(kOutputPortCode, n, &d.outputPort);
        SaveSerialPortToXML(kInputPortCode, n, &d.inputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kTypeKey, n, static_cast<int32_t>(d.typeCode.load()));
    }
}

// These cues have no sub-command text, so the buffer goes back as it came.
char* SubCommandString(THE_SEQ_CUE*, char* buffer) { return buffer; }

void Send(const uint8_t* bytes, short length, SERIALDEVICE* port) { MidiDataOutpDevice(bytes, nullptr, length, port); }

// A MIDI data byte must have its top bit clear, otherwise it would be taken for a status byte.
// Larger values wrap and are not limited: 200 becomes 72.
uint8_t Low7(int v) { return static_cast<uint8_t>(v & 0x7F); }

}  // namespace

long SurfaceTicks() {
    using namespace std::chrono;
    // Time in sixtieths of a second from a clock that doesn't jump when the system time is set;
    // use it for differences. Multiplying before dividing keeps the fraction: 500000 microseconds
    // give 30 ticks.
    return static_cast<long>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000000);
}

// ---- Start-up --------------------------------------------------------------------------------

short MakeTZMidiControllerWindow() {
    // Hands over the initialiser as a callback, which then asks the panel framework how many units
    // there are.
    return RegisterControlPanel(kMidiControllerPanelKind, kMaxMidiControllers,
                                "Midi In Notes/Controllers# #Midi#For midi control of Orvane", InitTZMidiControllers);
}

void InitTZMidiControllers() {
    short n = GetNumberControlPanelDevices(kMidiControllerPanelKind);
    // Keeps every later index within the array, whatever count comes back.
    if (n > kMaxMidiControllers) n = kMaxMidiControllers;
    // Without units no device kind is registered and no panel is opened.
    if (n <= 0) {
        numMidi.store(0);
        return;
    }
    for (short unit = 0; unit < n; ++unit) {
        ONEMIDICONTROLLER& d = TheMidi[static_cast<size_t>(unit)];
        ResetUnit(d);
        d.inputPort.DeviceType = 3;
        d.outputPort.DeviceType = 4;
    }
    // Published after the loop, so on first start Unit hands out no record that is still being
    // rebuilt.
    numMidi.store(n);
    // Starts zeroed, so callbacks not set here are null.
    CONTROL_DEVICE d{};
    d.ControlOut = TZStandardMidiOut;
    d.CommandString = TZStandardMidiCommandString;
    d.SubCommandString = SubCommandString;
    d.DeviceString = TZStandardMidiDeviceString;
    d.EditType = TZStandardMidiEditType;
    d.InputProcess = TZStandardMidiInput;
    d.NewInputParse = TZMidiNewInputParse;
    d.RealTimeProcess = TZMidiTriggerRealTime;
    d.DeviceMessages = TZMidiMessages;
    d.commandCount = kMidiControllerCommandCount;
    d.window = GetMidiControllerWindowDef();
    RegisterDevice(kMidiControllerDevice, &d, 0);
    for (short unit = 0; unit < n; ++unit) AddDeviceControlPanel(kMidiControllerDevice, unit);
    OpenMidiControllerPanel();
}

short GetNumMidiControllers() { return numMidi.load(); }
ONEMIDICONTROLLER* GetMidiController(short unit) { return Unit(unit); }

void ResetMidiControllersForTests() {
    CloseMidiControllerPanelForTests();
    // Set to 0 first, so Unit refuses every number while the records are rebuilt.
    numMidi.store(0);
    for (auto& d : TheMidi) ResetUnit(d);
}

// ---- Types -----------------------------------------------------------------------------------

short DoDeviceTypeExistFindIndex(uint32_t code) {
    // Takes the first match. A result of 0 means either not found or code 0, and both are treated
    // as no type.
    for (short i = 0; i < kControllerDeviceRows; ++i)
        if (theControllerDevices[static_cast<size_t>(i)].code == code) return i;
    return 0;
}

// Changes code, index and flags together so that they describe the same row: code 513 gives index
// 3 and flags 1. An unknown code clears all three.
void SetCurrentDeviceForController(ONEMIDICONTROLLER* unit, uint32_t code) {
    if (unit == nullptr) return;
    short row = DoDeviceTypeExistFindIndex(code);
    if (row == 0) {
        unit->typeCode = 0;
        unit->typeIndex = 0;
        unit->typeFlags = 0;
        return;
    }
    const CONTROLLER_DEVICE_ROW& r = theControllerDevices[static_cast<size_t>(row)];
    unit->typeCode = r.code;
    unit->typeIndex = row;
    unit->typeFlags = r.flags;
}

const char* MidiControllerTypeMenuText(short item) {
    if (item < 0 || item >= kControllerDeviceRows) return nullptr;
    return theControllerDevices[static_cast<size_t>(item)].menuText;
}

// The item counts from 0, the same as the table rows. Picking a separator has the effect of "No
// device", since its code is 0 too.
void ChooseMidiControllerType(short unit, short item) {
    ONEMIDICONTROLLER* d = Unit(unit);
    if (d == nullptr || item < 0 || item >= kControllerDeviceRows) return;
    SetCurrentDeviceForController(d, theControllerDevices[static_cast<size_t>(item)].code);
}

// Here the menu item counts from 1: item 1 is unit 0. Returns 0 and leaves the cue alone for an
// item without a unit.
short ChooseMidiControllerUnitForCue(THE_SEQ_CUE* cue, short item) {
    if (cue == nullptr || item < 1 || item > numMidi.load()) return 0;
    cue->DeviceID = static_cast<int16_t>(item - 1);
    return 1;
}

// ---- Output ----------------------------------------------------------------------------------

short TZStandardMidiOut(THE_SEQ_CUE* cue) {
    // The result is 1 on every path, whether or not anything was sent, so it can't be used to
    // detect a failure.
    if (cue == nullptr) return 1;
    ONEMIDICONTROLLER* d = Unit(cue->DeviceID);
    if (d == nullptr) return 1;
    SERIALDEVICE* port = &d->outputPort;
    // Large enough for the longest message: six header bytes, the offset, a full display text and
    // the end byte take 8 more than the text, and 16 are spare.
    uint8_t b[kSurfaceLCDSize + 16];
    // Surface commands carry their own channel (or a fixed one) and go out even with the
    // port's channel off.
    switch (cue->Command) {
        case kMidiCueSurfaceFader: {
            // The position has 14 bits, sent as two 7-bit halves with the low one first: 10000
            // goes out as 16 and then 78, as 78 * 128 + 16 = 10000. Data1 holds the channel,
            // counted from 0.
            const int v = cue->Data2;
            b[0] = static_cast<uint8_t>(0xE0 + (cue->Data1 & 0x0F));
            b[1] = Low7(v);
            b[2] = Low7((v & 0x3F80) >> 7);
            d->lastPitchBend = static_cast<int16_t>(v & 0x3FFF);
            Send(b, 3, port);
            return 1;
        }
        case kMidiCueSurfaceControl:
            b[0] = static_cast<uint8_t>(0xB0 + (cue->Data1 & 0x0F));
            b[1] = Low7(cue->Data2);
            b[2] = Low7(cue->Data3);
            // The index was cut to 7 bits just above, so it stays within 0 to 127.
            d->controllerValues[b[1]] = b[2];
            Send(b, 3, port);
            return 1;
        case kMidiCueLightOn:
        case kMidiCueLightOff:
            // Lights are note messages on the first channel; on and off differ in the status byte.
            b[0] = cue->Command == kMidiCueLightOn ? 0x90 : 0x80;
            b[1] = Low7(cue->Data1);
            b[2] = Low7(cue->Data2);
            Send(b, 3, port);
            return 1;
        case kMidiCueLCD: {
            // A system exclusive message: it opens with 0xF0 and must be closed with 0xF7, and the
            // bytes in between need a clear top bit.
            static constexpr uint8_t kHeader[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12};
            std::memcpy(b, kHeader, sizeof kHeader);
            size_t n = sizeof kHeader;
            // Masking allows up to 127, which is beyond the text, so the loop has a second limit:
            // offset 100 with count 20 sends 12 characters, 100 to 111.
            const int offset = cue->Data1 & 0x7F;
            b[n++] = static_cast<uint8_t>(offset);
            const int count = cue->Data2 & 0x7F;
            // The display text is 112 characters: an offset and count past its end are cut
            // there rather than read beyond it.
            for (int i = 0; i < count && offset + i < kSurfaceLCDSize; ++i) {
                const char c = d->surface.lcdText[offset + i];
                // Remembers what the display has been sent, separately from the text that is
                // wanted.
                d->surface.lcdTextSent[offset + i] = c;
                // An unset character goes out as a space, which clears that place on the display.
                b[n++] = c == 0 ? 0x20 : Low7(static_cast<uint8_t>(c));
            }
            b[n++] = 0xF7;
            Send(b, static_cast<short>(n), port);
            return 1;
        }
        default: break;
    }
    // From here on cues use the port's own channel, and one outside 1 to 16 means that nothing is
    // sent. The status byte wants 0 to 15, hence the subtraction.
    if (port->MidiChannel < 1 || port->MidiChannel > 16) return 1;
    const uint8_t c = static_cast<uint8_t>(port->MidiChannel - 1);
    switch (cue->Command) {
        // The cue's length goes along so that the matching note-off can follow later; this call
        // does not wait for it.
        case kMidiCueNote: PlayNoteWithTimedOff(port, c, Low7(cue->Data1), Low7(cue->Data2), cue->CueEnd); return 1;
        case kMidiCueProgram:
            b[0] = static_cast<uint8_t>(0xC0 + c);
            b[1] = Low7(cue->Data1);
            d->lastProgram = b[1];
            Send(b, 2, port);
            return 1;
        case kMidiCueControl:
            b[0] = static_cast<uint8_t>(0xB0 + c);
            b[1] = Low7(cue->Data1);
            b[2] = Low7(cue->Data2);
            d->controllerValues[b[1]] = b[2];
            Send(b, 3, port);
            return 1;
        case kMidiCuePitch: {
            // The bend is unsigned with its centre at 8192, which goes out as low half 0 and high
            // half 64.
            const int v = cue->Data1;
            b[0] = static_cast<uint8_t>(0xE0 + c);
            b[1] = Low7(v);
            b[2] = Low7((v & 0x3F80) >> 7);
            d->lastPitchBend = static_cast<int16_t>(v & 0x3FFF);
            Send(b, 3, port);
            return 1;
        }
        case kMidiCueNoteOn:
        case kMidiCueNoteOff:
            b[0] = static_cast<uint8_t>((cue->Command == kMidiCueNoteOn ? 0x90 : 0x80) + c);
            b[1] = Low7(cue->Data1);
            b[2] = Low7(cue->Data2);
            Send(b, 3, port);
            return 1;
        default: return 1;
    }
}

// ---- Input -----------------------------------------------------------------------------------

short TZMidiNewInputParse(PARSEMIDIIN* in) {
    if (in == nullptr) return 0;
    ONEMIDICONTROLLER* d = Unit(in->unit);
    if (d == nullptr) return 0;
    // The parser gets this unit's input port and the device kind, so the bytes are read with the
    // settings of the port they arrived on.
    ParseMidiByteForBinding(in, &d->inputPort, kMidiControllerDevice, nullptr);
    return 0;
}

// Returns 1 only when the cue has been filled and may be used. On 0 the caller must ignore the
// cue, even if some of its fields were written.
short TZStandardMidiInput(MIDICOMMAND* message, THE_SEQ_CUE* cue) {
    if (message == nullptr || cue == nullptr) return 0;
    ONEMIDICONTROLLER* d = Unit(message->unit);
    if (d == nullptr) return 0;
    // Stored before the channel test, so the unit's last message also covers channels it doesn't
    // listen to.
    d->lastMessage = *message;
    // Messages count channels from 0 and the port from 1, so message channel 0 matches port
    // channel 1.
    const bool channelMatches = message->channel + 1 == d->inputPort.MidiChannel;
    // A surface type with this flag acts on messages of any channel, but the cue further down
    // still needs the port's own channel.
    if ((d->typeFlags & kSurfaceAnyChannel) != 0 || channelMatches) {
        CueFromMidiController(d, message);
        SetpDeviceActive(&d->inputPort);
    }
    if (!channelMatches) return 0;
    const int16_t data1 = message->data1;
    const int16_t data2 = message->data2;
    switch (message->kind) {
        case kMidiNoteOn:
        case kMidiProgramChange:
        case kMidiControlChange:
        case kMidiPolyPressure:
        case kMidiPitchBend:
            // The message kind is stored directly as the command, so the two sets of numbers have
            // to agree for these kinds.
            cue->Command = message->kind;
            cue->DeviceType = kMidiControllerDevice;
            cue->DeviceID = message->unit;
            cue->CueStart = message->recordTime;
            cue->Data1 = data1;
            cue->Data2 = data2;
            SetpDeviceActive(&d->inputPort);
            switch (message->kind) {
                case kMidiNoteOn:
                    // A note becomes a cue only at its note-off, which gives it its length.
                    AddToNoteOnList(message);
                    // The mask keeps the index within 0 to 127. The 0 returned next holds back the
                    // cue filled above.
                    d->controllerValues[static_cast<size_t>(data1 & 0x7F)] = data2;
                    return 0;
                case kMidiControlChange: d->controllerValues[static_cast<size_t>(data1 & 0x7F)] = data2; return 1;
                case kMidiProgramChange: d->lastProgram = data1; return 1;
                case kMidiPitchBend: d->lastPitchBend = data1; return 1;
                default: return 1;
            }
        case kMidiNoteOff: {
            int16_t velocity = 0;
            ENCODED_SMPTE_FRAME start{}, length{};
            // A note-off whose note-on isn't in the list gives no length, and so no cue.
            if (SetNoteLengthFromNoteOnList(message, &velocity, &start, &length) == 0) return 0;
            cue->Command = kMidiCueNote;
            cue->DeviceType = kMidiControllerDevice;
            cue->DeviceID = message->unit;
            cue->CueStart = message->recordTime;
            cue->CueEnd = length;
            cue->Data1 = data1;
            // The velocity comes from the note-on; the note-off's own second byte is kept in
            // Data3.
            cue->Data2 = velocity;
            cue->Data3 = data2;
            SetpDeviceActive(&d->inputPort);
            return 1;
        }
        default: return 0;
    }
}

// ---- Texts and editing -----------------------------------------------------------------------

namespace {

constexpr uint32_t kCellText = 0xFF000000;
constexpr uint32_t kCommandCell = 0xFFC4C4D4;
constexpr uint32_t kValueBox = 0xFFCECECE;
constexpr uint32_t kLengthBox = 0xFFEEBBB5;
constexpr uint32_t kPitchBox = 0xFFBEBEBE;
constexpr uint32_t kDeviceCell = 0xFFB6DEE6;

// The command cell of a cue list: the command's name, then its values in boxes.
void DrawCommandCell(DRAWGRIDITEM* item, const THE_SEQ_CUE* cue) {
    const char* name = nullptr;
    // The name is looked up first, so a command without one returns before anything is drawn.
    switch (cue->Command) {
        case kMidiCueNote: name = "Note"; break;
        case kMidiCueProgram: name = "Prog"; break;
        case kMidiCueControl: name = "Control"; break;
        case kMidiCuePitch: name = "Pitch"; break;
        case kMidiCueNoteOn: name = "Note On"; break;
        case kMidiCueNoteOff: name = "Note Off"; break;
        default: return;
    }
    // The name's background spans the whole cell, and the value boxes are then drawn over it at
    // fixed offsets.
    const short width = static_cast<short>(item->cell.right - item->cell.left);
    GenericCommandStringDraw(item, 1, kCellText, kCommandCell, 0, width, name);
    char text[64];
    switch (cue->Command) {
        case kMidiCueNote: {
            std::snprintf(text, sizeof text, "%3d", cue->Data1);
            GenericCommandStringDraw(item, 1, kCellText, kValueBox, 48, 42, text);
            std::snprintf(text, sizeof text, "@ %3d", cue->Data2);
            GenericCommandStringDraw(item, 1, kCellText, kCommandCell, 92, 36, text);
            GenericCommandStringDraw(item, 1, kCellText, kLengthBox, 130, 40, "Length");
            ConvertTickCountToTimeCodeString(&cue->CueEnd, text, sizeof text);
            // The length takes what is left of the cell: at a width of 300 it gets 126.
            GenericCommandStringDraw(item, 0, kCellText, kCommandCell, 174, static_cast<short>(width - 174), text);
            return;
        }
        case kMidiCueProgram:
            std::snprintf(text, sizeof text, "%3d", cue->Data1);
            GenericCommandStringDraw(item, 0, kCellText, kValueBox, 48, 42, text);
            return;
        case kMidiCueControl:
            std::snprintf(text, sizeof text, "%3d", cue->Data1);
            GenericCommandStringDraw(item, 1, kCellText, kValueBox, 48, 42, text);
            std::snprintf(text, sizeof text, "@ %3d", cue->Data2);
            GenericCommandStringDraw(item, 0, kCellText, kCommandCell, 92, 36, text);
            return;
        case kMidiCuePitch:
            // Shown relative to the centre: stored 0 reads -8192, 8192 reads 0 and 16383 reads
            // 8191.
            std::snprintf(text, sizeof text, "%5d", cue->Data1 - 8192);
            GenericCommandStringDraw(item, 0, kCellText, kPitchBox, 48, 42, text);
            return;
        default: return;
    }
}

}  // namespace

char* TZStandardMidiCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr) return buffer;
    // In a grid cell being drawn the cell is drawn here and no text is given.
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        DrawCommandCell(item, cue);
        buffer[0] = 0;
        return buffer;
    }
    // The buffer needs room for 64 bytes. A command not listed leaves it as it was, so the caller
    // should have set it beforehand.
    switch (cue->Command) {
        case kMidiCueNote: std::snprintf(buffer, 64, "Note %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCueProgram: std::snprintf(buffer, 64, "Program %3d", cue->Data1); break;
        case kMidiCueControl: std::snprintf(buffer, 64, "Controller %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCuePitch: std::snprintf(buffer, 64, "Pitch Bend %5d", cue->Data1 - 8192); break;
        case kMidiCueNoteOn: std::snprintf(buffer, 64, "NoteOn %3d @ %3d", cue->Data1, cue->Data2); break;
        case kMidiCueNoteOff: std::snprintf(buffer, 64, "NoteOff %3d @ %3d", cue->Data1, cue->Data2); break;
        default: break;
    }
    return buffer;
}

char* TZStandardMidiDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr) return buffer;
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        GenericDeviceStringDraw(item, 1, kCellText, kDeviceCell, "Midi");
        char number[16];
        // Units count from 0 in cues and from 1 on screen: DeviceID 0 is shown as 1.
        std::snprintf(number, sizeof number, "%d", cue->DeviceID + 1);
        GenericCommandStringDraw(item, 0, kCellText, kDeviceCell, 37, static_cast<short>(item->cell.right - item->cell.left - 37),
                                 number);
        buffer[0] = 0;
        return buffer;
    }
    std::snprintf(buffer, 64, "Midi %d", cue->DeviceID + 1);
    return buffer;
}

short TZStandardMidiEditType(short field, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (field == 10) {
        // A fader row: the cue's controller value follows the fader's range.
        const int16_t* r = cue->InputRange;
        // Scales to the controller range of 0 to 127 in whole numbers: with a range of 0 to 255, a
        // position of 128 gives 128 * 127 / 255 = 63. Equal ends are refused because they would
        // divide by zero.
        if (r != nullptr && cue->Command == kMidiCueControl && r[1] != r[0])
            cue->Data2 = static_cast<int16_t>(r[2] * 127 / (r[1] - r[0]));
        return 0;
    }
    // The device column pops up the units; the command column opens the MIDI devices' cue editor.
    if (field == 1 || field == 7) return TZStandardMidiEditUnitField(cue, rect);
    if (field == 2 || field == 8) {
        // Commands outside this list have no editor. The result is 2048 when the editor reports
        // success and 0 otherwise.
        switch (cue->Command) {
            case 1: case 2: case 4: case 7: case 8: case 9: case 10:
                return ControlMidiEditor().EditStandardMidiType(cue, rect) ? 2048 : 0;
            default: return 0;
        }
    }
    return 0;
}

void MidiControllerLastMessageText(const MIDICOMMAND* m, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    // Emptied first, so a null message or a kind without a text gives an empty string and not old
    // contents.
    text[0] = 0;
    if (m == nullptr) return;
    const int ch = m->channel + 1;
    switch (m->kind) {
        case kMidiNoteOn: std::snprintf(text, size, "Note On  Ch%d %d %d ", ch, m->data1, m->data2); break;
        case kMidiNoteOff: std::snprintf(text, size, "Note Off Ch%d %d %d ", ch, m->data1, m->data2); break;
        case kMidiProgramChange: std::snprintf(text, size, "PC Ch%d %d ", ch, m->data1); break;
        case kMidiControlChange: std::snprintf(text, size, "Cont  Ch%d %d %d ", ch, m->data1, m->data2); break;
        // The bend is shown around its centre, as in the cue texts, so a wheel at rest reads 0.
        case kMidiPitchBend: std::snprintf(text, size, "Pitch Ch%d %d ", ch, m->data1 - 8192); break;
        default: break;
    }
}

// ---- Messages and the real-time tick ---------------------------------------------------------

short TZMidiMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        // Loading covers the units in use, so it does nothing until InitTZMidiControllers has set
        // their number.
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        // Here the result is a height, while the other messages return 0.
        case kDeviceMsgRowHeight: return GetMidiControllerPanelHeight();
        default: return 0;
    }
}

short TZMidiTriggerRealTime() {
    // Surface feedback (faders, lights, timecode, LCD) is refreshed per unit from here.
    for (short unit = 0; unit < numMidi.load(); ++unit) DoControllerMidiRealTimeControllers(unit);
    return 1;
}

}  // namespace orv
