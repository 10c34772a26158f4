/*
 * Turns cues and locate times into text lines for serial disc players and reads their replies. Cue
 * lines wait in a byte queue per player; the real-time pass sends one line, then holds that player
 * until the parser reports a reply or the wait runs out. With nothing queued and polling on, the
 * pass asks for the current frame, and the answer becomes a time the caller collects once. Locates
 * are parked and turned into frame commands by the same pass. A cue whose unit number equals the
 * unit count goes to the group, with a frame offset for each member.
 */
#include "devices/av/disc_player.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/cue_cells.h"
#include "devices/av/av_panels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/framework/timecode.h"
#include "shell/window/GridList.h"

namespace orv {

namespace {

constexpr long kOutputPortCode = SettingsType("LDVO");
constexpr long kInputPortCode = SettingsType("LDVI");
constexpr long kLegacyType = SettingsType("LDVs");
// The old per-player block holds the frame rate at 0, the input port image at 4, the output port
// image at 352, the saved flags at 700 and the disc mode at 702, so each port image has 348 bytes.
constexpr size_t kLegacySize = 704;
// Count and master take 4 bytes, then members run from 4 to 43 and offsets from 44 to 83. That is
// room for 20 two-byte entries each; a larger kMaxLDVs would make the two overlap.
constexpr size_t kGroupSize = 84;
// Counted in real-time passes, not in a time unit. Without a reply the count runs from 240 down to
// -1 in 241 passes, the next pass frees the line and the one after it may send again.
constexpr short kReplyWait = 240;

// One player's state, shared by the real-time pass, the input parser and the panel. Fields that
// cross threads are atomic or sit behind the mutex next to them, while countdown belongs to the
// pass and parserState to the parser.
struct ONELDV {
    std::atomic<uint16_t> flags{0};  // bit 0: a new frame reply arrived
    std::atomic<int16_t> receivePosition{0};  // the parser's, reset by the pass that asks
    std::atomic<int32_t> lastFrame{0};
    // Digits of a frame reply still coming in. They are copied to frameText only when the seventh
    // has arrived, so readers don't see a half-filled number.
    char receiveDigits[8] = {};
    std::mutex textMutex;  // frame text and reply code: parser, getter, panel
    char frameText[8] = "0000000";
    char replyCode[3] = "OK";
    char errorDigits[2] = {};
    std::atomic<uint16_t> savedFlags{0};
    std::atomic<int16_t> frameRate{30};
    std::atomic<int16_t> discMode{0};
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    std::mutex queueMutex;
    std::deque<uint8_t> queue;
    // A locate comes from the main thread (a hand step in the cue-list window) or the tick (a
    // cue): the time is handed over whole, never half written.
    std::mutex locateMutex;
    ENCODED_SMPTE_FRAME locateTime{};
    // Kept after the locate has been sent, so that asking for the same time again does nothing.
    ENCODED_SMPTE_FRAME lastLocateTime{};
    bool pendingLocate = false;
    std::atomic<int16_t> requestKind{0};
    // 0 is free to send, 1 is waiting for a reply, 2 is set by the parser when a reply came. The
    // pass turns 2 back into 0 and may send at once.
    std::atomic<int16_t> lineState{0};
    int16_t countdown = 0;
    int16_t parserState = 0;
    std::atomic<uint32_t> refused{0};
};

// Members are flags by unit index, nonzero for a unit in the group; master is a unit index.
// Offsets are in frames and count relative to the master's own offset.
struct LVGROUP {
    int16_t count = 0;
    int16_t master = 0;
    std::array<int16_t, kMaxLDVs> members{};
    std::array<uint16_t, kMaxLDVs> offsets{};
};

// The players hold mutexes and atomics and can't be moved, so they live in one fixed array. Port
// pointers handed out by the getters therefore stay valid for the whole run.
std::array<ONELDV, kMaxLDVs>& Players() {
    static std::array<ONELDV, kMaxLDVs> p;
    return p;
}
LVGROUP theGroup;
std::atomic<short> numLDVs{0};

// Answers null for a unit outside the count set at start-up, even though the array has a slot for
// it.
ONELDV* Player(short n) {
    if (n < 0 || n >= numLDVs.load()) return nullptr;
    return &Players()[static_cast<size_t>(n)];
}

// A whole line or nothing: a line cut or merged with the next would make the player do
// something else than asked.
void LV4300PutInLVByteQueue(const std::string& bytes, short player) {
    ONELDV* p = Player(player);
    if (p == nullptr || bytes.empty()) return;
    std::lock_guard lock(p->queueMutex);
    if (p->queue.size() + bytes.size() > kLVByteQueueSize) {
        // Logs the first refusal and then every hundredth, so a player that has stopped answering
        // doesn't flood the log from the real-time pass.
        if (p->refused.fetch_add(1) == 0 || (p->refused.load() % 100) == 0)
            printToLog(kLogWrite, kLogCommands, 0, 0, "Pioneer %d: command queue full, %zu bytes refused", player + 1,
                       bytes.size());
        return;
    }
    p->queue.insert(p->queue.end(), bytes.begin(), bytes.end());
}

// Takes the bytes of a frame reply, dropping anything that isn't a digit. For "0012345" and a
// carriage return, the seventh digit publishes the text and the return raises flag bit 0, which
// tells GetLDP4300Time that a new frame is there. Until a frame has been asked for, all bytes are
// ignored.
void LVFrameInput(ONELDV& p, uint8_t byte) {
    if (p.requestKind.load() != 1) return;
    if (byte == '\r') {
        p.flags.fetch_or(1);
        p.receivePosition = 0;
        return;
    }
    if (byte < '0' || byte > '9') return;
    const int16_t at = p.receivePosition.load();
    if (at < 0 || at > 6) {
        p.receivePosition.store(0);
        return;
    }
    p.receiveDigits[at] = static_cast<char>(byte);
    if (at == 6) {
        std::lock_guard lock(p.textMutex);
        std::memcpy(p.frameText, p.receiveDigits, 7);
        p.frameText[7] = 0;
        p.receivePosition.store(0);
    } else {
        p.receivePosition.store(static_cast<int16_t>(at + 1));
    }
}

// Reads each player from the preferences and XML, falling back to the old binary block when no
// output port is found there. Each path ends in SetDiscModeFlags, so the disc mode has the last
// word on the frame rate.
void LoadSettings() {
    bool changed = false;
    for (short j = 0; j < numLDVs.load(); ++j) {
        ONELDV& p = Players()[static_cast<size_t>(j)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, j, &p.outputPort);
        GetSerialPortFromXML(kInputPortCode, j, &p.inputPort);
        int16_t mode = p.discMode.load(), rate = p.frameRate.load(), flags = static_cast<int16_t>(p.savedFlags.load());
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/DiscModeFromMenu", j, 2, &mode);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/FrameRate", j, 2, &rate);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/SavedFlags", j, 2, &flags);
        p.frameRate.store(rate);
        p.savedFlags.store(static_cast<uint16_t>(flags));
        if (found) {
            CheckForCTBDeviceName(&p.outputPort, &p.inputPort);
            SetDiscModeFlags(j, mode);
            continue;
        }
        SettingsBlock block = LoadSettingsResource(kLegacyType, static_cast<short>(5000 + j));
        if (block && block->size() == kLegacySize) {
            const uint8_t* b = block->data();
            p.frameRate.store(static_cast<int16_t>(GetLE16(b)));
            SerialPortFromLegacyImage(b + 4, &p.inputPort);
            SerialPortFromLegacyImage(b + 352, &p.outputPort);
            p.savedFlags.store(GetLE16(b + 700));
            CheckForCTBDeviceName(&p.outputPort, &p.inputPort);
            SetDiscModeFlags(j, static_cast<short>(GetLE16(b + 702)));
        } else if (block) {
            // A block of the wrong size can't be read by fixed offsets, so it is passed over, the
            // mode falls back to the default and the user is told once after the loop.
            changed = true;
            SetDiscModeFlags(j, 0);
        } else {
            SetDiscModeFlags(j, mode);
        }
    }
    SettingsBlock group = LoadSettingsResource(kLegacyType, 6000);
    if (group && group->size() == kGroupSize) {
        const uint8_t* b = group->data();
        // Members and offsets go by unit index, so a group stored for a different number of
        // players is ignored without a message.
        if (static_cast<int16_t>(GetLE16(b)) == numLDVs.load()) {
            theGroup.count = static_cast<int16_t>(GetLE16(b));
            theGroup.master = static_cast<int16_t>(GetLE16(b + 2));
            for (int i = 0; i < kMaxLDVs; ++i) {
                theGroup.members[static_cast<size_t>(i)] = static_cast<int16_t>(GetLE16(b + 4 + 2 * i));
                theGroup.offsets[static_cast<size_t>(i)] = GetLE16(b + 44 + 2 * i);
            }
        }
    } else if (group) {
        changed = true;
    }
    if (changed) SettingsNotLoaded("LDP Options");
}

void SaveSettings() {
    for (short j = 0; j < numLDVs.load(); ++j) {
        ONELDV& p = Players()[static_cast<size_t>(j)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/DiscModeFromMenu", j, p.discMode.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/FrameRate", j, p.frameRate.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "LDV/SavedFlags", j, static_cast<int16_t>(p.savedFlags.load()));
        SaveSerialPortToXML(kOutputPortCode, j, &p.outputPort);
        SaveSerialPortToXML(kInputPortCode, j, &p.inputPort);
    }
    // The group is still kept as the fixed-size block that LoadSettings reads, while the players'
    // own settings go to the preferences and XML only.
    auto block = std::make_unique<std::vector<uint8_t>>(kGroupSize, 0);
    uint8_t* b = block->data();
    PutLE16(b, static_cast<uint16_t>(theGroup.count));
    PutLE16(b + 2, static_cast<uint16_t>(theGroup.master));
    for (int i = 0; i < kMaxLDVs; ++i) {
        PutLE16(b + 4 + 2 * i, static_cast<uint16_t>(theGroup.members[static_cast<size_t>(i)]));
        PutLE16(b + 44 + 2 * i, theGroup.offsets[static_cast<size_t>(i)]);
    }
    UpdateSettingsResource(std::move(block), kLegacyType, 6000);
}

// Commands 8 to 10 have no text, and numbers outside 1 to 13 answer an empty string too; callers
// take that as no command.
const char* CommandText(int command) {
    static const char* texts[] = {"",      "Still",      "Play forwards", "Eject", "Goto Frame",   "Frame back", "Frame forw",
                                  "Clip",  "",           "",              "",      "Play Reverse", "Pause",      "Start Player"};
    return command >= 1 && command <= 13 ? texts[command] : "";
}

}  // namespace

