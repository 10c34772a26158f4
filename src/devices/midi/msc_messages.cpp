#include "devices/midi/msc_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "devices/framework/timecode.h"

namespace orv {

namespace {

struct CommandRow {
    const char* name;
    bool cueText;   // data: the cue text
    bool listText;  // data: the list text
};

// Indexed by command number; numbers 12 to 15 have no name.
constexpr std::array<CommandRow, kMSCCommandCount> kCommands = {{
    {nullptr, false, false},
    {"Go", true, false},
    {"Stop", true, false},
    {"Resume", true, false},
    {"Timed Go", true, false},
    {"Load", true, false},
    {"Set", false, false},
    {"Fire", false, false},
    {"All Off", false, false},
    {"Restore", false, false},
    {"Reset", false, false},
    {"Go Off", true, false},
    {nullptr, false, false},
    {nullptr, false, false},
    {nullptr, false, false},
    {nullptr, false, false},
    {"Go/Jam", true, false},
    {"Standby +", false, true},
    {"Standby -", false, true},
    {"Seq +", false, true},
    {"Seq -", false, true},
}};

const CommandRow* Command(short command) {
    if (command < 1 || command >= kMSCCommandCount) return nullptr;
    return &kCommands[static_cast<size_t>(command)];
}

std::array<const MSC_COMMAND_FORMAT*, 128> CommandFormatTable{};

char lastOutputCueNumber[256] = {};

char* CopyText(const char* text, size_t length) {
    char* out = static_cast<char*>(std::malloc(length + 1));
    if (out == nullptr) {
        SetOutOfMemoryWarning();
        return nullptr;
    }
    std::memcpy(out, text, length);
    out[length] = 0;
    return out;
}

}  // namespace

const MSC_COMMAND_FORMAT MSCLightingCommandFormats[kMSCCommandFormats] = {
    {"Lighting (General)", 0x01, 3}, {"Moving lights", 0x02, 4}, {"Color Changers", 0x03, 5},
    {"Strobes", 0x04, 6}, {"Lasers", 0x05, 7}, {"Chasers", 0x06, 8},
    {"Sound (General)", 0x10, 10}, {"Music", 0x11, 11}, {"CD players", 0x12, 12},
    {"EPROM playback", 0x13, 13}, {"Audio Tape Machines", 0x14, 14}, {"Intercoms", 0x15, 15},
    {"Amplifiers", 0x16, 16}, {"Audio Effects Devices", 0x17, 17}, {"Equalizers", 0x18, 18},
    {"Machinery (General)", 0x20, 20}, {"Rigging", 0x21, 21}, {"Flys", 0x22, 22},
    {"Lifts", 0x23, 23}, {"Turntables", 0x24, 24}, {"Trusses", 0x25, 25},
    {"Robots", 0x26, 26}, {"Animation", 0x27, 27}, {"Floats", 0x28, 28},
    {"Breakaways", 0x29, 29}, {"Barges", 0x2A, 30},
    {"Video (General)", 0x30, 32}, {"Video Tape Machines", 0x31, 33}, {"Video Cassette Machines", 0x32, 34},
    {"Video Disc Players", 0x33, 35}, {"Video Switchers", 0x34, 36}, {"Video Effects", 0x35, 37},
    {"Video Char Gen", 0x36, 38}, {"Video Still Stores", 0x37, 39}, {"Video Monitors", 0x38, 40},
    {"Projection (Gen)", 0x40, 42}, {"Film Projectors", 0x41, 43}, {"Slide Projectors", 0x42, 44},
    {"Video Projectors", 0x43, 45}, {"Dissolvers", 0x44, 46}, {"Shutter controls", 0x45, 47},
    {"Process control", 0x50, 49}, {"Hydraulic Oil", 0x51, 50}, {"H2O", 0x52, 51},
    {"CO2", 0x53, 52}, {"Compressed Air", 0x54, 53}, {"Natural Gas", 0x55, 54},
    {"Fog", 0x56, 55}, {"Smoke", 0x57, 56}, {"Cracked haze", 0x58, 57},
    {"Pyro (Gen)", 0x60, 59}, {"Fireworks", 0x61, 60}, {"Explosions", 0x62, 61},
    {"Flame", 0x63, 62}, {"Smoke pots", 0x64, 63},
    {"All types", 0x7F, 1},
};

const char* MSCCommandName(short command) {
    const CommandRow* row = Command(command);
    return row ? row->name : nullptr;
}
bool IsMSCCueCommand(short command) {
    const CommandRow* row = Command(command);
    return row && row->cueText;
}
bool IsMSCListCommand(short command) {
    const CommandRow* row = Command(command);
    return row && row->listText;
}

void InitCommandFormatTable() {
    for (const MSC_COMMAND_FORMAT& row : MSCLightingCommandFormats)
        CommandFormatTable[static_cast<size_t>(row.code)] = &row;
}

short LookupMenuId(short code) {
    if (code < 0 || code > 127 || CommandFormatTable[static_cast<size_t>(code)] == nullptr) return 1;
    return CommandFormatTable[static_cast<size_t>(code)]->menuItem;
}

short CommandFormatMenuLookup(short item) {
    for (const MSC_COMMAND_FORMAT& row : MSCLightingCommandFormats)
        if (row.menuItem == item) return row.code;
    return 127;
}

const char* GetCommandFormatString(short code) {
    if (code < 0 || code > 127 || CommandFormatTable[static_cast<size_t>(code)] == nullptr) return "All Types";
    return CommandFormatTable[static_cast<size_t>(code)]->name;
}

void MakeShowControlTime(const ENCODED_SMPTE_FRAME* time, unsigned char out[5]) {
    out[0] = static_cast<unsigned char>((time->hours & 0x1F) | 0x60);
    out[1] = static_cast<unsigned char>(time->mins & 0x7F);
    out[2] = static_cast<unsigned char>(time->secs & 0x7F);
    out[3] = static_cast<unsigned char>((time->frames >> 2) & 0x7F);
    out[4] = 0;
}

short MakeShowControlCue(const char* text, unsigned char* out) {
    if (text == nullptr) return 0;
    short n = 0;
    for (const char* c = text; *c; ++c) {
        unsigned char b = static_cast<unsigned char>(*c);
        if (b >= 0x80) continue;  // would end the System Exclusive
        out[n++] = b == ':' ? 0 : b;
    }
    return n;
}

void MakeShowControlSet(const MSC_SETPARAMETER* set, unsigned char out[4]) {
    out[0] = static_cast<unsigned char>(set->control & 0x7F);
    out[1] = static_cast<unsigned char>((set->control >> 7) & 0x7F);
    out[2] = static_cast<unsigned char>(set->value & 0x7F);
    out[3] = static_cast<unsigned char>((set->value >> 7) & 0x7F);
}

std::vector<uint8_t> BuildMSCMessage(const THE_SEQ_CUE& cue, short commandFormat) {
    std::vector<uint8_t> m = {0xF0, 0x7F, static_cast<uint8_t>(cue.DeviceID & 0xFF), 0x02,
                              static_cast<uint8_t>(commandFormat & 0xFF), static_cast<uint8_t>(cue.Command & 0xFF)};
    auto appendText = [&](const char* text) {
        if (text == nullptr) return;
        std::vector<unsigned char> bytes(std::strlen(text) + 1);
        short n = MakeShowControlCue(text, bytes.data());
        size_t room = kMSCMessageBuffer - 1 - m.size();  // F7 still fits
        m.insert(m.end(), bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(room, static_cast<size_t>(n))));
        SetLastMSCOutputCue(0, text);
    };
    auto appendTime = [&](const ENCODED_SMPTE_FRAME& time) {
        unsigned char t[5];
        MakeShowControlTime(&time, t);
        m.insert(m.end(), t, t + 5);
    };
    if (cue.Command == kMSCTimedGo) appendTime(cue.CueEnd);
    if (IsMSCCueCommand(cue.Command) || IsMSCListCommand(cue.Command)) {
        appendText(cue.Macro_s);
    } else if (cue.Command == kMSCSet) {
        if (cue.SpecialCueData == nullptr) return {};
        unsigned char s[4];
        MakeShowControlSet(static_cast<const MSC_SETPARAMETER*>(cue.SpecialCueData), s);
        m.insert(m.end(), s, s + 4);
        appendTime(cue.CueEnd);
    } else if (cue.Command == kMSCFire) {
        m.push_back(static_cast<uint8_t>(cue.Data2 & 0xFF));
    }
    m.push_back(0xF7);
    return m;
}

