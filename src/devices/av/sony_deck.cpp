/*
 * Drives video decks over a serial protocol and offers their reported time as a clock.
 * SonySerialControlOut only posts a command in the deck's single pending slot; a deck thread,
 * chosen by the deck's frame rate, sends it from SonyDeviceRealTimeProcess, or asks for the time
 * when nothing waits and polling is on. Received bytes go from SonyInputParse through
 * SONY_PARSER::Feed to ActOnReply, which stores the reported time, and SampleSonyTimesNOW copies
 * that for clock readers. DMX values arrive channel by channel, and the last one puts out a cue if
 * the deck is armed. A time crosses threads packed in one atomic value, so no reader sees it half
 * changed.
 */
#include "devices/av/sony_deck.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/cue_cells.h"
#include "devices/av/av_panels.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "control/dmx_registry.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/capture.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/framework/timecode.h"
#include "platform/threads/threads.h"
#include "sequencer/queues.h"
#include "shell/window/GridList.h"

namespace orv {

// ---- Protocol --------------------------------------------------------------------------------

uint8_t Time6BitToSony(int value) {
    if (value < 0) value = 0;
    if (value >= 30) return 0x30;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// The same packing for minutes and seconds, so 59 becomes 0x59. Out-of-range input becomes 0 here
// instead of being held at the limit.
uint8_t Time7BitToSony(int value) {
    if (value < 0 || value >= 60) return 0x00;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// Writes the sum, kept to eight bits, just past the counted bytes, so the buffer needs room for
// length + 1. Bytes 0x20 and 0x01 get 0x21 appended.
void SonyChecksum(uint8_t* buffer, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
    buffer[length] = sum;
}

// Frames go first and hours last: 01:02:03 frame 4 is written as 04 03 02 01. DecodeSonyTime reads
// the same order.
void SmpteToSonyTime(uint8_t* buffer, int hours, int minutes, int seconds, int frames) {
    buffer[0] = Time6BitToSony(frames);
    buffer[1] = Time7BitToSony(seconds);
    buffer[2] = Time7BitToSony(minutes);
    buffer[3] = Time6BitToSony(hours);
}

namespace {

// The bytes are complete as sent, checksum included. An empty text means the command has no name
// to show.
struct FixedPacket {
    const char* text;
    std::vector<uint8_t> bytes;
};

// A command number is the index into this table, so the order must not change and entry 0 only
// fills the place. Commands 6 and 14 have no bytes here because SonyCommandPacket builds them
// around a time.
const std::array<FixedPacket, 15>& Packets() {
    static const std::array<FixedPacket, 15> t = {{
        {"", {}},
        {"Stop", {0x20, 0x00, 0x20}},
        {"Play", {0x20, 0x01, 0x21}},
        {"", {0x61, 0x20, 0x09, 0x8A}},
        {"", {0x61, 0x0A, 0x01, 0x6C}},
        {"Poll LTC Time", {0x61, 0x0C, 0x01, 0x6E}},
        {"Goto Frame", {}},
        {"Eject", {0x20, 0x0F, 0x2F}},
        {"", {0x00, 0x11, 0x11}},
        {"", {}},
        {"FF", {0x20, 0x10, 0x30}},
        {"Rewind", {0x20, 0x20, 0x40}},
        {"Jog -", {0x21, 0x11, 0x00, 0x32}},
        {"Jog +", {0x21, 0x21, 0x00, 0x42}},
        {"", {}},
    }};
    return t;
}

}  // namespace

// Gives an empty text, never null, for an unknown number, so callers can test the first character
// without another check.
const char* SonyCommandText(int command) {
    if (command < 1 || command > 14) return "";
    return Packets()[static_cast<size_t>(command)].text;
}

// An empty result means there is nothing to send, and SonyDoCommand relies on that. The time
// matters only for commands 6 and 14.
std::vector<uint8_t> SonyCommandPacket(int command, const ENCODED_SMPTE_FRAME& time, bool fps25) {
    if (command < 1 || command > 14 || command == 9) return {};
    if (command == 6 || command == 14) {
        std::vector<uint8_t> p(7);
        p[0] = 0x24;
        p[1] = 0x31;
        // The frames field counts 120ths of a second, so at 30 frames a second four ticks make a
        // frame: 60 becomes frame 15. The clamp keeps the result at 29 or below, since 119 / 4 is
        // 29.
        int ticks = std::clamp<int>(time.frames, 0, 119);
        const int frames = fps25 ? Lookup120to25Frames(static_cast<int16_t>(ticks)) : ticks / 4;
        SmpteToSonyTime(&p[2], time.hours, time.mins, time.secs, frames);
        // Sums the first six bytes and puts the result in the seventh, the last one allocated.
        SonyChecksum(p.data(), 6);
        return p;
    }
    return Packets()[static_cast<size_t>(command)].bytes;
}

// Takes one byte at a time through four states: first command byte, second command byte, data,
// checksum. It returns true only on the byte that completes a reply with a matching checksum. For
// a reply starting 0x74 that is the seventh byte: two command bytes, four data bytes and the sum.
// The reply stays readable until the next one starts.
bool SONY_PARSER::Feed(uint8_t byte) {
    switch (state) {
        case 0: {
            const int group = byte >> 4;
            // A byte with another high half cannot start a reply and is dropped, which lets the
            // parser find its place again after stray bytes.
            if (group == 0 || group == 1 || group == 2 || group == 4 || group == 6 || group == 7) {
                expected = byte & 15;
                checksum = byte;
                reply = SONY_REPLY{};
                reply.cmd1 = byte;
                state = 1;
            }
            return false;
        }
        case 1:
            checksum = static_cast<uint8_t>(checksum + byte);
            reply.cmd2 = byte;
            received = 0;
            // A reply without data goes straight to its checksum, because state 2 stores a byte
            // before it compares the count.
            state = expected ? 2 : 3;
            return false;
        case 2:
            if (received >= 16) {
                state = 0;
                return false;
            }
            checksum = static_cast<uint8_t>(checksum + byte);
            reply.data[received++] = byte;
            reply.count = received;
            if (received == expected) state = 3;
            return false;
        default:
            // Back to the start whether or not the sum matches, so one damaged reply does not hold
            // up the next.
            state = 0;
            if (byte == checksum) return true;
            ++badChecksums;
            return false;
    }
}

// Reads four bytes, frames first. The masks drop the bits above each tens digit. 12 34 56 01 in
// hex gives 1 hour, 56 minutes, 34 seconds, frame 12. On false, the caller's array is left
// untouched.
bool DecodeSonyTime(const uint8_t* b, int16_t* t) {
    for (int i = 0; i < 4; ++i)
        if ((b[i] & 15) > 9) return false;
    const int hours = ((b[3] >> 4) & 3) * 10 + (b[3] & 15);
    const int minutes = ((b[2] >> 4) & 7) * 10 + (b[2] & 15);
    const int seconds = ((b[1] >> 4) & 7) * 10 + (b[1] & 15);
    const int frames = ((b[0] >> 4) & 3) * 10 + (b[0] & 15);
    // A tens digit past the field's range would give ticks past a second: not a time.
    if (minutes > 59 || seconds > 59 || frames > 29) return false;
    t[0] = static_cast<int16_t>(hours);
    t[1] = static_cast<int16_t>(minutes);
    t[2] = static_cast<int16_t>(seconds);
    t[3] = static_cast<int16_t>(frames);
    return true;
}

// ---- Device ------------------------------------------------------------------------------------

namespace {

constexpr long kOutputPortCode = SettingsType("sOnO");
constexpr long kInputPortCode = SettingsType("sOnI");
constexpr long kLegacyType = SettingsType("sOny");
constexpr size_t kLegacySize = 700;

// Hours take the lowest 16 bits and frames the highest: 1, 2, 3, 4 pack to 0x0004000300020001. The
// cast through uint16_t keeps a negative part from spreading its sign bits over the others.
uint64_t PackTime(const int16_t* t) {
    uint64_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint64_t>(static_cast<uint16_t>(t[i])) << (16 * i);
    return v;
}
void UnpackTime(uint64_t v, int16_t* t) {
    for (int i = 0; i < 4; ++i) t[i] = static_cast<int16_t>((v >> (16 * i)) & 0xFFFF);
}

// One deck's state. Fields that are not atomic belong to one thread, as marked; anything newly
// shared between threads needs an atomic or a lock.
struct SONYDEVICE {
    SERIALDEVICE inputPort{};
    SERIALDEVICE outputPort{};
    // A single slot, not a queue: a newer cue replaces one that is not yet sent. Zero means
    // nothing waits.
    std::atomic<int16_t> pendingCommand{0};
    std::atomic<uint64_t> pendingTime{0};
    // Value 1 asks for the time whenever no command waits. Value 2 means 25 frames a second
    // instead of 30 and also decides which deck thread serves the deck.
    std::atomic<uint16_t> flags{0};
    std::atomic<uint64_t> reportedTime{0};
    // A copy of reportedTime taken by SampleSonyTimesNOW, so clock readers see one steady time
    // between two samples even if replies arrive meanwhile.
    std::atomic<uint64_t> sampledTime{0};
    // Counts the deck thread's passes; both threads may reach a deck whose frame rate just changed.
    std::atomic<int16_t> serviceCounter{0};
    std::array<uint8_t, 8> generatorData{};
    std::atomic<uint64_t> timeData{0};  // the reply's data bytes, first byte lowest (the panel reads it)
    std::array<uint8_t, 2> deviceType{};
    std::array<uint8_t, 16> status{};
    std::atomic<uint16_t> replyFlags{0};
    std::atomic<uint32_t> badTimes{0};
    int32_t lastFrameCount = 0;  // render task only
    // Set to 8 when the time moves forward and lowered by one at each sample without such a move.
    // Above zero counts as playing.
    std::atomic<int16_t> playingCounter{0};
    SONY_PARSER parser;  // receiving thread only
    // DMX input (written on the render task, read by the panel).
    std::array<std::atomic<int32_t>, 10> dmxValues{};
    std::atomic<uint64_t> dmxTime{0};
    std::atomic<uint64_t> lastDMXTime{0};
    std::atomic<int32_t> lastDMXCommand{0};
    std::atomic<int16_t> lastDMXCommandLevel{0};
    std::atomic<int16_t> dmxActivity{0};
    bool dmxLit = false;  // the panel's (main thread)
    bool armed = false;   // render task only
    ENCODED_SMPTE_FRAME gotoTime{};  // the panel's (main thread)
};

std::array<SONYDEVICE, kMaxSony>& TheSony() {
    static std::array<SONYDEVICE, kMaxSony> decks;
    return decks;
}
int16_t numSony = 0;  // the DMX registry reads it through its address
std::atomic<short> gNumSony{0};

// Gives null for a number outside the current count, and callers rely on it as their range check.
// The array itself never moves, so a pointer stays usable.
SONYDEVICE* Deck(short deck) {
    if (deck < 0 || deck >= gNumSony.load()) return nullptr;
    return &TheSony()[static_cast<size_t>(deck)];
}

// Puts a deck event into the capture display as a cue with the last reported time. ActOnReply
// therefore stores a new time before it calls this.
void SonyDebugMessage(short deck, short command) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr) return;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kSonyDevice;
    cue.Command = command;
    int16_t t[4];
    UnpackTime(d->reportedTime.load(), t);
    cue.CueEnd = ENCODED_SMPTE_FRAME{t[0], t[1], t[2], t[3]};
    CaptureDecodedCue(&cue);
}

// Runs for a reply whose checksum matched. Only groups 1 and 7 have an effect, and other replies
// are dropped without notice.
void ActOnReply(short deck, SONYDEVICE& d, const SONY_REPLY& r) {
    const int group = r.cmd1 >> 4;
    if (group == 1) {
        if (r.cmd2 == 0x01) SonyDebugMessage(deck, 17);
        else if (r.cmd2 == 0x12) SonyDebugMessage(deck, 18);
        else if (r.cmd2 == 0x11) std::copy_n(r.data.begin(), std::min<size_t>(r.count, 2), d.deviceType.begin());
        return;
    }
    if (group != 7) return;
    if (r.cmd2 == 0x04 || r.cmd2 == 0x14) {
        // DecodeSonyTime reads four bytes, so a shorter reply is left out instead of being decoded
        // with bytes it did not bring.
        if (r.count < 4) return;
        int16_t t[4];
        if (!DecodeSonyTime(r.data.data(), t)) {
            // The deck keeps its time; the reply is counted and logged once.
            if (d.badTimes.fetch_add(1) == 0)
                printToLog(kLogWrite, kLogStartup, 0, 0, "9-pin deck %d: time reply with non-decimal digits ignored\n",
                           deck + 1);
            return;
        }
        uint64_t bytes = 0;
        for (size_t i = 0; i < std::min<size_t>(r.count, 8); ++i) bytes |= static_cast<uint64_t>(r.data[i]) << (8 * i);
        d.timeData.store(bytes);
        d.reportedTime.store(PackTime(t));
        // Frame numbers at 25 a second end at 24, so a reply with frame 28, say, shows the deck
        // runs at 30. Clearing the flag also moves it to the other deck thread; the polling flag
        // is kept.
        if (t[3] > 25) d.flags.fetch_and(static_cast<uint16_t>(~2u));
        SonyDebugMessage(deck, 16);
        d.replyFlags.fetch_or(4);
    } else if (r.cmd2 == 0x08) {
        std::copy_n(r.data.begin(), std::min<size_t>(r.count, 8), d.generatorData.begin());
        d.replyFlags.fetch_or(2);
    } else if (r.cmd2 == 0x20) {
        std::copy_n(r.data.begin(), std::min<size_t>(r.count, 16), d.status.begin());
        d.replyFlags.fetch_or(1);
    }
}

// Builds and sends in one go on the calling thread. The caller must have read the pending command
// first, so that the time loaded here belongs to it or to a newer cue.
void SonyDoCommand(short deck, int command) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr) return;
    int16_t t[4];
    UnpackTime(d->pendingTime.load(std::memory_order_acquire), t);
    const std::vector<uint8_t> p =
        SonyCommandPacket(command, ENCODED_SMPTE_FRAME{t[0], t[1], t[2], t[3]}, (d->flags.load() & 2) != 0);
    if (!p.empty()) GeneralSerialDataOut(p.data(), static_cast<short>(p.size()), &d->outputPort);
}