// A group offset can push a frame below the start of the disc, so zero and negative numbers become
// "0" instead of sending a minus sign.
std::string ShortToFrame4300(int32_t frame) { return frame <= 0 ? "0" : std::to_string(frame); }

// Every non-empty result ends in a carriage return, which the real-time pass relies on to find the
// end of a line. An unknown command gives an empty string, and the queue ignores that. The offset
// applies to the goto and stop frames, not to the speed.
std::string LV4300CueLines(const THE_SEQ_CUE& cue, int32_t offset) {
    switch (cue.Command) {
        case 1: return "ST\r";
        case 2: return "PL\r";
        case 3: return "OP\r";
        case 4: return "FR" + ShortToFrame4300(cue.lData5 + offset) + "SE\r";
        case 5: return "SR\r";
        case 6: return "SF\r";
        case 11: return "MR\r";
        case 12: return "PA\r";
        case 13: return "SA\r";
        case 7: {
            // Option bits: 1 play, 2 reverse, 4 go to lData5, 8 speed from Data3, 16 stop at
            // lData6. With bits 1, 4, 8 and 16, frames 100 and 500 and speed 60, the result is
            // "FR100SE60SPMF", a return, "500SM" and a return.
            const int flags = cue.Data4;
            std::string s;
            // The frame prefix is needed for the stop frame as well, so it goes out even when
            // there is no goto.
            if (flags & (4 | 0x10)) s += "FR";
            if (flags & 4) s += ShortToFrame4300(cue.lData5 + offset) + "SE";
            if (flags & 8) s += std::to_string(static_cast<uint16_t>(cue.Data3)) + "SP";
            // Plain play without a speed goes on a line of its own: the leading return closes the
            // goto part first, and the pass then waits for a reply between the two lines.
            if (flags & 1) s += (flags & 2) ? "MR\r" : (flags & 8) ? "MF\r" : "\rPL\r";
            else s += "\r";
            if (flags & 0x10) s += ShortToFrame4300(cue.lData6 + offset) + "SM\r";
            return s;
        }
        default: return "";
    }
}

