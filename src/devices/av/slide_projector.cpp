/*
 * Turns cues into three-byte serial packets for slide projectors and keeps, for each unit, the
 * slide, lamp level and address in use. InitEktaDevice sets the unit count and hands out the
 * callbacks, so it must run before a cue can have an effect. A slide cue is sent at once by
 * EktaControlOut, while a fade cue only starts a timed fader. EktaRealTimeProcess then steps the
 * faders, and each step comes back through UpdateEktaFaders, which sends the brightness packet.
 * The slide and level kept are what was last sent, not values read from a projector.
 */
#include "devices/av/slide_projector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "control/dmx_registry.h"
#include "core/logs.h"
#include "devices/av/camera_panels.h"
#include "devices/av/cue_cells.h"
#include "devices/av/legacy_port_image.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "devices/framework/timecode.h"
#include "sequencer/timed_faders.h"

namespace orv {

namespace {

constexpr long kRecordType = SettingsType("EKTs");

struct ONEEKTA {
    int16_t spare = 0;
    std::atomic<int16_t> slide{0};
    int16_t displayedSlide = 0;
    std::atomic<int16_t> intensity{0};
    int16_t displayedIntensity = 0;
    std::atomic<int16_t> address{0};
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
};

// Built on first use and kept for the whole run, so pointers from Unit and the port getters stay
// valid when the unit count changes.
std::array<ONEEKTA, kMaxEkta>& TheEktaSlides() {
    static std::array<ONEEKTA, kMaxEkta> units;
    return units;
}
int16_t numEkta = 0;  // read by the DMX registry through its address
// The same count for the checks in this code, atomic because the tick and the main thread both
// read it. Write it together with numEkta, as InitEktaDevice does.
std::atomic<short> gNumEkta{0};
// Null until InitEktaDevice finds at least one unit, so users test it first. A unit's number is
// also its channel index.
std::unique_ptr<AUTOFADE> EktaAutoFades;
int16_t FaderDivider = 0;  // tick only

ONEEKTA* Unit(short unit) {
    if (unit < 0 || unit >= gNumEkta.load()) return nullptr;
    return &TheEktaSlides()[static_cast<size_t>(unit)];
}

void Send(ONEEKTA& e, uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t packet[3] = {a, b, c};
    GeneralSerialDataOut(packet, 3, &e.outputPort);
}

// The fader callback. It reads the address at each step, so an address changed during a fade
// applies from the next packet. The clamp keeps the level within the ten bits that the packet
// carries.
void UpdateEktaFaders(TIMEDCHANGES* channel) {
    if (channel == nullptr) return;
    ONEEKTA* e = Unit(channel->channel);
    if (e == nullptr) return;
    const int level = std::clamp<int>(channel->current, 0, 1023);
    uint8_t p[3];
    EktaBrightnessPacket(e->address.load(), level, p);
    Send(*e, p[0], p[1], p[2]);
    e->intensity.store(static_cast<int16_t>(level));
}

// Unit is checked first because DeviceID then indexes the channels. The channel must carry the
// unit number, since UpdateEktaFaders finds its projector by it. CueEnd is the length of the fade,
// not a position.
void StartEktaAutoFade(const THE_SEQ_CUE& cue) {
    if (Unit(cue.DeviceID) == nullptr || !EktaAutoFades) return;
    TIMEDCHANGES* channel = &EktaAutoFades->channels[static_cast<size_t>(cue.DeviceID)];
    channel->channel = cue.DeviceID;
    StartGenFader(channel, std::clamp<int>(cue.Data1, 0, 1023), FadeStepsAt10Hz(cue.CueEnd));
}

void LoadSettings() {
    for (short u = 0; u < gNumEkta.load(); ++u) {
        ONEEKTA& e = TheEktaSlides()[static_cast<size_t>(u)];
        SettingsBlock block = LoadSettingsResource(kRecordType, static_cast<short>(5000 + u));
        if (!block) continue;
        // The reads below use fixed offsets, so a record of another size is refused whole and the
        // unit keeps its current values.
        if (block->size() != static_cast<size_t>(kEktaRecordSize)) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "Ektapro %d: stored record of %zu bytes ignored (expected %ld)\n",
                       u + 1, block->size(), kEktaRecordSize);
            continue;
        }
        const int16_t address = static_cast<int16_t>(GetLE16(block->data()));
        // The address is multiplied by 8 into one byte: 31 gives at most 31 * 8 + 5 = 253, while
        // 32 would wrap. A bad address is skipped but the ports still load.
        if (address >= 0 && address <= 31) e.address.store(address);
        SerialPortFromLegacyImage(block->data() + 4, &e.inputPort);
        SerialPortFromLegacyImage(block->data() + 4 + kLegacyPortImageSize, &e.outputPort);
        CheckForCTBDeviceName(&e.outputPort, &e.inputPort);
    }
}