// ---- Deck threads ------------------------------------------------------------------------------

struct DeckThreads {
    // Guards starting and stopping, and with them the running flag. The loops read only the stop
    // flag and do not take this lock.
    std::mutex m;
    std::atomic<bool> stop{false};
    std::thread t25, t30;
    bool running = false;
    // A run that ends without the device's shut-down message still joins its threads.
    ~DeckThreads() {
        stop.store(true);
        if (t25.joinable()) t25.join();
        if (t30.joinable()) t30.join();
    }
};
DeckThreads& Threads() {
    static DeckThreads t;
    return t;
}

void DeckLoop(bool fps25, platform::MonoNanos period) {
    platform::TickClock& clock = platform::SystemMonotonicClock();
    platform::MonoNanos deadline = clock.Now();
    DeckThreads& th = Threads();
    while (!th.stop.load()) {
        // The next deadline comes from the last one, not from the current time, so a late wake-up
        // does not shift the passes after it.
        deadline += period;
        // Count and flags are read afresh on each pass, so a deck whose frame rate changes moves
        // to the other loop without a restart.
        const short n = gNumSony.load();
        for (short deck = 0; deck < n; ++deck)
            if (((TheSony()[static_cast<size_t>(deck)].flags.load() & 2) != 0) == fps25) SonyDeviceRealTimeProcess(deck);
        clock.SleepUntil(deadline);
    }
}

