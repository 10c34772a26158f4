/*
 * Receives OSC messages over UDP and turns them into layer parameter changes, mix enables and
 * preset recalls. One task waits on the socket and hands each datagram to the parser, which splits
 * bundles, decodes the arguments by their type tags and looks the address up, first in a fixed
 * prefix table and then among the controller path names. That work runs on the receiving task,
 * while the panel reads the results through atomics and a trace copied under a lock. The device
 * part registers the controller, loads and saves its settings and opens the port, which has to be
 * shut down to stop the task.
 */
#include "control/osc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "control/midi_controller.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/net/ipports.h"
#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/presets.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "platform/threads/threads.h"

namespace orv {

namespace net = platform::net;

// The network path uses element 0 for every datagram, whatever the number of enabled units. The
// trace member belongs to the parser; other threads should read lastTrace under its lock.
std::array<ONE_OSC_CONTROLLER, kMaxOSCUnits> TheOSC;

namespace {

// Set by InitOSCController and held to 0..kMaxOSCUnits, so loops up to it stay inside TheOSC.
std::atomic<int16_t> numOSC{0};
std::atomic<int16_t> currentEditOSC{0};

// Read once, at the first trace line; on until the settings say otherwise.
std::atomic<int8_t> debugOSC{-1};

enum : int32_t { kActionLayerParameter = 1, kActionMixSelect = 2, kActionPreset = 3, kActionButton = 4, kActionTUIO = 5 };

// The prefix is what an address must start with, and the same text is then used to read the number
// behind it. The parameter is used by the layer parameter rows alone.
struct OSC_TRANSLATE_ROW {
    const char* prefix;
    const char* path;
    int32_t action;
    int32_t parameter;
};

// Searched in order; the first row whose prefix starts the address decides.
constexpr OSC_TRANSLATE_ROW OSC_Orvane_XmlTranslateTables[11] = {
    {"/Layer/Int/", "Layer/Int", kActionLayerParameter, 7},
    {"/Layer/R/", "Layer/ColFXparam/1", kActionLayerParameter, 8},
    {"/Layer/G/", "Layer/ColFXparam/2", kActionLayerParameter, 9},
    {"/Layer/B/", "Layer/ColFXparam/3", kActionLayerParameter, 10},
    {"/Layer/x/", "Layer/xpos", kActionLayerParameter, 14},
    {"/Layer/y/", "Layer/ypos", kActionLayerParameter, 15},
    {"/Layer/MixSelect/", "Layer/mixSelect", kActionMixSelect, 0},
    {"/Preset/", "", kActionPreset, 0},
    {"/slider/", "Layer/Int", kActionLayerParameter, 7},
    {"/button/", "", kActionButton, 0},
    {"/tuio/2Dcur", "", kActionTUIO, 0},
};

// True when `text` begins with `prefix`, letter case ignored.
bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    // An address shorter than the prefix fails at its terminator, which differs from the prefix
    // character there, so nothing past the end is read.
    for (; *prefix; ++prefix, ++text) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

// The trace of every message is for finding a sender's fault, not for a running show: off unless
// "debug_OSC" is set (a show taking 1,000 messages a second would write 300 MB an hour), and then
// written to the commands log, never to standard output.
bool DebugOSC() {
    // Negative means not read yet. Relaxed order is enough because the flag guards no other data.
    // A later change of the setting is not noticed until the value is put back to -1.
    int8_t d = debugOSC.load(std::memory_order_relaxed);
    if (d < 0) {
        uint8_t flag = 0;
        if (!GetBooleanPreferences(kPrefsFixedSettings, "debug_OSC", &flag)) flag = 0;
        d = flag ? 1 : 0;
        debugOSC.store(d, std::memory_order_relaxed);
    }
    return d != 0;
}

// One trace line appended to the unit's trace, which never grows past 1999 characters.
[[gnu::format(printf, 2, 3)]] void OSCPrintf(ONE_OSC_CONTROLLER* unit, const char* format, ...) {
    char line[kOSCTraceSize];
    va_list ap;
    va_start(ap, format);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, so
    // the length is cut to what was really written before it is used for copying.
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    size_t len = std::min(static_cast<size_t>(n), sizeof line - 1);
    size_t used = std::strlen(unit->trace);
    // Cannot wrap below zero, because the trace is kept terminated within its size. Once the trace
    // is full the room is 0 and further text is dropped.
    size_t room = kOSCTraceSize - 1 - used;
    size_t take = std::min(len, room);
    std::memcpy(unit->trace + used, line, take);
    unit->trace[used + take] = 0;
}

// Lets the byte dumps of unrecognised datagrams stop early; without it a large one would keep
// formatting text that no longer fits.
bool TraceFull(const ONE_OSC_CONTROLLER* unit) { return std::strlen(unit->trace) >= kOSCTraceSize - 1; }

// OSC numbers are big-endian. Each byte is widened to unsigned before the shift, since shifting a
// promoted int by 24 would overflow for bytes of 0x80 and above.
uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Length of the zero-terminated text at p, never looking at or past end.
size_t BoundedLength(const uint8_t* p, const uint8_t* end) {
    // Also covers a start that lies beyond the end, where the pointer difference would turn into a
    // huge size. Text without a terminator counts up to the end.
    if (p >= end) return 0;
    const void* z = std::memchr(p, 0, static_cast<size_t>(end - p));
    return z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : static_cast<size_t>(end - p);
}

// Copies at most size - 1 bytes of the text at p (bounded by end) and terminates.
void CopyBounded(char* dst, size_t size, const uint8_t* p, const uint8_t* end) {
    // The size must be at least 1, or the subtraction wraps. Longer text is cut silently, so
    // callers that need the real length ask BoundedLength.
    size_t n = std::min(BoundedLength(p, end), size - 1);
    if (n) std::memcpy(dst, p, n);
    dst[n] = 0;
}

// The controller value the first argument gives a layer parameter: a float truncated toward
// zero (held inside the 32-bit range), or an integer's own value. Nothing for a NaN.
bool FirstArgumentControllerValue(const ONE_OSC_PACKET* packet, int32_t* value) {
    const ONE_OSC_ARGUMENT& a = packet->arguments[0];
    if (packet->argumentCount > 0 && (a.kind == kOSCArgInt32 || a.kind == kOSCArgTrue || a.kind == kOSCArgFalse)) {
        // Senders that only send integers (many fader apps) set the value they send; a float
        // reading of an integer argument would always be 0.
        *value = a.integer;
        return true;
    }
    float f = a.value;
    if (std::isnan(f)) return false;
    // The clamp is done in double before the conversion, because converting an out-of-range value
    // to an integer is undefined. So -2.7 becomes -2, and 1e12 or infinity becomes 2147483647.
    double t = std::trunc(static_cast<double>(f));
    t = std::clamp(t, -2147483648.0, 2147483647.0);
    *value = static_cast<int32_t>(t);
    return true;
}

// Layer numbers count from 1 in addresses and from 0 in the engine, so "/Layer/Int/3" sets layer
// index 2. Returns false and changes nothing when the layer is out of range, there is no argument
// or the value is a NaN.
bool ApplyLayerParameter(long n, int32_t parameter, const ONE_OSC_PACKET* packet) {
    if (n < 1 || n > GetNumOrv3Layers()) return false;
    // A message without arguments sets nothing (it would otherwise set 0).
    if (packet->argumentCount < 1) return false;
    int32_t value = 0;
    if (!FirstArgumentControllerValue(packet, &value)) return false;
    // Held inside the parameter's range: the setters scale without limits.
    int32_t low = 0, high = 0;
    GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(parameter), &low, &high);
    // A range that is empty or reversed is taken as no limit, and the value goes through
    // unclamped.
    if (low < high) value = std::clamp(value, low, high);
    SetOrvIIIParamFromController(static_cast<int32_t>(n - 1), parameter, value);
    return true;
}

}  // namespace