void SaveSettings() {
    for (short u = 0; u < gNumEkta.load(); ++u) {
        ONEEKTA& e = TheEktaSlides()[static_cast<size_t>(u)];
        // The layout must match LoadSettings: address at 0, input port at 4, output port after it.
        // Bytes that nothing writes stay zero.
        auto block = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(kEktaRecordSize), 0);
        PutLE16(block->data(), static_cast<uint16_t>(e.address.load()));
        SerialPortToLegacyImage(e.inputPort, block->data() + 4);
        SerialPortToLegacyImage(e.outputPort, block->data() + 4 + kLegacyPortImageSize);
        UpdateSettingsResource(std::move(block), kRecordType, static_cast<short>(5000 + u));
    }
}

ONEDMXINPUT_CHANNEL_DEF theKodakChannels[2] = {{1, 0, 255, 0, "Slide", 0x4020, 0, nullptr, 0, 0},
                                               {2, 0, 255, 0, "Intensty", 0x20, 0, nullptr, 0, 0}};
const DMXINPUT_DEFS& theKodakInputTypes() {
    static const DMXINPUT_DEFS d{kEktaDMXInputKey, "Kodak Ektapro", theKodakChannels, 2, nullptr};
    return d;
}

}  // namespace

// The slide is split into two groups of seven bits, each doubled so that bit 0 stays clear.
// Address 2 and slide 79 give 17, 0, 158. Nothing is range-checked here; callers must do it.
void EktaSlidePacket(int address, int slide, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(address * 8 + 1);
    out[1] = static_cast<uint8_t>((slide >> 7) * 2);
    out[2] = static_cast<uint8_t>((slide & 127) * 2);
}

// The same split as a slide packet, with 16 added to the second byte to tell them apart. Address 0
// and level 1023 give 1, 30, 254.
void EktaBrightnessPacket(int address, int level, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(address * 8 + 1);
    out[1] = static_cast<uint8_t>((level >> 7) * 2 + 16);
    out[2] = static_cast<uint8_t>((level & 127) * 2);
}

short MakeEktaControlWindow() {
    const short n = RegisterControlPanel(
        kEktaPanelKind, kMaxEkta,
        "Ektapro 9000s#Kodak#RS232-Slides#For controlling the slide and lamp intensity on Koday ektapro projectusing "
        "using the p-com serial protocol# #projector",
        InitEktaDevice);
    // The registry is searched first, so a second call does not register the DMX input twice.
    bool registered = false;
    for (const DMXINPUT_REGISTRY_ENTRY& e : GetDMXInputRegistry())
        registered = registered || (e.key == kEktaDMXInputKey && e.ownerDeviceType == kEktaDevice);
    if (!registered)
        RegisterDMXInput(kEktaDMXInputKey, kEktaDevice, &numEkta, EktaProDMXInputCommand, &theKodakInputTypes(), 1, 0);
    return n;
}

// The count is stored first because Unit and the getters depend on it. With no units it returns
// before anything is registered or opened.
void InitEktaDevice() {
    const short n = ControlPanelInstanceCount(kEktaPanelKind, kMaxEkta);
    numEkta = n;
    gNumEkta.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = EktaControlOut;
    d.CommandString = EktaCommandString;
    d.DeviceString = EktaDeviceString;
    d.EditType = EktaEditType;
    d.RealTimeProcess = EktaRealTimeProcess;
    d.DeviceMessages = EktaProMessages;
    d.commandCount = 3;
    for (short u = 0; u < n; ++u) {
        ONEEKTA& e = TheEktaSlides()[static_cast<size_t>(u)];
        e.outputPort.DeviceType = 4;
        e.inputPort.DeviceType = 3;
    }
    // Made for kMaxEkta channels and kept on a repeated call, so a larger count later needs no new
    // set. It exists before the device is registered and cues can arrive.
    if (!EktaAutoFades) EktaAutoFades = CreateAUTOFADE(nullptr, UpdateEktaFaders, kMaxEkta);
    d.window = EktaWindowDef();
    RegisterDeviceWithUnits(kEktaDevice, &d, n);
    OpenEktaPanel();
}

short GetNumEkta() { return gNumEkta.load(); }
SERIALDEVICE* GetEktaOutputPort(short unit) {
    ONEEKTA* e = Unit(unit);
    return e ? &e->outputPort : nullptr;
}
SERIALDEVICE* GetEktaInputPort(short unit) {
    ONEEKTA* e = Unit(unit);
    return e ? &e->inputPort : nullptr;
}
// An unknown unit gives 0, which is also a real slide number; compare with GetNumEkta to tell them
// apart.
int16_t GetEktaSlide(short unit) {
    ONEEKTA* e = Unit(unit);
    return e ? e->slide.load() : 0;
}
int16_t GetEktaIntensity(short unit) {
    ONEEKTA* e = Unit(unit);
    return e ? e->intensity.load() : 0;
}
int16_t GetEktaAddress(short unit) {
    ONEEKTA* e = Unit(unit);
    return e ? e->address.load() : 0;
}
void SetEktaAddress(short unit, int16_t address) {
    ONEEKTA* e = Unit(unit);
    if (e != nullptr && address >= 0 && address <= 31) e->address.store(address);
}

short EktaControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    ONEEKTA* e = Unit(cue->DeviceID);
    if (e == nullptr) return 1;
    const int a = e->address.load();
    if (cue->Command == 2) {
        StartEktaAutoFade(*cue);
        return 1;
    }
    if (cue->Command != 1) return 1;
    // Values from 1000 up are actions and lie clear of the slide numbers 0 to 79, so both share
    // Data1.
    switch (cue->Data1) {
        case 1000: Send(*e, static_cast<uint8_t>(a * 8 + 3), 30, 0); break;
        case 1001: Send(*e, static_cast<uint8_t>(a * 8 + 3), 28, 0); break;
        // The packet only says "one step", so the position is counted here, wrapping from 79 to 0
        // and, in the next case, from 0 to 79.
        case 1002:
            e->slide.store(static_cast<int16_t>(e->slide.load() >= 79 ? 0 : e->slide.load() + 1));
            Send(*e, static_cast<uint8_t>(a * 8 + 5), 0, 0);
            break;
        case 1003:
            e->slide.store(static_cast<int16_t>(e->slide.load() <= 0 ? 79 : e->slide.load() - 1));
            Send(*e, static_cast<uint8_t>(a * 8 + 5), 4, 0);
            break;
        default: {
            // A slide outside the tray would be sent as a wrapped number: refused.
            if (cue->Data1 < 0 || cue->Data1 > 79) {
                printToLog(kLogWrite, kLogCommands, 0, 0, "Ektapro %d: slide %d out of range; ignored\n",
                           cue->DeviceID + 1, cue->Data1);
                break;
            }
            uint8_t p[3];
            EktaSlidePacket(a, cue->Data1, p);
            Send(*e, p[0], p[1], p[2]);
            e->slide.store(cue->Data1);
            break;
        }
    }
    return 1;
}

short EktaRealTimeProcess() {
    // Calls one to three only count; the fourth resets the count and steps the faders, the rate
    // for which FadeStepsAt10Hz works out the fade.
    if (++FaderDivider < 4) return 0;
    FaderDivider = 0;
    if (EktaAutoFades) DoActiveGenFaders(EktaAutoFades.get());
    return 0;
}

char* EktaCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr || cue == nullptr) return text;
    if (cue->Command == 1) {
        switch (cue->Data1) {
            case 1000: std::snprintf(text, 64, "Slide Standby On"); break;
            case 1001: std::snprintf(text, 64, "Slide Standby Off"); break;
            case 1002: std::snprintf(text, 64, "Slide Forwards"); break;
            case 1003: std::snprintf(text, 64, "Slide Backwards"); break;
            default: std::snprintf(text, 64, "Slide  %d", cue->Data1); break;
        }
    } else if (cue->Command == 2) {
        char time[32];
        ConvertTickCountToTimeCodeString(&cue->CueEnd, time, sizeof time);
        // Whole-number percent, rounded down: 1023 shows 100 and 1022 shows 99.
        std::snprintf(text, 64, "Fade %d %% %s", cue->Data1 * 100 / 1023, time);
    }
    return text;
}

char* EktaDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    std::snprintf(text, 64, "Ektapro %d", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

short EktaEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        const short chosen = PopUpChoice(NumberedItems("Device", gNumEkta.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if ((kind == 2 || kind == 8) && cue->Command == 1) {
        std::vector<std::string> items = {"Standby On", "Standby Off", "Forward", "Backwards"};
        for (int s = 0; s < 80; ++s) items.push_back("Slide " + std::to_string(s));
        // Menu rows count from 1: rows 1 to 4 are the actions 1000 to 1003, and slide 0 is row 5.
        // Slide 79 is row 84, and the line that stores the choice turns it back with 84 - 5.
        const short current = static_cast<short>(cue->Data1 >= 1000 ? cue->Data1 - 999 : cue->Data1 + 5);
        const short chosen = PopUpChoice(items, current, rect);
        if (chosen <= 0) return 0;
        cue->Data1 = static_cast<int16_t>(chosen <= 4 ? 999 + chosen : chosen - 5);
        return 1;
    }
    return 0;
}

short EktaProMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return EktaPanelHeight();
        default: return 0;
    }
}

uint8_t EktaProDMXInputCommand(const DMXINPUT_DEFS*, int16_t, int16_t, const uint8_t*) { return 0; }

void ResetEktaForTests() {
    // The count goes to zero first so that Unit finds nothing. No tick may be running, because the
    // fader set is destroyed without a lock.
    gNumEkta.store(0);
    numEkta = 0;
    FaderDivider = 0;
    EktaAutoFades.reset();
    for (ONEEKTA& e : TheEktaSlides()) {
        e.outputPort = SERIALDEVICE{};
        e.inputPort = SERIALDEVICE{};
        e.slide.store(0);
        e.intensity.store(0);
        e.address.store(0);
        e.displayedSlide = e.displayedIntensity = 0;
    }
}

}  // namespace orv