void InitialiseRealTime25_30HzThread() {
    DeckThreads& th = Threads();
    std::lock_guard lock(th.m);
    if (th.running) return;
    // Cleared before the threads start; after an earlier stop it would still be true and the new
    // loops would end at once.
    th.stop.store(false);
    // The periods are half a frame, because a deck is served on every second pass: 2 * 20 ms is 40
    // ms, or 25 services a second, and 2 * 16.67 ms gives 30.
    th.t25 = std::thread(DeckLoop, true, 20 * platform::kNanosPerMilli);
    th.t30 = std::thread(DeckLoop, false, 16'666'667);
    th.running = true;
}

// ---- Settings ------------------------------------------------------------------------------------

void LoadSettings() {
    for (short j = 0; j < gNumSony.load(); ++j) {
        SONYDEVICE& d = TheSony()[static_cast<size_t>(j)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, j, &d.outputPort);
        GetSerialPortFromXML(kInputPortCode, j, &d.inputPort);
        int16_t flags = static_cast<int16_t>(d.flags.load());
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Sony/SavedFlags", j, 2, &flags);
        d.flags.store(static_cast<uint16_t>(flags));
        if (found) {
            CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
            continue;
        }
        SettingsBlock block = LoadSettingsResource(kLegacyType, static_cast<short>(2000 + j));
        // The size must match exactly because the parts sit at fixed offsets: input port at 0,
        // output port at 348, flags at 696.
        if (block && block->size() == kLegacySize) {
            SerialPortFromLegacyImage(block->data(), &d.inputPort);
            SerialPortFromLegacyImage(block->data() + 348, &d.outputPort);
            d.flags.store(GetLE16(block->data() + 696));
            CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
            continue;
        }
        if (block)
            printToLog(kLogWrite, kLogStartup, 0, 0, "9-pin deck %d: stored record of %zu bytes ignored (expected %zu)\n",
                       j + 1, block->size(), kLegacySize);
        // With no stored ports the deck starts with time polling on. The frame-rate flag is left
        // as it was.
        d.flags.fetch_or(1);
    }
}