void SetLastMSCOutputCue(unsigned long, const char* text) {
    if (text == nullptr) return;
    std::snprintf(lastOutputCueNumber, sizeof lastOutputCueNumber, "%s", text);
}

const char* GetLastMSCOutputCue() { return lastOutputCueNumber; }

void MakeCueListPath(char** text, const char* number, const char* list, const char* path) {
    freeNULLCheck(text);
    std::string s = number ? number : "";
    bool haveList = list && *list;
    if (haveList) s += std::string(":") + list;
    if (path && *path) s += std::string(haveList ? ":" : "::") + path;
    *text = CopyText(s.c_str(), s.size());
}

void ParseMSCCueListPath(const char* text, char** number, char** list, char** path) {
    *number = *list = *path = nullptr;
    if (text == nullptr) return;
    const char* first = std::strchr(text, ':');
    if (first == nullptr) {
        *number = CopyText(text, std::strlen(text));
        return;
    }
    *number = CopyText(text, static_cast<size_t>(first - text));
    const char* listStart = first + 1;
    const char* second = std::strchr(listStart, ':');
    if (second == nullptr) {
        *list = CopyText(listStart, std::strlen(listStart));
        return;
    }
    *list = CopyText(listStart, static_cast<size_t>(second - listStart));
    *path = CopyText(second + 1, std::strlen(second + 1));
}