short MakeLV4300ControlWindow() {
    return RegisterControlPanel(kLV4300PanelKind, kMaxLDVs,
                                "Pioneer DVD/LVD/CD#Pioneer#RS232-LVD/DVD/CD#For controlling the Pioneer video/cd/dvd disc "
                                "players using RS232# #player",
                                InitLV4300Device);
}

// Runs once the panel kind is registered. With no units it returns before registering the device,
// so no callback is ever installed.
void InitLV4300Device() {
    const short n = ControlPanelInstanceCount(kLV4300PanelKind, kMaxLDVs);
    numLDVs.store(n);
    if (n == 0) return;
    for (short j = 0; j < n; ++j) {
        ONELDV& p = Players()[static_cast<size_t>(j)];
        p.outputPort.DeviceType = 4;
        p.inputPort.DeviceType = 3;
        p.frameRate.store(30);
    }
    theGroup.count = n;
    CONTROL_DEVICE d{};
    d.ControlOut = LV4300ControlOut;
    d.CommandString = LV4300CommandString;
    d.DeviceString = LV4300DeviceString;
    d.EditType = LV4300EditType;
    d.NewInputParse = ParseLV4300;
    d.RealTimeProcess = LV4300RealTimeProcess;
    d.DeviceMessages = LV4300DeviceMessages;
    d.commandCount = 14;
    d.window = LV4300WindowDef();
    RegisterDeviceWithUnits(kLV4300Device, &d, n);
    OpenAVPanel(LV4300WindowDef());
}