// Writes only the keyed form, which LoadSettings looks for first. The older record is not updated.
void SaveSettings() {
    for (short j = 0; j < gNumSony.load(); ++j) {
        SONYDEVICE& d = TheSony()[static_cast<size_t>(j)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Sony/SavedFlags", j, static_cast<int16_t>(d.flags.load()));
        SaveSerialPortToXML(kOutputPortCode, j, &d.outputPort);
        SaveSerialPortToXML(kInputPortCode, j, &d.inputPort);
    }
}

// ---- DMX personality ------------------------------------------------------------------------------

ONEDMXINPUT_CHANNEL_DEF theSony9PinChannels[] = {
    {1, 0, 255, 0, "Enable", 0x4020, 0, nullptr, 0, 0},
    {2, 0, 255, 0, "Command", 0x4020, 0, nullptr, 0, 0},
    {3, 0, 59, 0, "Hours", 0x14020, 0, nullptr, 0, 0},
    {4, 0, 59, 0, "Minutes", 0x14020, 0, nullptr, 0, 0},
    {5, 0, 59, 0, "Seconds", 0x14020, 0, nullptr, 0, 0},
    {6, 0, 59, 0, "Frames", 0x14020, 0, nullptr, 0, 0},
};
// Keep the frames channel last: its arrival sends the cue, so the command and the other time parts
// must be in place by then. The registry holds the address of this object, so it must live for the
// whole run.
const DMXINPUT_DEFS theSony9PinInputTypes{kSonyDMXInputKey, "Sony 9Pin RS422", theSony9PinChannels, 6, nullptr};

// One band of DMX levels, both ends included, with the name to show and the command number it
// stands for. Command 0 means no action.
struct SONY_PLAY_MODE {
    uint16_t low, high;
    const char* name;
    int command;
};
constexpr SONY_PLAY_MODE theSonyPlayModes[] = {
    {0, 9, "NoAction", 0}, {10, 19, "PLAY", 2}, {20, 29, "Pause", 13}, {30, 39, "STOP", 1},
    {40, 49, "REW", 11},   {50, 59, "FF", 10},  {60, 69, "Search", 6},
};

// Walks the channels from the given offset and passes each value on in order. The data must hold
// 512 bytes, since that is the only limit checked.
uint8_t Sony9PinDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data) {
    if (defs == nullptr || data == nullptr || offset < 0 || unit < 0 || unit >= gNumSony.load()) return 0;
    int position = offset;
    for (uint32_t i = 0; i < defs->count; ++i) {
        ONEDMXINPUT_CHANNEL_DEF& c = defs->defs[i];
        const bool wide = c.flags & kDMXChannel16Bit;
        const int width = wide ? 2 : 1;
        if (position + width > 512) break;  // a short universe: the rest is not there
        // A wide channel has its high byte first: bytes 1 and 2 give 258.
        int32_t value = wide ? data[position] * 256 + data[position + 1] : data[position];
        position += width;
        // Skipped only after the position has moved on, so that the channels behind it still read
        // their own bytes.
        if (c.parameter == 0) continue;
        if (c.flags & kDMXChannelRescale) value = iRescale(value, 0, 255, c.minimum, c.maximum);
        c.currentValue.store(value, std::memory_order_relaxed);
        if (!(c.flags & kDMXChannelNoSlot)) SetSonyParamFromDMXInput(unit, c.parameter, wide, value);
    }
    return 0;
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------------

short MakeSonySerialControlWindow() {
    const short n = RegisterControlPanel(kSonyPanelKind, kMaxSony,
                                         "Sony 9 pin#Sony#RS422-Video#For controlling Sony prodecks using 9 pin "
                                         "remote# #player",
                                         InitSonyDevice);
    RegisterSony9PinDMXInput();
    return n;
}

// Does nothing if this deck input is already registered, so it may be called more than once.
void RegisterSony9PinDMXInput() {
    for (const DMXINPUT_REGISTRY_ENTRY& e : GetDMXInputRegistry())
        if (e.key == kSonyDMXInputKey && e.ownerDeviceType == kSonyDevice) return;
    RegisterDMXInput(kSonyDMXInputKey, kSonyDevice, &numSony, Sony9PinDMXInputCommand, &theSony9PinInputTypes, 1, 0);
}

// The deck threads start last, once the count, the port types and the device entry are in place.
// With no decks it returns early and no thread is started.
void InitSonyDevice() {
    const short n = ControlPanelInstanceCount(kSonyPanelKind, kMaxSony);
    numSony = n;
    gNumSony.store(n);
    if (n == 0) return;
    for (short j = 0; j < n; ++j) {
        SONYDEVICE& d = TheSony()[static_cast<size_t>(j)];
        d.inputPort.DeviceType = 3;
        d.outputPort.DeviceType = 4;
    }
    CONTROL_DEVICE r{};
    r.ControlOut = SonySerialControlOut;
    r.CommandString = SonySerialCommandString;
    r.DeviceString = SonyDeviceString;
    r.EditType = SonySerialEditType;
    r.NewInputParse = SonyInputParse;
    r.DeviceMessages = SonyDeviceMessages;
    r.commandCount = kSonyCommandCount;
    r.window = SonyWindowDef();
    RegisterDeviceWithUnits(kSonyDevice, &r, n);
    OpenAVPanel(SonyWindowDef());
    InitialiseRealTime25_30HzThread();
}

short GetNumSony() { return gNumSony.load(); }
const int16_t* GetpNumSony() { return &numSony; }

SERIALDEVICE* GetSonyOutputPort(short deck) {
    SONYDEVICE* d = Deck(deck);
    return d ? &d->outputPort : nullptr;
}
SERIALDEVICE* GetSonyInputPort(short deck) {
    SONYDEVICE* d = Deck(deck);
    return d ? &d->inputPort : nullptr;
}
uint16_t GetSonyFlags(short deck) {
    SONYDEVICE* d = Deck(deck);
    return d ? d->flags.load() : 0;
}
// Keeps only the two flags in use and drops other bits. A frame-rate change takes effect at the
// next pass of the deck threads.
void SetSonyFlags(short deck, uint16_t flags) {
    if (SONYDEVICE* d = Deck(deck)) d->flags.store(flags & 3);
}
uint32_t GetSonyBadTimeReplies(short deck) {
    SONYDEVICE* d = Deck(deck);
    return d ? d->badTimes.load() : 0;
}

// ---- Operations ----------------------------------------------------------------------------------------

short SonySerialControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    SONYDEVICE* d = Deck(cue->DeviceID);
    if (d == nullptr) return 1;
    const int c = cue->Command;
    if (c == 6 || c == 14) {
        const int16_t t[4] = {cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs, cue->CueEnd.frames};
        // The time is stored before the command. The release here pairs with the acquire in
        // SonyDeviceRealTimeProcess, so a thread that sees the command also sees its time.
        d->pendingTime.store(PackTime(t), std::memory_order_release);
        d->pendingCommand.store(static_cast<int16_t>(c), std::memory_order_release);
    } else if ((c >= 1 && c <= 5) || c == 7 || c == 8 || (c >= 10 && c <= 13)) {
        d->pendingCommand.store(static_cast<int16_t>(c), std::memory_order_release);
    }
    return 1;
}

char* SonySerialCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    const char* text = cue ? SonyCommandText(cue->Command) : "";
    // A null cue also ends here, as its text is empty, so the code below can use the cue without
    // another check.
    if (text[0] == 0) return buffer;
    std::snprintf(buffer, 64, "%s", text);
    // In a cue-list row: the command, and a Goto Frame's time (a click there edits it).
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        GenericCommandStringDraw(item, 1, 0xff000000, 0xffc8c8c8, 0, 120, text);
        if (cue->Command == 6) {
            char time[40] = "";
            ConvertTickCountToTimeCodeString(&cue->CueEnd, time, sizeof time);
            GenericCommandStringDraw(item, 1, 0xff000000, 0xffe0e0e0, 120, 120, time);
        }
        // Null shows that the text was already drawn into the cell; outside a cue-list row the
        // buffer is returned instead.
        return nullptr;
    }
    return buffer;
}

char* SonyDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    std::snprintf(buffer, 64, "Sony 9-pin %d", (cue ? cue->DeviceID : 0) + 1);
    return buffer;
}

short SonySerialEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        const short chosen = PopUpChoice(NumberedItems("Sony", gNumSony.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if (kind == 2 || kind == 8) return EditSonyCommandCell(kind, cue, rect);
    return 0;
}

// Takes one byte per call. Each deck has its own parser, so replies from several decks may arrive
// interleaved. The port is marked active only for a whole reply with a good checksum, not for
// stray bytes.
short SonyInputParse(PARSEMIDIIN* in) {
    if (in == nullptr) return 0;
    SONYDEVICE* d = Deck(in->unit);
    if (d == nullptr || !ParseInputIsForThisDevice(in, &d->inputPort)) return 0;
    if (d->parser.Feed(in->byte)) {
        SetpDeviceActive(&d->inputPort);
        ActOnReply(in->unit, *d, d->parser.reply);
    }
    return 0;
}

short SonyDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        // Stopping joins both threads, so no deck thread sends after this message returns.
        case kDeviceMsgShutDown:
            SaveSettings();
            StopSonyDeckThreads();
            return 0;
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return AVPanelRowHeight(kSonyPanelDialog);
        default: return 0;
    }
}