int16_t GetNumOSC() { return numOSC.load(); }

// ---- Parsing ------------------------------------------------------------------------------------

int GetSingleIntegerParameterFromEnd(const ONE_OSC_PACKET* packet, const char* pattern, long* value) {
    // Reads the number that follows the pattern in the address: with the pattern "/Layer/Int/" and
    // the address "/layer/int/12" it gives 12. Returns 1 and sets the value on success; on 0 the
    // value is untouched. Text after the digits is ignored, so "12/x" also gives 12.
    if (!packet || !pattern || !value) return 0;
    // One byte larger than the address copy: a pattern of 255 characters can still gain a slash at
    // index 255 and a terminator at 256.
    char pat[257] = {};
    char addr[256] = {};
    // The leading slash is dropped on both sides, so the table prefixes, which have one, and the
    // controller path names, which may not, match in the same way.
    const char* p = pattern[0] == '/' ? pattern + 1 : pattern;
    const char* a = packet->address[0] == '/' ? packet->address + 1 : packet->address;
    const size_t pn = strnlen(p, 255);
    const size_t an = strnlen(a, 255);
    std::memcpy(pat, p, pn);
    std::memcpy(addr, a, an);
    size_t pl = std::strlen(pat);
    // The closing slash keeps a path from matching a longer one that merely starts with it, as
    // "Layer/Int" would with "Layer/Intro/1".
    if (pl == 0 || pat[pl - 1] != '/') {
        pat[pl++] = '/';
        pat[pl] = 0;
    }
    for (char* c = pat; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    for (char* c = addr; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    // The pattern must match literally, then a decimal integer (white space and a sign allowed,
    // as a "%d" conversion reads it) follows. The format is never built from the input.
    if (std::strncmp(addr, pat, pl) != 0) return 0;
    const char* s = addr + pl;
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    const char* digits = s;
    if (*digits == '+' || *digits == '-') ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
    long long v = 0;
    for (const char* d = digits; std::isdigit(static_cast<unsigned char>(*d)); ++d) {
        v = v * 10 + (*d - '0');
        // Holding the value here keeps the next multiplication by 10 far inside 64 bits however
        // many digits follow. The held value is one above the positive limit, so a negated one
        // lands exactly on -2147483648 and a positive one is clamped to 2147483647.
        if (v > 0x7FFFFFFFLL) v = 0x80000000LL;  // held at the edge of the 32-bit range
    }
    if (*s == '-') v = -v;
    *value = static_cast<long>(std::clamp<long long>(v, -2147483648LL, 2147483647LL));
    return 1;
}

// Walks the type tags with a cursor into the argument bytes and fills one slot per argument. The
// tags must stay in step with the bytes, so each case moves the cursor by exactly what its type
// occupies. The count rises only after a slot has been filled, so an early return leaves the
// arguments decoded so far usable.
void FindTypeTaggedArguments(ONE_OSC_CONTROLLER* unit, ONE_OSC_PACKET* packet) {
    const uint8_t* raw = packet->data;
    // Held to the size of the packet's own buffer, so the cursor checks below also protect reads
    // past that array.
    const int32_t size = std::clamp<int32_t>(packet->dataSize, 0, static_cast<int32_t>(sizeof packet->data));
    int32_t at = 0;
    bool started = false;
    packet->argumentCount = 0;
    for (const char* t = packet->typeTags; *t && packet->argumentCount < kOSCMaxArguments; ++t) {
        const char tag = *t;
        if (tag == ',') {
            OSCPrintf(unit, " ','");
            started = true;
            continue;
        }
        // Tags count from the first comma on; a tag string without one yields no arguments.
        if (!started) continue;
        ONE_OSC_ARGUMENT& slot = packet->arguments[packet->argumentCount];
        // For tags whose value lies in the tag itself: they take a slot but no argument bytes, so
        // the cursor stays where it is.
        auto fixed = [&](int32_t kind, int32_t integer) {
            slot.kind = kind;
            slot.integer = integer;
            ++packet->argumentCount;
            OSCPrintf(unit, "%c=%d ", tag, integer);
        };
        switch (tag) {
        case 'T': fixed(kOSCArgTrue, 1); break;
        case 'F': fixed(kOSCArgFalse, 0); break;
        case 'N': fixed(kOSCArgNil, 0); break;
        case 'I': fixed(kOSCArgInfinitum, 999999999); break;
        case 'i':
        case 'c':
        case 'r':
        case 'm':
            // An argument whose bytes are not all there ends the decoding: nothing is read past
            // the message.
            if (size - at < 4) return;
            slot.kind = kOSCArgInt32;
            slot.integer = static_cast<int32_t>(GetBE32(raw + at));
            at += 4;
            ++packet->argumentCount;
            OSCPrintf(unit, "%c=%d ", tag, slot.integer);
            break;
        case 'h':
        case 't':
            if (size - at < 8) return;
            // Just the kind is recorded, not the number. The slot and the eight bytes are still
            // used up, so later arguments keep their index and position.
            slot.kind = kOSCArg64;
            at += 8;
            ++packet->argumentCount;
            break;
        case 'd':
            if (size - at < 8) return;
            slot.kind = kOSCArgDouble;
            at += 8;
            ++packet->argumentCount;
            break;
        case 'f': {
            if (size - at < 4) return;
            uint32_t bits = GetBE32(raw + at);
            float f;
            // Copies the bit pattern, which is the defined way to reinterpret an integer as a
            // float.
            std::memcpy(&f, &bits, sizeof f);
            slot.kind = kOSCArgFloat;
            slot.value = f;
            at += 4;
            ++packet->argumentCount;
            OSCPrintf(unit, " f=%f", static_cast<double>(f));
            break;
        }
        case 's':
        case 'S': {
            if (at >= size) return;
            const uint8_t* p = raw + at;
            const uint8_t* end = raw + size;
            size_t len = BoundedLength(p, end);
            CopyBounded(slot.string, sizeof slot.string, p, end);
            slot.kind = kOSCArgString;
            // Strings are terminated and padded to a multiple of 4: "abc" takes 4 bytes and "abcd"
            // takes 8. The full length is used even if the slot's copy was cut, and the cursor is
            // held at the end when the padding is not all there.
            at = std::min<int32_t>(size, at + static_cast<int32_t>((len + 1 + 3) & ~size_t{3}));
            ++packet->argumentCount;
            OSCPrintf(unit, "s=%s ", slot.string);
            break;
        }
        default:
            break;  // unknown tags take no slot and no bytes
        }
    }
}

// Decides what an address does and carries it out. The first matching row is final: if its number
// or argument is unusable the function returns without trying later rows or the controller names.
// True means that something was applied, and the parser records it as the unit's handled flag.
bool SearchOrvaneNameSpaceForOSCCommand(ONE_OSC_CONTROLLER*, ONE_OSC_PACKET* packet) {
    bool result = false;
    for (const OSC_TRANSLATE_ROW& row : OSC_Orvane_XmlTranslateTables) {
        if (!StartsWithIgnoringCase(packet->address, row.prefix)) continue;
        long n = 0;
        const bool haveN = GetSingleIntegerParameterFromEnd(packet, row.prefix, &n) == 1;
        switch (row.action) {
        case kActionLayerParameter:
            // ApplyLayerParameter checks the number against the current layer count, so no range
            // test is needed here.
            if (haveN) result = ApplyLayerParameter(n, row.parameter, packet);
            break;
        case kActionMixSelect:
            // The layer index is held to the layer table: a larger number must not wrap onto a
            // real layer.
            if (haveN && n >= 1 && n <= 32) {
                // The position of an argument picks the output: "/Layer/MixSelect/3" with 1.0 and
                // 0.0 enables layer index 2 on output 0 and disables it on output 1. Arguments
                // that are not floats are skipped but still count as a position, and their output
                // stays unchanged.
                for (int32_t j = 0; j < packet->argumentCount && j < kOSCMaxArguments; ++j) {
                    const ONE_OSC_ARGUMENT& a = packet->arguments[j];
                    if (a.kind != kOSCArgFloat || std::isnan(a.value)) continue;
                    SetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(j), static_cast<int16_t>(n - 1),
                                                      a.value != 0.0f ? 1 : 0);
                }
                result = true;
            }
            break;
        case kActionPreset:
        case kActionButton:
            // Float only: a press is a non-zero value, a release (0) does nothing.
            if (haveN && packet->argumentCount > 0 && packet->arguments[0].kind == kOSCArgFloat) {
                const float v = packet->arguments[0].value;
                // A NaN compares as different from 0, so it needs its own test or it would count
                // as a press. Preset numbers count from 1 and the command buffer takes them from
                // 0, so "/Preset/5" queues index 4.
                if (v != 0.0f && !std::isnan(v) && n > 0 && n <= GetNumPresets()) {
                    PutPresetInCommandBuffer(kPresetSourceOSC, static_cast<int16_t>(n - 1));
                    result = true;
                }
            }
            break;
        case kActionTUIO:
            // Expects the cursor's "set" form: a word, an identifier, then x and y and three more
            // values. Other forms have a different argument count and do nothing.
            if (packet->argumentCount == 7 && packet->arguments[0].kind == kOSCArgString) {
                const float x = packet->arguments[2].value;
                const float y = packet->arguments[3].value;
                if (std::isfinite(x) && std::isfinite(y)) {
                    // Moves the origin from the corner to the middle and turns the y axis over: x
                    // = 0.75, y = 0.25 gives 0.25 and 0.25. Parameters 14 and 15 are the x and y
                    // positions in the table above, set here for layer index 0.
                    SetOrvIIIParamFromControllerFloat(0, 14, x - 0.5f);
                    SetOrvIIIParamFromControllerFloat(0, 15, 0.5f - y);
                }
            }
            break;
        default:
            break;
        }
        return result;
    }
    // Any parameter of the controller table by its path name and the layer (mix, folder) number.
    const char* text = packet->address[0] == '/' ? packet->address + 1 : packet->address;
    // Reached only when no row of the prefix table matched, so those rows take precedence over a
    // controller of the same path.
    const ONE_CONTROLLER_DEF* c = GetControllerFromXMLName(text);
    if (!c) return false;
    long n = 0;
    if (GetSingleIntegerParameterFromEnd(packet, c->pathName, &n) != 1) return false;
    return ApplyLayerParameter(n, c->parameterNumber, packet);
}

// Takes one datagram, either a single message or a bundle, and applies its messages in order. It
// rewrites the unit's trace without a lock, so one thread at a time may parse for a unit. A null
// or negative-length datagram is treated as empty, and a bad bundle element ends the loop while
// the messages before it stay applied.
void ParseOSCPacket(ONE_OSC_CONTROLLER* unit, const uint8_t* data, long length) {
    if (!unit) return;
    // Cleared per datagram, then set if at least one message was applied; a bundle with one good
    // and one unknown address therefore ends up as handled.
    unit->handled.store(0);
    unit->trace[0] = 0;
    if (!data || length < 0) length = 0;
    OSCPrintf(unit, "%.3f OSC{ len=%ld", getFloatTimeSecsNow(), length);

    const uint64_t len = static_cast<uint64_t>(length);
    bool bundle = false, message = false;
    // OSC data comes in multiples of 4 bytes; any other length goes to the dump below.
    if (len % 4 == 0 && len > 0) {
        // Comparing 8 bytes includes the terminator after "#bundle". The header is those 8 bytes
        // plus an 8-byte time tag, so elements start at 16. The time tag is not looked at:
        // messages take effect on arrival.
        if (len >= 16 && std::memcmp(data, "#bundle", 8) == 0) bundle = true;
        else if (data[0] == '/') message = true;
    }
    if (bundle || message) {
        uint64_t pos = bundle ? 16 : 0;
        while (pos < len) {
            uint64_t size = len;
            uint64_t start = 0;
            if (bundle) {
                // pos is a multiple of 4 below len, which is one too: the size word is there.
                size = GetBE32(data + pos);
                if (size % 4 != 0) {
                    OSCPrintf(unit, "Bad size count %llu in bundle (not a multiple of 4)",
                              static_cast<unsigned long long>(size));
                    break;
                }
                // The sum is done in 64 bits, so a size word near 4 GB cannot wrap round and pass
                // the test.
                if (pos + 4 + size > len) {
                    OSCPrintf(unit, "Bad size count %llu in bundle (only %llu bytes left in entire bundle)",
                              static_cast<unsigned long long>(size), static_cast<unsigned long long>(len - pos - 4));
                    break;
                }
                start = pos + 4;
            }
            // Every read below stays inside the element [start, start + size).
            const uint64_t elementEnd = start + size;
            const uint8_t* end = data + elementEnd;

            // Made afresh for every element, so no argument or tag of the previous message is
            // carried over.
            ONE_OSC_PACKET packet{};
            CopyBounded(packet.address, sizeof packet.address, data + start, end);
            OSCPrintf(unit, "- comSz=%llu '%s'", static_cast<unsigned long long>(size), packet.address);

            const uint64_t addressLength = BoundedLength(data + start, end);
            // Skips the address, its terminator and its padding: the 12 characters of
            // "/Layer/Int/3" end in a terminator and three more zeros, and the tags start 16 bytes
            // in. The full length is used, not that of the copy, which may have been cut.
            const uint64_t tagsAt = start + (addressLength & ~uint64_t{3}) + 4;
            uint64_t tagLength = 0;
            if (tagsAt < elementEnd) {
                CopyBounded(packet.typeTags, sizeof packet.typeTags, data + tagsAt, end);
                tagLength = BoundedLength(data + tagsAt, end);
            }
            OSCPrintf(unit, "- args '%s'", packet.typeTags);

            // Positions inside the datagram are multiples of 4 from its first byte.
            const uint64_t argsAt = (tagsAt + tagLength + 4) & ~uint64_t{3};
            // Arguments beyond the packet's buffer are cut off; the decoder then stops at the
            // first one that is incomplete.
            const uint64_t count = argsAt < elementEnd ? std::min<uint64_t>(elementEnd - argsAt, sizeof packet.data) : 0;
            if (count) std::memcpy(packet.data, data + argsAt, count);
            packet.dataSize = static_cast<int32_t>(count);
            OSCPrintf(unit, "- dSz=%d", packet.dataSize);

            FindTypeTaggedArguments(unit, &packet);
            if (SearchOrvaneNameSpaceForOSCCommand(unit, &packet)) unit->handled.store(1);
            if (!bundle) break;
            // Steps over the size word and the element. Both are multiples of 4, which keeps the
            // alignment the next size read relies on: an element of 24 bytes at 16 leads to 44.
            pos += 4 + size;
        }
    } else {
        OSCPrintf(unit, "OSC ?:");
        for (uint64_t i = 0; i < len && !TraceFull(unit); ++i) OSCPrintf(unit, "%x", data[i]);
        OSCPrintf(unit, " ");
        for (uint64_t i = 0; i < len && !TraceFull(unit); ++i) {
            const unsigned char c = data[i];
            OSCPrintf(unit, "%c", std::isprint(c) ? static_cast<char>(c) : '*');
        }
    }
    OSCPrintf(unit, " }\n");
    // One log line per datagram (the log keeps its first 255 bytes).
    if (DebugOSC()) printToLog(kLogWrite, kLogCommands, 0, 0, "%s", unit->trace);
    // Published in one step at the end, so a reader sees the whole text of one datagram and not
    // one still being written.
    std::lock_guard lock(unit->lastTraceLock);
    std::memcpy(unit->lastTrace, unit->trace, sizeof unit->lastTrace);
}

// ---- The port -----------------------------------------------------------------------------------

namespace {

// Unit 1's port record: the socket, its receive task and the advertised service.
struct OSC_PORT {
    net::Socket socket;
    net::WakeEvent wake;
    std::thread task;
    std::atomic<bool> running{false};
    BONJOUR_SERVICE* service = nullptr;
    OSC_PORT() = default;
    OSC_PORT(const OSC_PORT&) = delete;
    OSC_PORT& operator=(const OSC_PORT&) = delete;
    // Stops and joins the task before the members go, since the task uses the socket and the wake
    // event through a bare pointer, and destroying a thread that is still joinable ends the
    // program.
    ~OSC_PORT() {
        running.store(false);
        wake.Signal();
        if (task.joinable()) task.join();
    }
};

std::mutex gPortLock;
std::unique_ptr<OSC_PORT> gPort;
// Zero while no port is open. Kept apart from the port record so that the panel can read it
// without taking gPortLock.
std::atomic<uint16_t> gLocalPort{0};

// Every datagram waiting is taken in one wake-up; a flood is bounded by the socket's buffer and
// the work per datagram is one parse on the stack.
void ReceiveOSCTask(OSC_PORT* p) {
    platform::NameCurrentThread("orv-osc-in");
    // Larger than the biggest UDP payload, so no datagram is cut.
    std::vector<uint8_t> buffer(65536);
    while (p->running.load()) {
        // Until start-up is over the datagrams wait in the socket's buffer, in the order they
        // came; they are read once it is.
        if (!WaitForStartUp(100)) continue;
        int w = net::WaitReadable(p->socket.fd(), 500, &p->wake);
        if (w < 0) break;
        if (w == 0) {
            // Clears the signal before the loop looks at the running flag again; one left standing
            // would keep ending the wait.
            p->wake.Drain();
            continue;
        }
        // The limit returns control to the outer loop during a steady stream. The start-up test is
        // repeated for each datagram, so if start-up begins again the remaining ones stay in the
        // socket.
        for (int i = 0; i < 1024 && p->running.load() && !IsStartUpRunning(); ++i) {
            ssize_t n = net::ReceiveFrom(p->socket, buffer.data(), buffer.size(), nullptr, nullptr);
            // Ends the burst when nothing more can be read. A length of 0 is an empty datagram and
            // is still passed on.
            if (n < 0) break;
            ReceiveOSCRemoteCommand(buffer.data(), static_cast<long>(n));
        }
    }
}

// The OSC setting wins over the general TCP/IP bind address. Text that does not parse is logged
// and the general address is used.
uint32_t OSCBindAddress() {
    char text[64] = {};
    uint32_t a = GetTCPIPBindAddress();
    if (GetCStringPreferences(kPrefsSettings, "OSC/bindAddress", text, sizeof text) && text[0]) {
        uint32_t parsed = 0;
        if (net::ParseDottedIPv4(text, &parsed)) return parsed;
        printToLog(kLogWrite, kLogStartup, 0, 0, "OSC: bind address \"%.40s\" is not a dotted IPv4 address; not used",
                   text);
    }
    return a;
}

uint16_t OSCPortSetting() {
    int32_t port = 0;
    // Accepts 1 to 65535; a missing or out-of-range setting gives kOSCPort.
    if (GetIntegerPreferences(kPrefsSettings, "OSC/port", &port) && port > 0 && port < 65536)
        return static_cast<uint16_t>(port);
    return kOSCPort;
}

}  // namespace

int32_t ReceiveOSCRemoteCommand(const uint8_t* data, long length) {
    ONE_OSC_CONTROLLER& unit = TheOSC[0];
    unit.datagrams.fetch_add(1);
    SetpDeviceActive(&unit.inputPort);
    ParseOSCPacket(&unit, data, length);
    // Raised after the parse, so a reader that sees the flag finds the new trace already in place.
    unit.newDatagram.store(1);
    return 0;
}

// Opens the socket, starts the task and announces the service. The result is 0 on every path,
// including a failed open, so GetOSCLocalPort is the way to tell whether a port is open. The lock
// is held throughout, so two callers cannot both open the port.
int32_t StartupOSCPort() {
    if (!haveTCPIP()) return 0;
    std::lock_guard lock(gPortLock);
    if (gPort && gPort->running.load()) return 0;
    auto p = std::make_unique<OSC_PORT>();
    const uint32_t bind = OSCBindAddress();
    const uint16_t port = OSCPortSetting();
    int err = 0;
    p->socket = net::OpenUdp(bind, port, &err);
    if (!p->socket) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "OSC: cannot open UDP port %u (error %d)", port, err);
        return 0;
    }
    net::SetReceiveBuffer(p->socket, 1 << 20);
    gLocalPort.store(net::LocalPort(p->socket));
    // Must come before the thread starts, because the task leaves its loop as soon as it finds
    // this flag false.
    p->running.store(true);
    p->task = std::thread(ReceiveOSCTask, p.get());
    const std::string where = net::DottedIPv4(net::ApplyNetworkPolicy(bind, net::AddressUse::Bind));
    InitPrintfDEBUG_INIT("OSC on UDP port %u (%s)\n", gLocalPort.load(), where.c_str());
    // Announces the port the socket really has, as read back from it, and not the one asked for.
    p->service = BonjourOutOnPort("_osc._udp.", gLocalPort.load());
    gPort = std::move(p);
    return 0;
}

