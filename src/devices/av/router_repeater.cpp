/*
 * Copies serial traffic from one port to another in two ways. A router queues the bytes that
 * arrive on its source input and sends them to its destination on the real-time tick; a repeater
 * has no queue and is offered each packet as the port layer writes it, to be copied when its
 * source output matches. Both keep their units in fixed tables of which only the first numRouter
 * or numRepeat entries are in use, so until the init functions have set those counts every loop
 * and getter finds no units. Settings are loaded and saved through the device messages.
 */
#include "devices/av/router_repeater.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/av_panels.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "core/logs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"

namespace orv {

namespace {

// Four bytes in front and four port images of 348 bytes: 4 + 4 * 348 = 1396.
constexpr size_t kLegacySize = 1396;

// The mutex guards only the queue, which is filled by RouterInput and emptied by RouterRealTime;
// the ports are used without it. The getter hands out sourceOut as the source to choose, while
// input is matched against sourceIn, so RouterSourceChosen has to carry the choice across.
struct ONEROUTER {
    std::mutex m;
    std::deque<uint8_t> queue;
    SERIALDEVICE sourceIn{};   // 'ropI'
    SERIALDEVICE sourceOut{};  // 'ropO'
    SERIALDEVICE destIn{};     // 'rope'
    SERIALDEVICE destOut{};    // 'ropE'
};

struct ONEREPEATER {
    SERIALDEVICE sourceIn{};   // 'repI'
    SERIALDEVICE sourceOut{};  // 'repO'
    SERIALDEVICE destIn{};     // 'repe'
    SERIALDEVICE destOut{};    // 'repE'
};

// A fixed array, built on first use: the mutex makes an entry impossible to copy or move, and the
// port pointers given out by the getters must stay valid.
std::array<ONEROUTER, kMaxRouters>& TheRouter() {
    static std::array<ONEROUTER, kMaxRouters> r;
    return r;
}
std::array<ONEREPEATER, kMaxRouters>& TheRepeater() {
    static std::array<ONEREPEATER, kMaxRouters> r;
    return r;
}
std::atomic<short> numRouter{0};
std::atomic<short> numRepeat{0};

// The settings codes of one device kind, in the order the two tables below fill them. The two
// destination codes differ only in the case of the last letter, so swapping them would exchange
// input and output unnoticed.
struct PortCodes {
    long sourceOut, sourceIn, destOut, destIn, legacy;
};
constexpr PortCodes kRouterCodes{SettingsType("ropO"), SettingsType("ropI"), SettingsType("ropE"), SettingsType("rope"),
                                 SettingsType("rouT")};
constexpr PortCodes kRepeaterCodes{SettingsType("repO"), SettingsType("repI"), SettingsType("repE"), SettingsType("repe"),
                                   SettingsType("rePT")};

// Fills a unit's four ports from the current settings, or from the old record when those are
// absent. Only the source output decides which: if it is found, the old record is not looked at,
// even if another port was missing.
void LoadPorts(const PortCodes& c, short u, SERIALDEVICE& so, SERIALDEVICE& si, SERIALDEVICE& dO, SERIALDEVICE& di,
               const char* name) {
    const bool found = GetSerialPortFromXML(c.sourceOut, u, &so);
    GetSerialPortFromXML(c.sourceIn, u, &si);
    GetSerialPortFromXML(c.destOut, u, &dO);
    GetSerialPortFromXML(c.destIn, u, &di);
    if (found) {
        CheckForCTBDeviceName(&so, &si);
        CheckForCTBDeviceName(&dO, &di);
        return;
    }
    // The old records are numbered from 2000, so unit 0 reads 2000 and unit 3 reads 2003. Without
    // a record the ports stay as they are.
    SettingsBlock block = LoadSettingsResource(c.legacy, static_cast<short>(2000 + u));
    if (!block) return;
    // The offsets below reach right to the end of the record, so a block of another size must not
    // be read.
    if (block->size() != kLegacySize) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "%s %d: stored record of %zu bytes ignored (expected %zu)\n", name,
                   u + 1, block->size(), kLegacySize);
        return;
    }
    // The old record holds input before output, source before destination: 4, 352, 700 and 1048,
    // each 348 bytes after the last. This is not the order of PortCodes.
    SerialPortFromLegacyImage(block->data() + 4, &si);
    SerialPortFromLegacyImage(block->data() + 352, &so);
    SerialPortFromLegacyImage(block->data() + 700, &di);
    SerialPortFromLegacyImage(block->data() + 1048, &dO);
    CheckForCTBDeviceName(&so, &si);
    CheckForCTBDeviceName(&dO, &di);
}

void SavePorts(const PortCodes& c, short u, SERIALDEVICE& so, SERIALDEVICE& si, SERIALDEVICE& dO, SERIALDEVICE& di) {
    SaveSerialPortToXML(c.sourceOut, u, &so);
    SaveSerialPortToXML(c.sourceIn, u, &si);
    SaveSerialPortToXML(c.destOut, u, &dO);
    SaveSerialPortToXML(c.destIn, u, &di);
}