void SonyDeviceRealTimeProcess(short deck) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr) return;
    // One service every second pass; a deck whose frame rate changed under a running pass is
    // serviced by one thread only (the one that takes the count from 1).
    const int16_t old = d->serviceCounter.fetch_add(1);
    if (old != 1) return;
    // A waiting command goes before the time request, so each service sends at most one packet.
    const int16_t pending = d->pendingCommand.load(std::memory_order_acquire);
    if (pending != 0) {
        SonyDoCommand(deck, pending);
        // A newer cue posted meanwhile stays pending.
        int16_t expected = pending;
        // Command 14 leaves 2 behind instead of 0: the goto is sent now and Play at the next
        // service. The exchange fails if the slot has changed since it was read, which keeps the
        // newer cue.
        d->pendingCommand.compare_exchange_strong(expected, static_cast<int16_t>(pending == 14 ? 2 : 0));
    } else if (d->flags.load() & 1) {
        SonyDoCommand(deck, 5);
    }
    // Opens the deck for its next service. Until then the count is 2 or more, so a pass from the
    // other thread returns early.
    d->serviceCounter.store(0);
}

// ---- Clocks ----------------------------------------------------------------------------------------------

void GetSonyTime(int16_t deck, ENCODED_SMPTE_FRAME* time) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr || time == nullptr) return;
    int16_t t[4];
    UnpackTime(d->reportedTime.load(), t);
    const bool fps25 = d->flags.load() & 2;
    const int16_t ticks = fps25 ? Lookup25to120Frames(std::min<int16_t>(t[3], 24)) : static_cast<int16_t>(t[3] * 4);
    *time = ENCODED_SMPTE_FRAME{t[0], t[1], t[2], ticks};
}