short GetNumLDVs() { return numLDVs.load(); }
SERIALDEVICE* GetLV4300OutputPort(short n) {
    ONELDV* p = Player(n);
    return p ? &p->outputPort : nullptr;
}
SERIALDEVICE* GetLV4300InputPort(short n) {
    ONELDV* p = Player(n);
    return p ? &p->inputPort : nullptr;
}
void SetLV4300Polling(short n, bool on) {
    if (ONELDV* p = Player(n)) {
        if (on) p->savedFlags.fetch_or(1);
        else p->savedFlags.fetch_and(static_cast<uint16_t>(~1u));
    }
}
bool GetLV4300Polling(short n) {
    ONELDV* p = Player(n);
    return p != nullptr && (p->savedFlags.load() & 1) != 0;
}
short GetLV4300DiscMode(short n) {
    ONELDV* p = Player(n);
    return p ? p->discMode.load() : 0;
}
// Mode and frame rate change together: 6 gives 30 frames a second, and any other value, 0
// included, is stored as 5 with 25.
void SetDiscModeFlags(short n, short mode) {
    ONELDV* p = Player(n);
    if (p == nullptr) return;
    if (mode == 6) {
        p->discMode.store(6);
        p->frameRate.store(30);
    } else {
        p->discMode.store(5);
        p->frameRate.store(25);
    }
}
int16_t GetLV4300FrameRate(short n) {
    ONELDV* p = Player(n);
    return p ? p->frameRate.load() : 0;
}
std::string GetLV4300FrameText(short n) {
    ONELDV* p = Player(n);
    if (p == nullptr) return "";
    std::lock_guard lock(p->textMutex);
    return p->frameText;
}
// The code stays until the next reply replaces it, so an error such as "Error 04" shows until the
// player answers a later line with an R.
std::string GetLV4300StatusText(short n) {
    ONELDV* p = Player(n);
    if (p == nullptr) return "";
    std::lock_guard lock(p->textMutex);
    if (std::strcmp(p->replyCode, "OK") == 0) return "OK";
    return std::string("Error ") + p->replyCode;
}
uint32_t GetLV4300RefusedLines(short n) {
    ONELDV* p = Player(n);
    return p ? p->refused.load() : 0;
}
// Lists shorter than the unit array are allowed; units past their end are left out of the group
// with offset 0.
void SetLV4300Group(short master, const std::vector<bool>& members, const std::vector<uint16_t>& offsets) {
    theGroup.master = master;
    for (size_t i = 0; i < kMaxLDVs; ++i) {
        theGroup.members[i] = i < members.size() && members[i] ? 1 : 0;
        theGroup.offsets[i] = i < offsets.size() ? offsets[i] : 0;
    }
}