// The text buffer must hold at least 64 bytes; a null one is passed back untouched.
char* RouterDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::snprintf(text, 64, "Quorla Router");
    return text;
}
char* RepeaterDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::snprintf(text, 64, "Quorla Repeater");
    return text;
}

// Loading and saving cover only the units counted in numRouter, so the count must be set before
// the load message arrives. Shutting down saves exactly as the save message does.
short RouterSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings:
            for (short u = 0; u < numRouter.load(); ++u) {
                ONEROUTER& r = TheRouter()[static_cast<size_t>(u)];
                LoadPorts(kRouterCodes, u, r.sourceOut, r.sourceIn, r.destOut, r.destIn, "Router");
            }
            return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings:
            for (short u = 0; u < numRouter.load(); ++u) {
                ONEROUTER& r = TheRouter()[static_cast<size_t>(u)];
                SavePorts(kRouterCodes, u, r.sourceOut, r.sourceIn, r.destOut, r.destIn);
            }
            return 0;
        case kDeviceMsgRowHeight: return AVPanelRowHeight(kRouterPanelDialog);
        default: return 0;
    }
}

// Works as the router's handler does, but on the repeater table and its own codes and count.
short RepeaterSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings:
            for (short u = 0; u < numRepeat.load(); ++u) {
                ONEREPEATER& r = TheRepeater()[static_cast<size_t>(u)];
                LoadPorts(kRepeaterCodes, u, r.sourceOut, r.sourceIn, r.destOut, r.destIn, "Repeater");
            }
            return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings:
            for (short u = 0; u < numRepeat.load(); ++u) {
                ONEREPEATER& r = TheRepeater()[static_cast<size_t>(u)];
                SavePorts(kRepeaterCodes, u, r.sourceOut, r.sourceIn, r.destOut, r.destIn);
            }
            return 0;
        case kDeviceMsgRowHeight: return AVPanelRowHeight(kRepeaterPanelDialog);
        default: return 0;
    }
}

}  // namespace

short MakeRouterControlWindow() {
    return RegisterControlPanel(kRouterPanelKind, kMaxRouters, "Router#Quorla# #Copy Serial input to  output",
                                InitRouterDevice);
}
short MakeRepeaterControlWindow() {
    return RegisterControlPanel(kRepeaterPanelKind, kMaxRouters, "Repeater#Quorla# #Copy Serial output to another output",
                                InitRepeaterDevice);
}

void InitRouterDevice() {
    const short n = ControlPanelInstanceCount(kRouterPanelKind, kMaxRouters);
    // Stored even when it is 0, so an earlier count cannot keep units in use. With no units,
    // neither the device nor its panel is set up.
    numRouter.store(n);
    if (n == 0) return;
    for (short u = 0; u < n; ++u) {
        ONEROUTER& r = TheRouter()[static_cast<size_t>(u)];
        // Input ports get type 3 and output ports type 4. This is done before the device is
        // registered, so its callbacks do not meet untyped ports.
        r.sourceIn.DeviceType = 3;
        r.sourceOut.DeviceType = 4;
        r.sourceOut.flags |= kBindingIsInput;  // an unset source reads "No Input"
        r.destIn.DeviceType = 3;
        r.destOut.DeviceType = 4;
    }
    CONTROL_DEVICE d{};
    d.DeviceString = RouterDeviceString;
    d.NewInputParse = RouterInput;
    d.RealTimeProcess = RouterRealTime;
    d.DeviceMessages = RouterSerialDeviceMessages;
    d.window = RouterWindowDef();
    RegisterDeviceWithUnits(kRouterDevice, &d, n);
    OpenAVPanel(RouterWindowDef());
}

void InitRepeaterDevice() {
    const short n = ControlPanelInstanceCount(kRepeaterPanelKind, kMaxRouters);
    numRepeat.store(n);
    if (n == 0) return;
    for (short u = 0; u < n; ++u) {
        ONEREPEATER& r = TheRepeater()[static_cast<size_t>(u)];
        r.sourceIn.DeviceType = 3;
        r.sourceOut.DeviceType = 4;
        r.destIn.DeviceType = 3;
        r.destOut.DeviceType = 4;
    }
    // No input or real-time callback is set: a repeater does its work in BrixRepeaterOutputEcho,
    // when a packet is written.
    CONTROL_DEVICE d{};
    d.DeviceString = RepeaterDeviceString;
    d.DeviceMessages = RepeaterSerialDeviceMessages;
    d.window = RepeaterWindowDef();
    RegisterDeviceWithUnits(kRepeaterDevice, &d, n);
    OpenAVPanel(RepeaterWindowDef());
}

short GetNumRouter() { return numRouter.load(); }
short GetNumRepeat() { return numRepeat.load(); }