short MSCCueFromSysEx(const uint8_t* bytes, long count, short instanceID, short unit, THE_SEQ_CUE* cue) {
    // count covers 7F, ID, 02, format, command and the data.
    long n = count - 5;
    if (bytes == nullptr || n < 0 || n > 127) return 0;
    if (bytes[2] != 0x02) return 0;
    if (bytes[3] < 1 || bytes[3] > 127) return 0;
    if (bytes[1] != instanceID) return 0;
    cue->DeviceType = kMSCDevice;
    cue->DeviceID = bytes[1];
    cue->InputUnit = unit;
    cue->Data1 = bytes[3];
    cue->Command = bytes[4];
    if (n > 0) {
        // The data leave the receive ring now: completion may come after it has wrapped.
        freeNULLCheck(&cue->Macro_s);
        cue->Macro_s = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
        if (cue->Macro_s == nullptr) {
            SetOutOfMemoryWarning();
            return 1;
        }
        std::memcpy(cue->Macro_s, bytes + 5, static_cast<size_t>(n));
        cue->Data2 = static_cast<int16_t>(n);
        cue->Flags |= kCueFromInput;
    }
    return 1;
}

void MidiShowControlPostParseProcess(THE_SEQ_CUE* cue) {
    if (cue->Macro_s == nullptr || cue->Data2 <= 0) return;  // no data bytes were received
    char* raw = cue->Macro_s;  // the copied data bytes
    cue->Macro_s = nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(raw);
    long left = raw ? cue->Data2 : 0;
    cue->Data2 = 0;
    cue->Flags &= static_cast<uint16_t>(~kCueFromInput);
    auto takeText = [&]() {
        std::string s;
        for (long i = 0; i < left && p[i] != 0xF7; ++i) s.push_back(p[i] == 0 ? ':' : static_cast<char>(p[i]));
        cue->Macro_s = CopyText(s.c_str(), s.size());
    };
    auto takeTime = [&]() -> bool {
        if (left < 5) return false;
        ENCODED_SMPTE_FRAME mtc{static_cast<int16_t>(p[0]), p[1], p[2], p[3]};
        ConvertMTCToInternal(&cue->CueEnd, &mtc);
        p += 5;
        left -= 5;
        return true;
    };
    const short c = cue->Command;
    if (c == kMSCTimedGo) {
        if (takeTime()) takeText();
    } else if (IsMSCCueCommand(c) || IsMSCListCommand(c)) {
        takeText();
    } else if (c == kMSCSet) {
        if (left >= 9) {
            auto* set = static_cast<MSC_SETPARAMETER*>(std::malloc(sizeof(MSC_SETPARAMETER)));
            if (set == nullptr) {
                SetOutOfMemoryWarning();
            } else {
                set->control = static_cast<int16_t>((p[0] & 0x7F) | ((p[1] & 0x7F) << 7));
                set->value = static_cast<int16_t>((p[2] & 0x7F) | ((p[3] & 0x7F) << 7));
                std::free(cue->SpecialCueData);
                cue->SpecialCueData = set;
            }
            p += 4;
            left -= 4;
            takeTime();
        }
    } else if (c == kMSCFire) {
        if (left > 0) cue->Data2 = p[0];
    }
    std::free(raw);
}

void* MSCSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr) return nullptr;
    if (message == 2) {
        // The cue forgets its block after this message: free it here so it is not lost, also
        // when the cue's command was changed away from SET before the block was let go.
        std::free(cue->SpecialCueData);
        cue->SpecialCueData = nullptr;
        return nullptr;
    }
    if (cue->Command != kMSCSet) return nullptr;
    auto* set = static_cast<MSC_SETPARAMETER*>(cue->SpecialCueData);
    switch (message) {
        case 1: {
            if (set == nullptr) return nullptr;
            void* copy = std::malloc(sizeof(MSC_SETPARAMETER));
            if (copy == nullptr) {
                SetOutOfMemoryWarning();
                return nullptr;
            }
            std::memcpy(copy, set, sizeof(MSC_SETPARAMETER));
            return copy;
        }
        case 3: {
            int control = 0, value = 0;
            if (text == nullptr || std::sscanf(text, "[%d$%d]", &control, &value) != 2) return nullptr;
            if (set == nullptr) {
                set = static_cast<MSC_SETPARAMETER*>(std::malloc(sizeof(MSC_SETPARAMETER)));
                if (set == nullptr) {
                    SetOutOfMemoryWarning();
                    return nullptr;
                }
                cue->SpecialCueData = set;
            }
            set->control = static_cast<int16_t>(control);
            set->value = static_cast<int16_t>(value);
            return set;
        }
        case 4: {
            // The text is the caller's to free (the show writer frees what it is given): a shared
            // buffer handed out here was freed by the writer and the next SET cue wrote into
            // freed memory.
            if (set == nullptr) return nullptr;
            char form[30];
            std::snprintf(form, sizeof form, "[%d$%d]", set->control, set->value);
            char* out = mystrdup(form);
            if (out == nullptr) SetOutOfMemoryWarning();
            return out;
        }
        default:
            return nullptr;
    }
}

}  // namespace orv