short LV4300ControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    const short n = numLDVs.load();
    // A unit number equal to the count is valid and means the group, hence the comparison with
    // greater than.
    if (cue->DeviceID < 0 || cue->DeviceID > n) return 1;
    if (cue->DeviceID < n) {
        LV4300PutInLVByteQueue(LV4300CueLines(*cue), cue->DeviceID);
        return 1;
    }
    // The master index is stored without a range check, so it is clamped before it is used to read
    // the array.
    const int32_t masterOffset = theGroup.offsets[static_cast<size_t>(std::clamp<int>(theGroup.master, 0, kMaxLDVs - 1))];
    for (short j = 0; j < n; ++j) {
        if (!theGroup.members[static_cast<size_t>(j)]) continue;
        // With a master offset of 10, a member at 25 gets frames 15 higher and a member at 4 gets
        // them 6 lower. The master itself plays the cue's own frames.
        const int32_t offset = j == theGroup.master ? 0 : theGroup.offsets[static_cast<size_t>(j)] - masterOffset;
        LV4300PutInLVByteQueue(LV4300CueLines(*cue, offset), j);
    }
    return 1;
}

// Sends at most one line per player and pass. A pending locate joins the end of the queue first,
// then the reply state decides whether the player may be sent anything.
short LV4300RealTimeProcess() {
    for (short j = 0; j < numLDVs.load(); ++j) {
        ONELDV& p = Players()[static_cast<size_t>(j)];
        bool locate = false;
        ENCODED_SMPTE_FRAME t{};
        {
            std::lock_guard lock(p.locateMutex);
            // Takes the request and clears it in one step under the lock, so each locate is sent
            // once; if several times came in since the last pass, only the latest is used.
            std::swap(locate, p.pendingLocate);
            t = p.locateTime;
        }
        if (locate) {
            const int rate = p.frameRate.load();
            THE_SEQ_CUE cue{};
            cue.Command = 4;
            // The frames field counts 120ths of a second. At 30 frames a second, 1 minute, 2
            // seconds and 60 parts give 1800 + 60 + 15 = 1875; at 25 the 60 parts give 12, as the
            // division drops the half.
            cue.lData5 = t.frames * rate / 120 + t.secs * rate + t.mins * 60 * rate + t.hours * 3600 * rate;
            LV4300PutInLVByteQueue(LV4300CueLines(cue), j);
        }
        if (p.lineState.load() == 1) {
            if (p.countdown < 0) p.lineState.store(0);
            else --p.countdown;
            continue;
        }
        p.lineState.store(0);
        std::string line;
        {
            // The lock covers only taking the line out, so threads that add cues don't wait for
            // the port.
            std::lock_guard lock(p.queueMutex);
            while (!p.queue.empty()) {
                const uint8_t b = p.queue.front();
                p.queue.pop_front();
                line.push_back(static_cast<char>(b));
                if (b == '\r') break;
            }
        }
        if (!line.empty() && line.back() == '\r') {
            GeneralSerialDataOut(line.data(), static_cast<short>(line.size()), &p.outputPort);
            p.countdown = kReplyWait;
            p.lineState.store(1);
        } else if (p.savedFlags.load() & 1) {
            // Reached only when no line was queued, so polling never delays a cue. The position is
            // cleared before the request goes out, or digits left from an unfinished reply would
            // count towards the seven.
            p.requestKind.store(1);
            p.receivePosition = 0;
            p.countdown = kReplyWait;
            p.lineState.store(1);
            GeneralSerialDataOut("?F\r", 3, &p.outputPort);
        }
    }
    return 0;
}