// Unlike GetSonyTime, this gives the sampled time with plain frame numbers, to be read together
// with the rate. Either pointer may be null if that part is not wanted.
bool GetSampledSonyTimeWithFrameRate(int32_t deck, int16_t* hmsf, int32_t* rate) {
    if (deck < 0 || deck >= gNumSony.load()) return false;
    SONYDEVICE& d = TheSony()[static_cast<size_t>(deck)];
    if (hmsf != nullptr) UnpackTime(d.sampledTime.load(), hmsf);
    if (rate != nullptr) *rate = (d.flags.load() & 2) ? 25 : 30;
    return true;
}

bool GetIsSonyPlaying(int32_t deck) {
    if (deck < 0 || deck >= gNumSony.load()) return false;
    return TheSony()[static_cast<size_t>(deck)].playingCounter.load() > 0;
}

// Meant for one caller at a steady pace, as the playing test depends on how far the time moves
// between two calls.
short SampleSonyTimesNOW() {
    const short n = gNumSony.load();
    for (short j = 0; j < n; ++j) {
        SONYDEVICE& d = TheSony()[static_cast<size_t>(j)];
        const uint64_t packed = d.reportedTime.load();
        d.sampledTime.store(packed);
        int16_t t[4];
        UnpackTime(packed, t);
        const int rate = (d.flags.load() & 2) ? 25 : 30;
        // Hours are left out, so the count falls from 107999 to 0 when an hour turns at 30 frames
        // a second. That looks like one sample without progress and only takes the counter from 8
        // to 7, so the deck still counts as playing.
        const int32_t count = t[1] * rate * 60 + t[2] * rate + t[3];
        const int32_t difference = count - d.lastFrameCount;
        d.lastFrameCount = count;
        // Only a small step forward counts as play. A still or reversed tape, or a jump of more
        // than ten frames, lets the counter run down, reaching zero after eight such samples.
        if (difference >= 1 && difference <= 10) d.playingCounter.store(8);
        else if (d.playingCounter.load() > 0) d.playingCounter.fetch_sub(1);
    }
    return n;
}

THE_SEQ_CUE MakeSonyPanelCue(short deck, short command, const ENCODED_SMPTE_FRAME* time) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kSonyDevice;
    cue.DeviceID = deck;
    cue.Command = command;
    if (time != nullptr) cue.CueEnd = *time;
    return cue;
}

// ---- DMX ---------------------------------------------------------------------------------------------------

int getSonyDMXPlayMode(int level) {
    for (const SONY_PLAY_MODE& m : theSonyPlayModes)
        if (level >= m.low && level <= m.high) return m.command;
    return 0;
}

const char* getSonyDMXPlayModeString(int level) {
    for (const SONY_PLAY_MODE& m : theSonyPlayModes)
        if (level >= m.low && level <= m.high) return m.name;
    return "N/A";
}

// Stores the values as they come and acts only on channel 6. The time parts are read from dmxTime,
// changed one at a time and written back, so this must run on one thread.
void SetSonyParamFromDMXInput(short deck, short channel, bool, int32_t value) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr || channel < 1 || channel > 6) return;
    const bool fps25 = d->flags.load() & 2;
    int16_t t[4];
    UnpackTime(d->dmxTime.load(), t);
    switch (channel) {
        case 1: {
            const bool was = d->dmxValues[0].load() > 245;
            d->dmxValues[0].store(value);
            // Arms only on the rise past 245. A level that stays high does not arm again, so one
            // rise gives one cue.
            if (!was && value > 245) d->armed = true;
            break;
        }
        case 2: d->dmxValues[1].store(value); break;
        case 3:
            d->dmxValues[2].store(value);
            t[0] = static_cast<int16_t>(std::clamp(value, 0, 23));
            d->dmxTime.store(PackTime(t));
            break;
        case 4:
        case 5:
            d->dmxValues[static_cast<size_t>(channel - 1)].store(value);
            // Channel 4 is minutes at index 1, channel 5 is seconds at index 2.
            t[channel - 3] = static_cast<int16_t>(std::clamp(value, 0, 59));
            d->dmxTime.store(PackTime(t));
            break;
        case 6: {
            d->dmxValues[5].store(value);
            // The highest frame depends on the deck's rate, 24 or 29. The frame number is kept for
            // the panel, while the cue gets ticks: 29 becomes 116.
            const int16_t frames = static_cast<int16_t>(std::clamp(value, 0, fps25 ? 24 : 29));
            t[3] = frames;
            d->dmxTime.store(PackTime(t));
            const int16_t ticks = fps25 ? Lookup25to120Frames(frames) : static_cast<int16_t>(frames * 4);
            // Unarmed, the new values are only kept for display. The flag is cleared before the
            // cue goes out, so the next frames value does not send it again.
            if (!d->armed) break;
            d->armed = false;
            const int level = d->dmxValues[1].load();
            const int command = getSonyDMXPlayMode(level);
            d->lastDMXCommand.store(command);
            d->lastDMXCommandLevel.store(static_cast<int16_t>(level));
            ENCODED_SMPTE_FRAME at{t[0], t[1], t[2], ticks};
            THE_SEQ_CUE cue = MakeSonyPanelCue(deck, static_cast<short>(command), &at);
            d->lastDMXTime.store(PackTime(t));
            // A no-action level also puts out a cue, with command 0, for which
            // SonySerialControlOut posts nothing.
            PutCueInControlPanelOutputBuffer(&cue);
            d->dmxActivity.store(20);
            break;
        }
        default: break;
    }
}