// The getters answer null for a unit outside the count, even if the table has an entry for it.
SERIALDEVICE* GetRouterSource(short u) {
    return u >= 0 && u < numRouter.load() ? &TheRouter()[static_cast<size_t>(u)].sourceOut : nullptr;
}
SERIALDEVICE* GetRouterSourceInput(short u) {
    return u >= 0 && u < numRouter.load() ? &TheRouter()[static_cast<size_t>(u)].sourceIn : nullptr;
}
SERIALDEVICE* GetRouterDestination(short u) {
    return u >= 0 && u < numRouter.load() ? &TheRouter()[static_cast<size_t>(u)].destOut : nullptr;
}
SERIALDEVICE* GetRepeaterSource(short u) {
    return u >= 0 && u < numRepeat.load() ? &TheRepeater()[static_cast<size_t>(u)].sourceOut : nullptr;
}
SERIALDEVICE* GetRepeaterDestination(short u) {
    return u >= 0 && u < numRepeat.load() ? &TheRepeater()[static_cast<size_t>(u)].destOut : nullptr;
}
// To be called after the source returned by GetRouterSource has changed; otherwise RouterInput
// goes on matching the former port. Only the port choice is copied: sourceIn keeps its own device
// type, flags, channel and name.
void RouterSourceChosen(short u) {
    if (u < 0 || u >= numRouter.load()) return;
    ONEROUTER& r = TheRouter()[static_cast<size_t>(u)];
    r.sourceIn.InputOutputType = r.sourceOut.InputOutputType;
    r.sourceIn.UseSerialPort = r.sourceOut.UseSerialPort;
    r.sourceIn.awaitedKind = r.sourceOut.awaitedKind;
}
// The echo compares sourceOut directly, so here the copy keeps the input half, which is saved with
// it, on the same port.
void RepeaterSourceChosen(short u) {
    if (u < 0 || u >= numRepeat.load()) return;
    ONEREPEATER& r = TheRepeater()[static_cast<size_t>(u)];
    r.sourceIn.InputOutputType = r.sourceOut.InputOutputType;
    r.sourceIn.UseSerialPort = r.sourceOut.UseSerialPort;
    r.sourceIn.awaitedKind = r.sourceOut.awaitedKind;
}

// Takes one byte for the unit named in the input record and queues it if it came from that unit's
// source. The answer is 0 in every case, so it does not tell whether the byte was taken.
short RouterInput(PARSEMIDIIN* in) {
    if (in == nullptr || in->unit < 0 || in->unit >= numRouter.load()) return 0;
    ONEROUTER& r = TheRouter()[static_cast<size_t>(in->unit)];
    if (!ParseInputIsForThisDevice(in, &r.sourceIn)) return 0;
    SetpDeviceActive(&r.sourceIn);
    std::lock_guard lock(r.m);
    // One byte leaves for each that enters a full queue, so its size never passes
    // kRouterQueueSize.
    if (r.queue.size() >= kRouterQueueSize) r.queue.pop_front();  // the newest bytes are kept
    r.queue.push_back(in->byte);
    return 0;
}

// Sends each router's waiting bytes as one block, in the order they arrived; a router with none
// sends nothing.
short RouterRealTime() {
    for (short u = 0; u < numRouter.load(); ++u) {
        ONEROUTER& r = TheRouter()[static_cast<size_t>(u)];
        std::vector<uint8_t> bytes;
        {
            // The lock covers only the copy and the clear. Sending inside it would hold up
            // RouterInput for as long as the port takes to write.
            std::lock_guard lock(r.m);
            bytes.assign(r.queue.begin(), r.queue.end());
            r.queue.clear();
        }
        // The length is passed as a short, so kRouterQueueSize must stay within 32767.
        if (!bytes.empty()) GeneralSerialDataOut(bytes.data(), static_cast<short>(bytes.size()), &r.destOut);
    }
    return 0;
}

short BrixRepeaterOutputEcho(DATAPACKET* packet, SERIALDEVICE* written) {
    if (packet == nullptr || written == nullptr) return 0;
    for (short u = 0; u < numRepeat.load(); ++u) {
        ONEREPEATER& r = TheRepeater()[static_cast<size_t>(u)];
        // A first sorting by port type only; BrixRepeaterIsOutput gets both ports for the rest.
        // The loop goes on after a match because several repeaters may copy the same source.
        if (written->InputOutputType != r.sourceOut.InputOutputType) continue;
        BrixRepeaterIsOutput(packet, written, &r.sourceOut, &r.destOut);
    }
    return 0;
}

short BrixRemoteOutputFromControlPanelBuffer(THE_SEQ_CUE*) { return 0; }
short BrixRemoteOutputFromMovie(const char*, THE_SEQ_CUE*) { return 0; }

// The counts go to 0 first, so the getters and loops stop finding units before these are cleared.
// All table entries are reset, not just those in use, and field by field because the mutex cannot
// be assigned.
void ResetRoutersForTests() {
    numRouter.store(0);
    numRepeat.store(0);
    for (ONEROUTER& r : TheRouter()) {
        std::lock_guard lock(r.m);
        r.queue.clear();
        r.sourceIn = r.sourceOut = r.destIn = r.destOut = SERIALDEVICE{};
    }
    for (ONEREPEATER& r : TheRepeater()) r.sourceIn = r.sourceOut = r.destIn = r.destOut = SERIALDEVICE{};
}

}  // namespace orv