// Reads replies one byte at a time, keeping its place in parserState: 0 start, 1 after an R, 2 and
// 3 the digits of an error code, 4 a frame reply. Finishing a reply sets lineState to 2, which
// lets the next pass send without waiting out the countdown.
short ParseLV4300(PARSEMIDIIN* in) {
    if (in == nullptr) return 0;
    ONELDV* pp = Player(in->unit);
    if (pp == nullptr || !ParseInputIsForThisDevice(in, &pp->inputPort)) return 0;
    ONELDV& p = *pp;
    SetpDeviceActive(&p.inputPort);
    const uint8_t c = in->byte;
    const bool digit = c >= '0' && c <= '9';
    const bool capital = c >= 'A' && c <= 'Z';
    switch (p.parserState) {
        case 0:
            if (c == '\r') break;
            if (c == 'E') {
                p.receivePosition = 0;
                p.parserState = 2;
            } else if (c == 'R') {
                p.receivePosition = 0;
                {
                    std::lock_guard lock(p.textMutex);
                    std::strcpy(p.replyCode, "OK");
                }
                p.lineState.store(2);
                p.parserState = 1;
            } else if (digit || capital) {
                p.parserState = 4;
                LVFrameInput(p, c);
            } else {
                p.receivePosition = 0;
            }
            break;
        // Swallows the one byte that follows the R, whatever it is.
        case 1: p.parserState = 0; break;
        case 2:
            if (digit) {
                p.errorDigits[0] = static_cast<char>(c);
                p.parserState = 3;
            } else {
                p.parserState = 0;
            }
            break;
        case 3:
            if (digit) {
                p.errorDigits[1] = static_cast<char>(c);
                std::lock_guard lock(p.textMutex);
                // Both digits are written under the lock and only once the second is in, so the
                // panel never shows half a new code. The state stays at 3 until a byte that is not
                // a digit, such as the closing return, ends it.
                p.replyCode[0] = p.errorDigits[0];
                p.replyCode[1] = p.errorDigits[1];
                p.replyCode[2] = 0;
            } else {
                p.parserState = 0;
            }
            p.lineState.store(2);
            break;
        // Capitals keep the reply going but LVFrameInput drops them; any other byte apart from the
        // return abandons it, and the line then stays held until the countdown ends.
        default:
            if (digit || capital) {
                LVFrameInput(p, c);
            } else if (c == '\r') {
                LVFrameInput(p, c);
                p.lineState.store(2);
                p.parserState = 0;
            } else {
                p.receivePosition = 0;
                p.parserState = 0;
            }
            break;
    }
    return 0;
}

// Shows the cue's own frames, without group offsets. A clip with bits 1, 4 and 8, frame 100 and
// speed 60 reads "Goto 100 Speed 60 Play"; one with no options shows the edit prompt, so the cell
// still has something to click.
std::string LV4300CueDetail(const THE_SEQ_CUE& cue) {
    if (cue.Command == 4) return ShortToFrame4300(cue.lData5);
    if (cue.Command != 7) return "";
    const int flags = cue.Data4;
    char go[32] = "", speed[32] = "", stop[32] = "";
    if (flags & 4) std::snprintf(go, sizeof go, "Goto %s ", ShortToFrame4300(cue.lData5).c_str());
    if (flags & 8) std::snprintf(speed, sizeof speed, "Speed %u ", static_cast<unsigned>(static_cast<uint16_t>(cue.Data3)));
    if (flags & 0x10) std::snprintf(stop, sizeof stop, "Stop %s ", ShortToFrame4300(cue.lData6).c_str());
    const char* play = (flags & 1) ? ((flags & 2) ? "Reverse" : "Play") : "";
    char summary[128];
    std::snprintf(summary, sizeof summary, "%s%s%s%s", go, speed, stop, play);
    return summary[0] != 0 ? summary : "Edit \u2026 ";
}

// The buffer must hold 64 bytes and is left untouched for a command without text. A null answer
// for a valid cue means the cell has already been drawn here.
char* LV4300CommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr || cue == nullptr) return buffer;
    const char* text = CommandText(cue->Command);
    if (text[0] == 0) return buffer;
    std::snprintf(buffer, 64, "%s", text);
    // In a cue-list row: the command, then the frame or the clip's summary (a click there opens
    // the clip options).
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        GenericCommandStringDraw(item, 1, 0xff000000, 0xffc8c8c8, 0, 100, text);
        const std::string detail = LV4300CueDetail(*cue);
        // The frame or summary field is 200 wide, or to the cell's end where the cell is wider: the
        // longest clip summary (every option, seven-digit frames) needs about 250 pixels.
        const short detailWidth = static_cast<short>(std::max(200, item->cell.right - item->cell.left - 100));
        if (!detail.empty()) GenericCommandStringDraw(item, 1, 0xff000000, 0xffe0e0e0, 100, detailWidth, detail.c_str());
        return nullptr;
    }
    return buffer;
}

