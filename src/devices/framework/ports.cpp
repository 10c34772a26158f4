/*
 * Stores, names, re-attaches and writes to port bindings of every kind, and runs their activity
 * lights. Loading only fills in the saved fields; CheckForCTBDeviceName then turns the saved
 * identity, a MIDI unique id or a serial port name, into an index in the current port list, or
 * puts the binding off with awaitedKind set. Outgoing bytes are cut into packets and pass through
 * AppWritepDevice, which picks the writer and, after a successful write, echoes, lights and
 * captures the packet. The lights share one hold count, calibrated from the first binding lit.
 */
#include "devices/framework/ports.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/midiports.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"

namespace orv {

namespace {

// Light hold count, calibrated once per run to about a third of a second.
std::atomic<short> SerialMonoTime{3};
// Used only as an identity to compare with; it isn't dereferenced.
std::atomic<const SERIALDEVICE*> gFirstLit{nullptr};
std::atomic<double> gFirstLitTime{0};
std::atomic<bool> gCalibrated{false};
std::atomic<short> gUserReply{0};
std::atomic<short> gSerialOptions{0};
std::atomic<short> gForceTCPIP{0};

// Seconds times 60, so light times are in sixtieths of a second.
double TicksNow() { return getFloatTimeSecsNow() * 60.0; }

// A text shorter than the prefix fails at its terminator, so nothing past its end is read. The
// casts are needed because tolower is undefined for negative char values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// The name of the MIDI endpoint with that unique id; false (text "OFF") when it is gone.
bool MidiEndpointName(long id, char* text, int size) {
    if (!text || size <= 0) return false;
    char name[256];
    GetPortNameForOSXMidiUniqueID(id, name);
    const bool found = CheckForOSXMidiUniqueOutputID(id) >= 0;
    const std::string shown = found ? name : "OFF";
    // The name is cut to leave room for the terminator in the caller's buffer.
    const size_t n = std::min(shown.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, shown.data(), n);
    text[n] = 0;
    return found;
}

// The kind a binding is stored and re-attached with: its own, or the one it awaits while off.
int16_t StoredKind(const SERIALDEVICE& p) {
    // An off binding that awaits MIDI counts as MIDI; a binding with a live kind answers that kind
    // whatever awaitedKind holds.
    return p.InputOutputType == kPortOff && p.awaitedKind != 0 ? p.awaitedKind : p.InputOutputType;
}

}  // namespace

short SaveSerialPortToXML(long code, short unit, const SERIALDEVICE* p) {
    if (p == nullptr) return 0;
    const int32_t c = static_cast<int32_t>(code);
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/DeviceType", c, unit, p->DeviceType);
    // A binding waiting for its endpoint or port is stored with the kind it was loaded with.
    const int16_t kind = StoredKind(*p);
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/InputOutputType", c, unit, kind);
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/DeviceRegisterID", c, unit, p->DeviceRegisterID);
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/UseSerialPort", c, unit, p->UseSerialPort);
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/MidiChannel", c, unit, p->MidiChannel);
    // The id and the name are what a MIDI or serial binding is found by later, when its saved
    // index may belong to another port. An IP binding has only its index.
    SaveIntegerWith2DKeyIndexPreferences(20, "SerialPort/uniqueID", c, unit, p->uniqueID);
    SaveCStringWith2DKeyIndexPreferences(20, "SerialPort/theSerialPortName", c, unit, p->theSerialPortName);
    return 0;
}

bool GetSerialPortFromXML(long code, short unit, SERIALDEVICE* p) {
    if (p == nullptr) return false;
    const int32_t c = static_cast<int32_t>(code);
    // The answer rests on this key alone; the other keys may be missing without changing it.
    const bool found =
        GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/DeviceType", c, unit, sizeof(int16_t), &p->DeviceType);
    // A saved kind may be one that was only awaited, so a loaded binding can claim MIDI or serial
    // before its port is known to exist. CheckForCTBDeviceName settles that, and until then the
    // old wait no longer applies.
    if (GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/InputOutputType", c, unit, sizeof(int16_t), &p->InputOutputType))
        p->awaitedKind = 0;
    GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/DeviceRegisterID", c, unit, sizeof(int16_t), &p->DeviceRegisterID);
    GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/UseSerialPort", c, unit, sizeof(int16_t), &p->UseSerialPort);
    GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/MidiChannel", c, unit, sizeof(int16_t), &p->MidiChannel);
    // The size passed has to match the field: this one is 32 bits wide, the integers above are 16.
    GetIntegerWith2DKeyIndexPreferences(20, "SerialPort/uniqueID", c, unit, sizeof(int32_t), &p->uniqueID);
    GetCStringWith2DKeyIndexPreferences(20, "SerialPort/theSerialPortName", c, unit, p->theSerialPortName,
                                        sizeof p->theSerialPortName);
    return found;
}

// Looks the id up in the current list on each call, so an endpoint that appears is used at once
// while the binding itself stays off. Entry 0 is valid, so callers test for a negative answer.
short AwaitedMidiEntry(const SERIALDEVICE* p) {
    if (p == nullptr || p->InputOutputType != kPortOff || p->awaitedKind != kPortMidi) return -1;
    return FindOSXMidiEntryForUniqueID(p->uniqueID);
}

char* GetXMLNameFromSerialPort(char* text, const SERIALDEVICE* p) {
    if (text == nullptr) return text;
    // Written first, so every path that finds nothing to name leaves "OFF". The caller's buffer
    // must hold 256 bytes.
    std::snprintf(text, 256, "OFF");
    if (p == nullptr) return text;
    int16_t kind = StoredKind(*p);
    // An awaited MIDI endpoint is named only while it is listed.
    if (kind != p->InputOutputType && kind != kPortSerial && AwaitedMidiEntry(p) < 0) kind = kPortOff;
    switch (kind) {
    case kPortIP:
        // Ports are counted from 1 in the text: index 0 is "tcpip/1", and GetSerialPortFromXMLName
        // subtracts the 1 again.
        std::snprintf(text, 256, "tcpip/%d", p->UseSerialPort + 1);
        break;
    case kPortMidi: {
        char name[200] = {};
        if (MidiEndpointName(p->uniqueID, name, sizeof name))
            std::snprintf(text, 256, "midi/%d/%s", p->MidiChannel, name);
        break;
    }
    case kPortSerial:
        // Seven characters of prefix, at most 248 of name and the terminator make exactly 256.
        std::snprintf(text, 256, "serial/%.248s", p->theSerialPortName);
        break;
    default:
        break;
    }
    return text;
}

// Reads the texts GetXMLNameFromSerialPort writes and answers the kind that was set, or 0. Any
// earlier wait is dropped first, whatever the text turns out to be.
short GetSerialPortFromXMLName(SERIALDEVICE* p, const char* text) {
    if (p == nullptr) return 0;
    p->awaitedKind = 0;
    if (text != nullptr && StartsWithNoCase(text, "midi/")) {
        p->UseSerialPort = 0;
        const char* rest = text + 5;
        char* end = nullptr;
        const long channel = std::strtol(rest, &end, 10);
        // In "midi/3/Synth" the channel is 3, end stands on the second slash and the name begins
        // after it. A missing number, a missing slash or an empty name is refused.
        if (end == rest || *end != '/' || end[1] == 0) return 0;
        const long id = FindMidiPortIDFromPartialName(end + 1);
        if (id == 0) return 0;
        // The unique id is the binding's identity here; the index is just 0 until
        // CheckForCTBDeviceName looks the endpoint up.
        p->uniqueID = static_cast<int32_t>(id);
        // Held to 0 to 16, where 0 is off: 40 becomes 16 and -2 becomes 0.
        p->MidiChannel = static_cast<int16_t>(channel < 0 ? 0 : (channel > 16 ? 16 : channel));
        p->InputOutputType = kPortMidi;
        return kPortMidi;
    }
    if (text != nullptr && StartsWithNoCase(text, "serial/")) {
        p->InputOutputType = kPortSerial;
        p->UseSerialPort = 0;
        // The name is what the binding follows: a configuration naming another port takes it.
        std::snprintf(p->theSerialPortName, sizeof p->theSerialPortName, "%s", text + 7);
        return kPortSerial;
    }
    if (text != nullptr && StartsWithNoCase(text, "tcpip/")) {
        char* end = nullptr;
        const long n = std::strtol(text + 6, &end, 10);
        // With three ports, "tcpip/2" gives index 1, while "tcpip/0" and "tcpip/4" answer 0 and
        // leave the kind and index as they were.
        if (end != text + 6 && n > 0 && n <= getTCPIPSerialPortCount()) {
            p->UseSerialPort = static_cast<int16_t>(n - 1);
            p->InputOutputType = kPortIP;
            return kPortIP;
        }
        return 0;
    }
    // Any other text, "OFF" and null included, turns the binding off.
    p->InputOutputType = kPortOff;
    p->UseSerialPort = 0;
    return 0;
}

void CheckForCTBDeviceName(SERIALDEVICE* p, SERIALDEVICE* paired) {
    if (p == nullptr) return;
    short index = -1;
    // Starting from the stored kind lets a repeated call pick up a binding that went off earlier:
    // it still looks for the kind it awaits and comes back on once the port is found.
    const int16_t kind = StoredKind(*p);
    if (kind == kPortMidi) {
        index = CheckForOSXMidiUniqueOutputID(p->uniqueID);
    } else if (kind == kPortSerial) {
        index = CheckForOSXSerialPortName(p->theSerialPortName);
    } else {
        // The remaining kinds have no id or name to look up, so they keep their index, and the
        // paired binding isn't touched.
        return;
    }
    // A binding whose endpoint or port is missing goes off but keeps its kind (see awaitedKind).
    const bool named = kind == kPortMidi ? p->uniqueID != 0 : p->theSerialPortName[0] != 0;
    // An id of 0 or an empty name gives nothing to wait for, so such a binding goes off with no
    // awaited kind.
    p->awaitedKind = index < 0 && named ? kind : 0;
    if (p->awaitedKind == kPortMidi)
        printToLog(kLogWrite, kLogStartup, 0, 0,
                   "CM -- a MIDI binding waits for endpoint %ld: it is used as soon as the endpoint is listed\n",
                   static_cast<long>(p->uniqueID));
    if (index >= 0) {
        p->InputOutputType = kind;
        p->UseSerialPort = index;
    } else {
        p->InputOutputType = kPortOff;
        p->UseSerialPort = 0;
    }
    // The paired binding takes the same kind and index. It needs the id or name only while
    // waiting, because later lookups for it read its own fields.
    if (paired != nullptr) {
        paired->InputOutputType = p->InputOutputType;
        paired->UseSerialPort = p->UseSerialPort;
        paired->awaitedKind = p->awaitedKind;
        if (p->awaitedKind == kPortMidi) paired->uniqueID = p->uniqueID;
        if (p->awaitedKind == kPortSerial)
            std::snprintf(paired->theSerialPortName, sizeof paired->theSerialPortName, "%s", p->theSerialPortName);
    }
}

// The output is set only when the input was off, and then whatever channel it had; an input
// already on channel 4 leaves both alone.
void SetMidiChannelTo1IfOff(SERIALDEVICE* input, SERIALDEVICE* output) {
    if (input == nullptr || input->MidiChannel != 0) return;
    input->MidiChannel = 1;
    if (output) output->MidiChannel = 1;
}

void GetSerialDeviceText(const SERIALDEVICE* p, char* text) {
    if (text == nullptr) return;
    text[0] = 0;
    if (p == nullptr) return;
    // An awaited endpoint that is listed again is shown by name although the binding's kind is
    // still off.
    if (const short awaited = AwaitedMidiEntry(p); awaited >= 0) {
        getOSXMidiDevicesIndexed(awaited, text);
        return;
    }
    switch (p->InputOutputType) {
    case kPortIP: getSocketsTCPIPPortName(text, p->UseSerialPort); return;
    case kPortMidi: getOSXMidiDevicesIndexed(p->UseSerialPort, text); return;
    case kPortSerial: getOSXSerialPortParameters(p->UseSerialPort, text, nullptr); return;
    default: break;
    }
    // Reached by kinds without a port to name. Device types 1 and 3 read as inputs regardless of
    // the flag, types 2 and 4 only when kBindingIsInput is set.
    const char* none = "No Output";
    if (p->DeviceType == 1 || p->DeviceType == 3) none = "No Input";
    else if ((p->DeviceType == 2 || p->DeviceType == 4) && (p->flags & kBindingIsInput)) none = "No Input";
    std::snprintf(text, 256, "%s", none);
}

// Splits a long run into packets sent in order: kMaxPacketData + 10 bytes go out as one full
// packet and one of 10. Nothing tells the caller if one of them fails.
void GeneralSerialDataOut(const void* bytes, short length, SERIALDEVICE* port) {
    if (bytes == nullptr || length <= 0) return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    DATAPACKET packet{};
    for (int done = 0; done < length;) {
        const int n = (length - done) > kMaxPacketData ? kMaxPacketData : (length - done);
        // The packet is reused and the writers get it as non-const, so its fields are set afresh
        // for each piece.
        packet.word = 0;
        packet.length = static_cast<uint8_t>(n);
        std::memcpy(packet.data, b + done, static_cast<size_t>(n));
        AppWritepDevice(&packet, port);
        done += n;
    }
}

void MidiDataOutpDevice(const void* bytes, unsigned char* status, short length, SERIALDEVICE* port) {
    if (bytes == nullptr || port == nullptr || length <= 0) return;
    // The packet's length field is one byte; a longer message is cut here, not split as in
    // GeneralSerialDataOut.
    if (length > 255) length = 255;
    // The low four bits of a status byte hold the channel counted from 0, so 0x90 on channel 3
    // becomes 0x92. The packet is copied from bytes afterwards, so the change goes out only if
    // status points into bytes. With a null status the bytes are sent as they are, even when the
    // channel is off.
    if (status != nullptr) {
        if (port->MidiChannel < 1 || port->MidiChannel > 16) return;  // channel off: nothing is sent
        *status = static_cast<unsigned char>((*status & 0xF0) | (port->MidiChannel - 1));
    }
    DATAPACKET packet{};
    packet.length = static_cast<uint8_t>(length);
    std::memcpy(packet.data, bytes, static_cast<size_t>(length));
    AppWritepDevice(&packet, port);
}

namespace {

// An IP port write: written for the stream ports when sent; a UDP port's send counts as not
// written (the port lights its own counter; the binding is neither lit nor echoed) and is
// reported through `udpSent`.
short IPWrite(short index, DATAPACKET* packet, bool* udpSent) {
    *udpSent = false;
    if (index < 0 || index >= getTCPIPSerialPortCount()) return 0;
    switch (getTCPIPSerialPortType(index)) {
    case 0:
    case 2:
    case 3:
        // The socket call answers 0 for success; this turns it into 1 for written.
        return tcpSocketsIPWrite(index, packet) == 0 ? 1 : 0;
    case 1:
        *udpSent = tcpSocketsIPWrite(index, packet) == 0;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

short AppWritepDevice(DATAPACKET* packet, SERIALDEVICE* port) {
    bool udpSent = false;
    // IP bindings go to IPWrite directly because the route through writepDevice and tcpIPWrite
    // drops the udpSent flag. A null packet or port falls to writepDevice, which answers 0.
    const short written = packet != nullptr && port != nullptr && port->InputOutputType == kPortIP
                              ? IPWrite(port->UseSerialPort, packet, &udpSent)
                              : writepDevice(packet, port);
    if (written) {
        AVDeviceServices().BrixRepeaterOutputEcho(packet, port);
        SetpDeviceActive(port);
        CaptureServices().CaptureOutputPacket(packet, port);
    } else if (udpSent) {
        // What went out on a UDP port is still shown in the capture monitor.
        CaptureServices().CaptureOutputPacket(packet, port);
    }
    // The answer is 0 whether or not the packet went out; writepDevice is the one that reports a
    // result.
    return 0;
}

// The bare write: it answers 1 for written but doesn't light, echo or capture, which is left to
// the caller.
short writepDevice(DATAPACKET* packet, SERIALDEVICE* port) {
    if (packet == nullptr || port == nullptr) return 0;
    switch (port->InputOutputType) {
    case kPortOff: {
        // An off binding still sends when the endpoint it awaits is listed, without being
        // re-attached first.
        const short awaited = AwaitedMidiEntry(port);
        return awaited >= 0 && WriteOSXMidi(awaited, packet) ? 1 : 0;
    }
    // These kinds answer 1 without sending anything, so AppWritepDevice still echoes, lights and
    // captures the packet.
    case kPortNone2:
    case kPortNone:
        return 1;
    case kPortIP:
        return tcpIPWrite(port->UseSerialPort, packet);
    case kPortMidi:
        if (port->UseSerialPort < 0) return 0;
        return WriteOSXMidi(port->UseSerialPort, packet) ? 1 : 0;
    case kPortSerial:
        if (port->UseSerialPort < 0) return 0;
        return SerialPortOSXWrite(port->UseSerialPort, packet) ? 1 : 0;
    default:
        return 0;
    }
}

bool BrixRepeaterIsOutput(DATAPACKET* packet, SERIALDEVICE* written, SERIALDEVICE* in, SERIALDEVICE* out) {
    if (packet == nullptr || written == nullptr || in == nullptr || out == nullptr) return false;
    const int16_t kind = in->InputOutputType;
    if (kind != kPortIP && kind != kPortMidi && kind != kPortSerial) return false;
    // Only a packet written to the port index that the input uses is repeated. From here on the
    // answer is true even if the write to the output fails: it says that the pair matched, not
    // that the packet went out.
    if (in->UseSerialPort != written->UseSerialPort) return false;
    SetpDeviceActive(in);
    if (writepDevice(packet, out)) SetpDeviceActive(out);
    return true;
}

void SetpDeviceActive(SERIALDEVICE* port) {
    if (port == nullptr) return;
    const SERIALDEVICE* expected = nullptr;
    // Only the first binding lit since the last reset wins this exchange and stamps the time; for
    // the others it fails and only their countdown is restarted.
    if (gFirstLit.compare_exchange_strong(expected, port)) gFirstLitTime.store(TicksNow());
    std::atomic_ref<int16_t>(port->activity).store(SerialMonoTime.load());
}

// The countdown is lit by whichever thread reads or writes the port and counted down by the panel
// on the main thread: it is only touched as an atomic.
short IspDeviceActive(const SERIALDEVICE* port) {
    // atomic_ref needs a non-const object; the cast serves the load alone and nothing is written.
    return port ? std::atomic_ref<int16_t>(const_cast<int16_t&>(port->activity)).load() : 0;
}

// Takes one step of the countdown per call and answers true when the light has to be redrawn. The
// hold is therefore counted in calls, which is why it has to be calibrated against the clock.
bool IspDeviceMonoChanged(SERIALDEVICE* port) {
    if (port == nullptr) return false;
    std::atomic_ref<int16_t> activity(port->activity);
    int16_t was = activity.load();
    // A failed exchange reloads the current value, so a light restarted by another thread in
    // between is counted down from its new value, not overwritten. The loop stops at 0 and the
    // count doesn't go negative.
    while (was > 0 && !activity.compare_exchange_weak(was, static_cast<int16_t>(was - 1))) {
    }
    if (was > 0) {
        // A value of 1 means this call took the last step, so the first binding lit is just going
        // dark. The exchange stands last so that the single calibration is used up only when the
        // other conditions hold.
        if (was == 1 && gFirstLit.load() == port && !gCalibrated.exchange(true)) {
            double elapsed = TicksNow() - gFirstLitTime.load();
            if (elapsed <= 0) elapsed = 3;
            // With the starting hold of 3 and a call every 2 ticks, about 6 ticks have passed; 60
            // / 6 gives a hold of 10, and 10 calls of 2 ticks are 20 ticks, a third of a second. A
            // binding relit meanwhile measures longer, and from 30 ticks on the hold stays as it
            // is.
            if (elapsed < 30) {
                int hold = static_cast<int>(60 / elapsed);
                if (hold > 127) hold = 120;
                if (hold < 1) hold = 1;
                SerialMonoTime.store(static_cast<short>(hold));
            }
        }
    }
    // For a hold of 3, three calls leave 2, 1 and 0 and answer true (lit), false and true (dark).
    const short lit = activity.load() > 0 ? 1 : 0;
    if (lit != port->lit) {
        port->lit = lit;
        return true;
    }
    return false;
}

// The same step for a counter outside a binding. Nothing here is atomic, so both values have to
// stay with one thread.
bool isMonoChanged(short* counter, short* lit) {
    if (counter == nullptr || lit == nullptr) return false;
    if (*counter > 0) (*counter)--;
    const short now = *counter > 0 ? 1 : 0;
    if (now != *lit) {
        *lit = now;
        return true;
    }
    return false;
}

void SetMonoTime(short* counter) {
    if (counter) *counter = SerialMonoTime.load();
}

short GetSerialMonoTime() { return SerialMonoTime.load(); }

// The next binding lit becomes the first again and stamps a new time, so that time needs no reset
// here.
void ResetPortLights() {
    SerialMonoTime = 3;
    gFirstLit = nullptr;
    gCalibrated = false;
}

bool haveTCPIP() { return true; }

short tcpIPWrite(short index, DATAPACKET* packet) {
    bool udpSent = false;
    // The flag is dropped, so a UDP send answers 0 here even when it succeeded.
    return IPWrite(index, packet, &udpSent);
}

void StartupTCPIP() { InitialiseSocketsIPPorts(); }
void LoadTCPIPPrefs() { LoadSocketTCPIPPrefs(); }
short CheckForTCPIPNullProcess() { return 0; }

char* GetTCPIPErrorCode(long code, char* text) {
    static const char* const kXti[] = {nullptr,       "TBADADDR",  "TBADOPT",   "TACCES",     "TBADF",
                                       "TNOADDR",     "TOUTSTATE", "TBADSEQ",   "TSYSERR",    "TLOOK",
                                       "TBADDATA",    "TBUFOVFLW", "TFLOW",     "TNODATA",    "TNODIS",
                                       "TNOUDERR",    "TBADFLAG",  "TNOREL",    "TNOTSUPPORT", "TSTATECHNG",
                                       "TNOSTRUCTYPE", "TBADNAME", "TBADQLEN",  "TADDRBUSY",  "TINDOUT",
                                       "TPROVMISMATCH", "TRESQLEN", "TRESADDR", "TQFULL",     "TPROTO",
                                       "TBADSYNC",    "TCANCELED"};
    struct Errno {
        int number;
        const char* name;
    };
    // The numbers are written out because errno values differ between platforms: ECONNREFUSED is
    // 61 here but 111 on Linux.
    static const Errno kErrno[] = {
        {1, "EPERM"},         {2, "ENOENT"},        {3, "ENORSRC"},      {4, "EINTR"},
        {5, "EIO"},           {6, "ENXIO"},         {9, "EBADF"},        {11, "EAGAIN"},
        {12, "ENOMEM"},       {13, "EACCES"},       {14, "EFAULT"},      {16, "EBUSY"},
        {17, "EEXIST"},       {19, "ENODEV"},       {22, "EINVAL"},      {25, "ENOTTY"},
        {32, "EPIPE"},        {34, "ERANGE"},       {35, "EWOULDBLOCK"}, {37, "EALREADY"},
        {38, "ENOTSOCK"},     {39, "EDESTADDRREQ"}, {40, "EMSGSIZE"},    {41, "EPROTOTYPE"},
        {42, "ENOPROTOOPT"},  {43, "EPROTONOSUPPORT"}, {44, "ESOCKTNOSUPPORT"}, {45, "EOPNOTSUPP"},
        {48, "EADDRINUSE"},   {49, "EADDRNOTAVAIL"}, {50, "ENETDOWN"},   {51, "ENETUNREACH"},
        {52, "ENETRESET"},    {53, "ECONNABORTED"}, {54, "ECONNRESET"},  {55, "ENOBUFS"},
        {56, "EISCONN"},      {57, "ENOTCONN"},     {58, "ESHUTDOWN"},   {59, "ETOOMANYREFS"},
        {60, "ETIMEDOUT"},    {61, "ECONNREFUSED"}, {64, "EHOSTDOWN"},   {65, "EHOSTUNREACH"},
        {70, "EPROTO"}};
    if (text == nullptr) return text;
    if (code <= -3150 && code >= -3180) {
        // -3150 gives 1, "TBADADDR", and -3180 gives 31, "TCANCELED", so the null entry 0 isn't
        // reached.
        const long i = -code - 3149;
        std::snprintf(text, 32, "%s", kXti[i]);
        return text;
    }
    if (code <= -3200 && code >= -3290) {
        // -3260 gives 61, "ECONNREFUSED". A number missing from the table is printed by itself:
        // -3206 reads "7", not the code passed in.
        const long i = -code - 3199;
        for (const auto& e : kErrno)
            if (e.number == i) {
                std::snprintf(text, 32, "%s", e.name);
                return text;
            }
        std::snprintf(text, 32, "%ld", i);
        return text;
    }
    std::snprintf(text, 32, "%ld", code);
    return text;
}

void SetUserReply(short mode) { gUserReply = mode; }
short GetUserReply() { return gUserReply.load(); }

// Operations 1 and 4 read the option; 2 and 3 set or clear its bit, leave the other bits alone and
// answer 0. forceTCPIP uses the same operation numbers.
short UseOMS(short operation, short value) {
    if (operation == 1 || operation == 4) return static_cast<short>((gSerialOptions.load() & 8) ? 1 : 0);
    if (operation == 2 || operation == 3) {
        short v = gSerialOptions.load();
        gSerialOptions = static_cast<short>(value ? (v | 8) : (v & ~8));
    }
    return 0;
}

short forceTCPIP(short operation, short value) {
    if (operation == 1 || operation == 4) return gForceTCPIP.load();
    if (operation == 2 || operation == 3) gForceTCPIP = static_cast<short>(value ? 1 : 0);
    return 0;
}

void StartupSerialPorts() {
    SetupOSXSerialPorts();
    InitOSXCoreMidi();
}

void ShutDownSerialPorts() {
    ShutDownOSXSerialPorts();
    ShutDownOSXCoreMidi();
}

}  // namespace orv