void ShutdownOSC() {
    std::unique_ptr<OSC_PORT> p;
    {
        std::lock_guard lock(gPortLock);
        // Taken out under the lock but stopped outside it, so the wait for the task does not hold
        // up others that need the lock. A second call finds nothing and returns.
        p = std::move(gPort);
    }
    gLocalPort.store(0);
    if (!p) return;
    // The flag goes down before the signal, so the woken task sees it and leaves. The service is
    // withdrawn after the join, and the socket closes last, when the record goes out of scope.
    p->running.store(false);
    p->wake.Signal();
    if (p->task.joinable()) p->task.join();
    if (p->service) BonjourOutOff(p->service);
    p->service = nullptr;
}

uint16_t GetOSCLocalPort() { return gLocalPort.load(); }

// ---- The device ---------------------------------------------------------------------------------

namespace {

// Cue operations: the controller's cues are kept in cue lists but never send anything.
short OSCControlOut(THE_SEQ_CUE*) { return 1; }
// The controller's cues carry the MIDI controller's commands and read as its cues do.
char* OSCCommandString(THE_SEQ_CUE* cue, char* buffer) { return TZStandardMidiCommandString(cue, buffer); }
short OSCEditType(short field, THE_SEQ_CUE* cue, void* rect) { return TZStandardMidiEditType(field, cue, rect); }
short OSCInputProcess(MIDICOMMAND*, THE_SEQ_CUE*) { return 0; }
short OSCNewInputParse(PARSEMIDIIN*) { return 0; }

// Packs four characters with the first in the top byte: "OSci" becomes 0x4F536369. The array type
// takes exactly four characters and the terminator, so a code of another length does not compile.
constexpr long FourChars(const char (&c)[5]) {
    return static_cast<long>((static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) |
                             static_cast<uint32_t>(static_cast<uint8_t>(c[3])));
}
constexpr long kOSCInputPortCode = FourChars("OSci");
constexpr long kOSCOutputPortCode = FourChars("OSco");

void LoadOSCSettings() {
    const int16_t n = numOSC.load();
    for (int16_t i = 0; i < n; ++i) {
        ONE_OSC_CONTROLLER& u = TheOSC[static_cast<size_t>(i)];
        GetSerialPortFromXML(kOSCInputPortCode, i, &u.inputPort);
        GetSerialPortFromXML(kOSCOutputPortCode, i, &u.outputPort);
        CheckForCTBDeviceName(&u.outputPort, &u.inputPort);
        CheckForCTBDeviceName(&u.inputPort, &u.outputPort);
        // Starts from the current type, which is kept when the preference is missing.
        int32_t type = u.type;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OSC/whichControllerDeviceType", i, 4, &type))
            u.type = type;
    }
}

void SaveOSCSettings() {
    const int16_t n = numOSC.load();
    for (int16_t i = 0; i < n; ++i) {
        ONE_OSC_CONTROLLER& u = TheOSC[static_cast<size_t>(i)];
        SaveSerialPortToXML(kOSCInputPortCode, i, &u.inputPort);
        SaveSerialPortToXML(kOSCOutputPortCode, i, &u.outputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OSC/whichControllerDeviceType", i, u.type);
    }
}

}  // namespace

// Message 1 loads and message 2 saves the settings of the enabled units, so the unit count has to
// be set before either arrives.
short OSCMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
    case 1:
        LoadOSCSettings();
        return 0;
    case 2:
        SaveOSCSettings();
        return 0;
    default:
        return 0;
    }
}

char* OSCDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    // The buffer must hold 64 bytes. Device numbers count from 0 and are shown from 1, so DeviceID
    // 0 reads "OSC 1", as does a missing cue.
    if (buffer) std::snprintf(buffer, 64, "OSC %d", cue ? cue->DeviceID + 1 : 1);
    return buffer;
}

short MakeOSCControllerWindow() {
    return RegisterControlPanel(kOSCPanelCode, kMaxOSCUnits, "OSC/Controllers# #OSC#OSC control of Orvane",
                                InitOSCController);
}

// The count is stored first, because the settings messages loop over it. With no unit enabled,
// neither the device nor the port is set up. A single port serves all units.
void InitOSCController() {
    const int16_t n =
        static_cast<int16_t>(LimitClamp(GetNumberControlPanelDevices(kOSCPanelCode), 0, kMaxOSCUnits));
    numOSC.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = OSCControlOut;
    d.CommandString = OSCCommandString;
    d.DeviceString = OSCDeviceString;
    d.EditType = OSCEditType;
    d.InputProcess = OSCInputProcess;
    d.NewInputParse = OSCNewInputParse;
    d.DeviceMessages = OSCMessages;
    d.commandCount = 11;
    RegisterDevice(kOSCDevice, &d, 0);
    for (int16_t i = 0; i < n; ++i) AddDeviceControlPanel(kOSCDevice, i);
    StartupOSCPort();
}