// Follows LV4300ControlOut in reading a unit number equal to the count as the group. Units are
// shown from 1, and a null cue counts as unit 0.
char* LV4300DeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    const short unit = cue ? cue->DeviceID : 0;
    if (unit == numLDVs.load()) std::snprintf(buffer, 64, "Pioneer Group");
    else std::snprintf(buffer, 64, "Pioneer %d", unit + 1);
    return buffer;
}

short LV4300EditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        // Menu items count from 1 and units from 0, hence the shift both ways. A choice of 0 or
        // less leaves the cue as it was.
        const short chosen = PopUpChoice(NumberedItems("Pioneer", numLDVs.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if (kind == 2 || kind == 8) return EditLV4300CommandCell(kind, cue, rect);
    return 0;
}

short LV4300DeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return AVPanelRowHeight(kLV4300PanelDialog);
        default: return 0;
    }
}

// Leaves the time untouched unless a new frame reply has come, and clears the flag afterwards, so
// each reply is handed over once. Hours stay 0 and minutes run past 59 instead.
void GetLDP4300Time(int16_t player, ENCODED_SMPTE_FRAME* time) {
    ONELDV* p = Player(player);
    if (p == nullptr || time == nullptr || !(p->flags.load() & 1)) return;
    int32_t n = 0;
    {
        std::lock_guard lock(p->textMutex);
        n = std::atoi(p->frameText);
    }
    p->lastFrame = n;
    const int rate = p->frameRate.load() == 25 ? 25 : 30;
    int32_t seconds = n / rate;
    const int frame = n % rate;
    // Converts the frame within the second to 120ths. At 30 frames a second, frame 1234 is 41
    // seconds and frame 4, so 16 parts; at 25 a frame is 4.8 parts, which is why a lookup is used.
    const int16_t ticks = rate == 25 ? Lookup25to120Frames(static_cast<int16_t>(frame)) : static_cast<int16_t>(frame * 4);
    const int16_t minutes = static_cast<int16_t>(seconds / 60);
    seconds %= 60;
    *time = ENCODED_SMPTE_FRAME{0, minutes, static_cast<int16_t>(seconds), ticks};
    p->flags.fetch_and(static_cast<uint16_t>(~1u));
}

// Only parks the time; the next real-time pass builds and queues the command, so this can be
// called from any thread without touching the port.
void SetLDP4300CurrentTime(int16_t player, const ENCODED_SMPTE_FRAME* time) {
    ONELDV* p = Player(player);
    if (p == nullptr || time == nullptr) return;
    std::lock_guard lock(p->locateMutex);
    const ENCODED_SMPTE_FRAME& l = p->lastLocateTime;
    if (l.hours == time->hours && l.mins == time->mins && l.secs == time->secs && l.frames == time->frames) return;
    p->locateTime = *time;
    p->lastLocateTime = *time;
    p->pendingLocate = true;
}

// Takes no locks while it clears the queue, texts and ports, so neither the real-time pass nor the
// parser may be running.
void ResetLV4300ForTests() {
    numLDVs.store(0);
    theGroup = LVGROUP{};
    for (ONELDV& p : Players()) {
        p.flags.store(0);
        p.receivePosition = 0;
        std::strcpy(p.frameText, "0000000");
        std::strcpy(p.replyCode, "OK");
        p.savedFlags.store(0);
        p.frameRate.store(30);
        p.discMode.store(0);
        p.outputPort = SERIALDEVICE{};
        p.inputPort = SERIALDEVICE{};
        p.queue.clear();
        p.lastFrame.store(0);
        p.locateTime = ENCODED_SMPTE_FRAME{};
        p.lastLocateTime = ENCODED_SMPTE_FRAME{};
        p.pendingLocate = false;
        p.requestKind.store(0);
        p.lineState.store(0);
        p.countdown = 0;
        p.parserState = 0;
        p.refused.store(0);
    }
}

}  // namespace orv