// Copies the values for drawing. Each one is read whole, but they are read one after another, so a
// DMX update may fall between two of them. An unknown deck gives a default view.
SONY_PANEL_VIEW GetSonyPanelView(short deck) {
    SONY_PANEL_VIEW v;
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr) return v;
    const uint64_t bytes = d->timeData.load();
    for (size_t i = 0; i < 8; ++i) v.timeBytes[i] = static_cast<uint8_t>(bytes >> (8 * i));
    for (size_t i = 0; i < 6; ++i) v.dmxValues[i] = d->dmxValues[i].load();
    UnpackTime(d->dmxTime.load(), v.dmxTime.data());
    UnpackTime(d->lastDMXTime.load(), v.lastDMXTime.data());
    v.lastDMXCommand = d->lastDMXCommand.load();
    v.lastDMXCommandLevel = d->lastDMXCommandLevel.load();
    v.dmxActivity = d->dmxActivity.load();
    return v;
}

ENCODED_SMPTE_FRAME GetSonyGotoTime(short deck) {
    SONYDEVICE* d = Deck(deck);
    return d ? d->gotoTime : ENCODED_SMPTE_FRAME{};
}
void SetSonyGotoTime(short deck, const ENCODED_SMPTE_FRAME& time) {
    if (SONYDEVICE* d = Deck(deck)) d->gotoTime = time;
}

// Call it at a steady pace: each call takes one from the count, so the 20 set by a DMX cue keeps
// the light on for 20 calls and the next turns it off. It returns true only when the light
// changes.
bool SonyDMXActivityChanged(short deck) {
    SONYDEVICE* d = Deck(deck);
    if (d == nullptr) return false;
    int16_t a = d->dmxActivity.load();
    // Retries if the count changed in between, so a fresh 20 from the render task is not
    // overwritten by an older value less one.
    while (a > 0 && !d->dmxActivity.compare_exchange_weak(a, static_cast<int16_t>(a - 1))) {
    }
    const bool lit = a > 0;
    if (lit == d->dmxLit) return false;
    d->dmxLit = lit;
    return true;
}

// ---- Lifecycle -------------------------------------------------------------------------------------------------

void StopSonyDeckThreads() {
    DeckThreads& th = Threads();
    std::lock_guard lock(th.m);
    if (!th.running) return;
    th.stop.store(true);
    if (th.t25.joinable()) th.t25.join();
    if (th.t30.joinable()) th.t30.join();
    th.running = false;
}

void ResetSonyForTests() {
    // The threads must end first, since they read the same decks that are cleared below.
    StopSonyDeckThreads();
    gNumSony.store(0);
    numSony = 0;
    for (SONYDEVICE& d : TheSony()) {
        d.inputPort = SERIALDEVICE{};
        d.outputPort = SERIALDEVICE{};
        d.pendingCommand.store(0);
        d.pendingTime.store(0);
        d.flags.store(0);
        d.reportedTime.store(0);
        d.sampledTime.store(0);
        d.serviceCounter.store(0);
        d.replyFlags.store(0);
        d.badTimes.store(0);
        d.lastFrameCount = 0;
        d.playingCounter.store(0);
        d.parser = SONY_PARSER{};
        d.timeData.store(0);
        for (auto& v : d.dmxValues) v.store(0);
        d.dmxTime.store(0);
        d.lastDMXTime.store(0);
        d.lastDMXCommand.store(0);
        d.lastDMXCommandLevel.store(0);
        d.dmxLit = false;
        d.gotoTime = ENCODED_SMPTE_FRAME{};
        d.armed = false;
        d.dmxActivity.store(0);
    }
}

}  // namespace orv