std::string GetOSCLastTrace(int16_t unit, bool* handled) {
    if (unit < 0 || unit >= kMaxOSCUnits) return {};
    ONE_OSC_CONTROLLER& u = TheOSC[static_cast<size_t>(unit)];
    if (handled) *handled = u.handled.load() != 0;
    std::lock_guard lock(u.lastTraceLock);
    // The string is built from the buffer before the lock is released, so the caller gets its own
    // copy.
    return u.lastTrace;
}

bool TakeOSCNewDatagram(int16_t unit) {
    if (unit < 0 || unit >= kMaxOSCUnits) return false;
    // Reads and clears in one step, so a datagram arriving in between is not lost.
    // OSCUpdateDisplayed clears the same flag, so each arrival is reported to just one of the two.
    return TheOSC[static_cast<size_t>(unit)].newDatagram.exchange(0) != 0;
}

short OSCSetCurrentEdit(short message, short unit) {
    switch (message) {
    case 1:
    case 4:
        return currentEditOSC.load();
    case 2:
    case 3: {
        const int16_t n = numOSC.load();
        // Held to the enabled units: with 2 units, a request for 5 selects 1. With none enabled
        // the selection is 0.
        currentEditOSC.store(static_cast<int16_t>(n > 0 ? LimitClamp(unit, 0, n - 1) : 0));
        return currentEditOSC.load();
    }
    default:
        return 0;
    }
}

std::string OSCPanelTitleText() {
    char text[64];
    std::snprintf(text, sizeof text, "OSC Controller %d", currentEditOSC.load() + 1);
    return text;
}

std::string OSCPortInfoText() {
    char text[32];
    const uint16_t bound = gLocalPort.load();
    // Shows the port in use, or the one the settings would give while none is open.
    std::snprintf(text, sizeof text, "Port %u", static_cast<unsigned>(bound ? bound : OSCPortSetting()));
    return text;
}

// Collects what has to be redrawn as a set of bits. Asking clears the new-datagram flag, so the
// caller must act on the result or that redraw is lost.
uint32_t OSCUpdateDisplayed(int16_t unit) {
    if (unit < 0 || unit >= numOSC.load()) return 0;
    ONE_OSC_CONTROLLER& u = TheOSC[static_cast<size_t>(unit)];
    uint32_t redraw = 0;
    if (IspDeviceMonoChanged(&u.inputPort)) redraw |= kOSCRedrawInputLight;
    if (IspDeviceMonoChanged(&u.outputPort)) redraw |= kOSCRedrawOutputLight;
    if (u.newDatagram.exchange(0)) redraw |= kOSCRedrawTrace;
    return redraw;
}

void SetNumOSCForTest(int16_t count) { numOSC.store(static_cast<int16_t>(LimitClamp(count, 0, kMaxOSCUnits))); }

void ResetOSCForTest() {
    // Comes first: it joins the receiving task, which would otherwise write to the unit while its
    // fields are being cleared.
    ShutdownOSC();
    debugOSC.store(-1);
    numOSC.store(0);
    currentEditOSC.store(0);
    for (auto& u : TheOSC) {
        u.type = 0;
        u.outputPort = SERIALDEVICE{};
        u.inputPort = SERIALDEVICE{};
        u.trace[0] = 0;
        {
            std::lock_guard lock(u.lastTraceLock);
            u.lastTrace[0] = 0;
        }
        u.datagrams.store(0);
        u.newDatagram.store(0);
        u.handled.store(0);
    }
}

}  // namespace orv
