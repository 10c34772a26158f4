// The cue line and the cue's preference keys.
#include "sequencer/cueline.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/prefs.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "sequencer/framework_glue.h"
#include "sequencer/seq_log.h"
#include "sequencer/textfield.h"

namespace orv {
namespace {

// Out-of-range numbers stop at the limit instead of wrapping: 40000 becomes 32767 and -40000
// becomes -32768.
int16_t Clamp16(long v) { return static_cast<int16_t>(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v); }
int32_t Clamp32(long long v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Reads one signed decimal number (leading blanks skipped, like %d). False when none.
bool ReadNumber(const char*& p, long long* out) {
    const char* q = p;
    while (*q == ' ' || *q == '\t')
        ++q;
    char* end = nullptr;
    const long long v = std::strtoll(q, &end, 10);
    if (end == q)
        return false;
    *out = v;
    // The caller's pointer moves only after a number was read, so on failure it still stands where
    // the field began.
    p = end;
    return true;
}

// strtok over a line: separators at the start of a token are skipped, the token is cut in
// place. Null when no token is left.
char* NextToken(char*& cursor, const char* separators) {
    if (cursor == nullptr)
        return nullptr;
    // A run of separators counts as one, so an empty field would vanish and shift every later
    // field by one place. This is why an absent block is written as "*" and not as nothing.
    cursor += std::strspn(cursor, separators);
    if (*cursor == '\0') {
        cursor = nullptr;
        return nullptr;
    }
    char* token = cursor;
    cursor += std::strcspn(cursor, separators);
    // The cursor steps past the terminator just written. At the end of the text it becomes null,
    // which makes the next call answer null.
    if (*cursor != '\0')
        *cursor++ = '\0';
    else
        cursor = nullptr;
    return token;
}

// A token that starts with '*' stands for no text and gives null, as does a text that decodes to
// nothing. Otherwise the answer is a new string that the cue owns.
char* TextFromToken(const char* token) {
    if (token == nullptr || token[0] == '*')
        return nullptr;
    const std::string text = DecodeTextField(token);
    return text.empty() ? nullptr : mystrdup(text.c_str());
}

void Append(std::string& out, const char* format, long long v) {
    char number[32];
    std::snprintf(number, sizeof number, format, v);
    out += number;
}

// The device's text for the cue's attached block, or "*" when there is none (a text that
// would break the line is dropped: the block cannot be saved in this line).
std::string SpecialDataText(THE_SEQ_CUE* cue) {
    // Attached data belongs to a device type, and only types 0 to 88 are passed to
    // CueDataSpecialMessages. The same range guards each use of the data here.
    if (cue->SpecialCueData == nullptr || cue->DeviceType < 0 || cue->DeviceType > 88)
        return "*";
    char* text = static_cast<char*>(CueDataSpecialMessages(4, cue, nullptr));
    if (text == nullptr)
        return "*";
    // The device's text is copied first and freed at once, so the early return below leaks
    // nothing.
    std::string out(text);
    FreeString(text);
    // A comma or line end inside the text would be read back as a field or line boundary and spoil
    // the fields after it.
    if (out.empty() || out.find_first_of(",\r\n") != std::string::npos) {
        SeqLog("sequencer: device %d gave an attached-data text that cannot be stored in a cue line; "
               "it is left out",
               cue->DeviceType);
        return "*";
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The cue line

void CueToLine(const THE_SEQ_CUE* source, char* out, std::size_t size) {
    if (out == nullptr || size == 0)
        return;
    // The device call behind SpecialDataText takes a non-const cue; the writer itself changes no
    // field.
    THE_SEQ_CUE* cue = const_cast<THE_SEQ_CUE*>(source);
    std::string line;
    line.reserve(256);
    // Each number brings its own comma, so the fields can be written one after another. The last
    // field is appended without one.
    auto num = [&](long long v) {
        Append(line, "%lld", v);
        line += ',';
    };
    auto time = [&](const ENCODED_SMPTE_FRAME& t) {
        char text[64];
        // A time is one comma field made of four numbers: 1 hour, 2 minutes, 3 seconds and 4
        // frames give "1:2:3:4,".
        std::snprintf(text, sizeof text, "%d:%d:%d:%d,", t.hours, t.mins, t.secs, t.frames);
        line += text;
    };
    auto text = [&](const char* t) {
        line += EncodeTextField(t, kCueLineTextMax);
        line += ',';
    };
    // The order from here on is the format. LineToCue reads by position, so a field moved or
    // inserted here must move there too. The total is 29 fields, counting each of the two times as
    // one and the eight ExtraData values separately.
    num(cue->Flags);
    num(cue->DeviceType);
    num(cue->Command);
    num(cue->Data1);
    num(cue->Data2);
    time(cue->CueStart);
    time(cue->CueEnd);
    text(cue->Comment);
    text(cue->Macro_s);
    num(cue->DeviceID);
    text(cue->CueNumber);
    line += SpecialDataText(cue);
    line += ',';
    num(cue->SpareData);
    text(cue->Macro2_s);
    text(cue->Macro3_s);
    num(cue->Data3);
    num(cue->Data4);
    num(cue->lData5);
    num(cue->lData6);
    for (int16_t extra : cue->ExtraData)
        num(extra);
    num(cue->lData7);
    Append(line, "%lld", cue->lData8);
    // A line longer than the buffer is cut at its end, so the trailing numbers are the first to be
    // lost.
    CopyUtf8Truncated(out, size, line);
}

// Reads in two stages: thirteen numbers straight from the text, then tokens from a private copy. A
// line may stop early and still count as a cue. For example "1,2" sets DeviceType to 2, leaves the
// other numbers of the first stage at zero, touches nothing after them and answers true.
bool LineToCue(const char* lineText, THE_SEQ_CUE* cue) {
    if (lineText == nullptr || cue == nullptr)
        return false;
    // Fields 1 to 7: thirteen numbers, each followed by its separator.
    static constexpr char kSeparators[13] = {',', ',', ',', ',', ',', ':', ':', ':', ',', ':', ':', ':', ','};
    long long v[13] = {};
    const char* p = lineText;
    int read = 0;
    bool complete = true;
    for (int i = 0; i < 13; ++i) {
        if (!ReadNumber(p, &v[i])) {
            complete = false;
            break;
        }
        ++read;
        // A number followed by the wrong character is still kept in v, but parsing stops there,
        // because the position of the later fields is no longer known.
        if (*p != kSeparators[i]) {
            complete = false;
            break;
        }
        ++p;
    }
    if (read == 0)
        return false;
    // The selected flag is dropped, so a cue that was selected when its line was written comes
    // back unselected.
    cue->Flags = static_cast<uint16_t>(static_cast<uint16_t>(Clamp16(v[0])) & ~kCueSelected);
    cue->DeviceType = Clamp16(v[1]);
    cue->Command = Clamp16(v[2]);
    cue->Data1 = Clamp16(v[3]);
    cue->Data2 = Clamp16(v[4]);
    cue->CueStart = ENCODED_SMPTE_FRAME{Clamp16(v[5]), Clamp16(v[6]), Clamp16(v[7]), Clamp16(v[8])};
    cue->CueEnd = ENCODED_SMPTE_FRAME{Clamp16(v[9]), Clamp16(v[10]), Clamp16(v[11]), Clamp16(v[12])};
    if (!complete)
        return true;

    // NextToken writes terminators into the text it cuts, so it works on a copy and the caller's
    // line stays as it was.
    std::string rest(p);
    char* cursor = rest.data();
    static constexpr const char* kTextEnd = ",\r\n";
    char* token = NextToken(cursor, kTextEnd);
    if (token == nullptr)
        return true;
    cue->Comment = TextFromToken(token);
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->Macro_s = TextFromToken(token);
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->DeviceID = Clamp16(std::strtol(token, nullptr, 10));
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->CueNumber = TextFromToken(token);
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    // The device type read in the first stage decides which device parses the block, so this must
    // come after DeviceType is set.
    if (token[0] != '*' && cue->DeviceType >= 0 && cue->DeviceType <= 88)
        CueDataSpecialMessages(3, cue, token);
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->SpareData = Clamp16(std::strtol(token, nullptr, 10));
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->Macro2_s = TextFromToken(token);
    if ((token = NextToken(cursor, kTextEnd)) == nullptr)
        return true;
    cue->Macro3_s = TextFromToken(token);
    // Only line ends cut this token, so the commas stay in it and the remaining numbers are read
    // from it as one run.
    if ((token = NextToken(cursor, "\r\n")) == nullptr)
        return true;
    // Fourteen numbers: Data3, Data4, lData5, lData6, eight ExtraData values, lData7 and lData8.
    // If the line ends early, the ones not reached are stored as zero.
    long long g[14] = {};
    const char* q = token;
    for (long long& n : g) {
        if (!ReadNumber(q, &n))
            break;
        if (*q != ',')
            break;
        ++q;
    }
    cue->Data3 = Clamp16(g[0]);
    cue->Data4 = Clamp16(g[1]);
    cue->lData5 = Clamp32(g[2]);
    cue->lData6 = Clamp32(g[3]);
    for (int i = 0; i < 8; ++i)
        cue->ExtraData[i] = Clamp16(g[4 + i]);
    cue->lData7 = Clamp32(g[12]);
    cue->lData8 = Clamp32(g[13]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// List messages

void DeleteTheSeqCue(void* element) {
    auto* cue = static_cast<THE_SEQ_CUE*>(element);
    if (cue == nullptr)
        return;
    for (char** text : {&cue->CueNumber, &cue->Comment, &cue->Macro_s, &cue->Macro2_s, &cue->Macro3_s})
        freeNULLCheck(text);
    if (cue->SpecialCueData != nullptr) {
        // The device frees its own block, chosen by DeviceType. The type must therefore still be
        // the one the block was made for when the cue is deleted.
        if (cue->DeviceType >= 0 && cue->DeviceType <= 88)
            CueDataSpecialMessages(2, cue, nullptr);
        cue->SpecialCueData = nullptr;
    }
}

namespace {

// The struct assignment copies plain fields and, for a moment, the source's pointers. Every
// pointer is then replaced by a duplicate, so that both cues can be deleted independently. The old
// contents of `copy` are overwritten without being freed.
void DeepCopyCue(const THE_SEQ_CUE* source, THE_SEQ_CUE* copy) {
    *copy = *source;
    copy->CueNumber = mystrdupNONULL(source->CueNumber);
    copy->Comment = mystrdupNONULL(source->Comment);
    copy->Macro_s = mystrdupNONULL(source->Macro_s);
    copy->Macro2_s = mystrdupNONULL(source->Macro2_s);
    copy->Macro3_s = mystrdupNONULL(source->Macro3_s);
    // Cleared first, so a block that cannot be duplicated is left out and not shared; a shared
    // block would be freed twice.
    copy->SpecialCueData = nullptr;
    if (source->SpecialCueData != nullptr && source->DeviceType >= 0 && source->DeviceType <= 88)
        copy->SpecialCueData = CueDataSpecialMessages(1, const_cast<THE_SEQ_CUE*>(source), nullptr);
}

void AppendDisplay(char* text, const std::string& piece) {
    // The piece goes after whatever the grid has already put in the buffer, and is cut to the room
    // left.
    const std::size_t used = std::strlen(text);
    if (used + 1 >= kListLineBufferSize)
        return;
    CopyUtf8Truncated(text + used, kListLineBufferSize - used, piece);
}

}  // namespace

// One callback serves all messages, so the parameters change meaning: `text` is the output for 1
// and 2, the line to parse for 3, and for 11 it is really the source cue passed through a char
// pointer.
int16_t CueLinkedListMessages(int16_t message, char* text, void* element) {
    auto* cue = static_cast<THE_SEQ_CUE*>(element);
    switch (message) {
        case 1:
            if (text != nullptr && cue != nullptr)
                CueToLine(cue, text, kListLineBufferSize);
            return 1;
        case 2: {
            if (text == nullptr || cue == nullptr)
                return 0;
            char buffer[512];
            std::string line;
            // Tabs separate the columns: a blank one, the label, the start time, three device
            // texts, then the comment after one more tab. Removing a tab shifts all texts behind
            // it.
            line += '\t';  // column 2 only clears its cell
            line += cue->CueNumber != nullptr ? cue->CueNumber : "";
            line += '\t';
            buffer[0] = '\0';
            ConvertTickCountToTimeCodeString(&cue->CueStart, buffer);
            line += buffer;
            line += '\t';
            for (auto* fn : {GetDeviceString, GetCommandString, GetSubTypeString}) {
                // Emptied before each call, so a text function that writes nothing cannot leave
                // the previous column's text behind.
                buffer[0] = '\0';
                const char* t = fn(cue, buffer);
                line += t != nullptr ? t : "";
                line += '\t';
            }
            if (cue->Comment != nullptr) {
                line += '\t';
                line += cue->Comment;
            }
            AppendDisplay(text, line);
            return 0;
        }
        case 3:
            if (text != nullptr && cue != nullptr)
                LineToCue(text, cue);
            return 0;
        case 11:
            if (text != nullptr && cue != nullptr)
                DeepCopyCue(reinterpret_cast<const THE_SEQ_CUE*>(text), cue);
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Preference keys

int SaveSequenceCueToXML(int i, int j, THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return 1;
    auto integer = [&](const char* key, long value) {
        SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, static_cast<int32_t>(value));
    };
    // A null text is stored as an empty one, so the key is written either way.
    auto string = [&](const char* key, const char* value) {
        SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, value != nullptr ? value : "");
    };
    integer("SeqCue/Flags", cue->Flags);
    integer("SeqCue/DeviceType", cue->DeviceType);
    integer("SeqCue/DeviceID", cue->DeviceID);
    integer("SeqCue/Command", cue->Command);
    integer("SeqCue/Data1", cue->Data1);
    integer("SeqCue/Data2", cue->Data2);
    integer("SeqCue/Data3", cue->Data3);
    integer("SeqCue/Data4", cue->Data4);
    integer("SeqCue/lData5", cue->lData5);
    integer("SeqCue/lData6", cue->lData6);
    integer("SeqCue/lData7", cue->lData7);
    integer("SeqCue/lData8", cue->lData8);
    integer("SeqCue/CueStart.hours", cue->CueStart.hours);
    integer("SeqCue/CueStart.mins", cue->CueStart.mins);
    integer("SeqCue/CueStart.secs", cue->CueStart.secs);
    integer("SeqCue/CueStart.frames", cue->CueStart.frames);
    integer("SeqCue/CueEnd.hours", cue->CueEnd.hours);
    integer("SeqCue/CueEnd.mins", cue->CueEnd.mins);
    integer("SeqCue/CueEnd.secs", cue->CueEnd.secs);
    integer("SeqCue/CueEnd.frames", cue->CueEnd.frames);
    string("SeqCue/Comment", cue->Comment);
    string("SeqCue/CueNumber", cue->CueNumber);
    string("SeqCue/Macro_s", cue->Macro_s);
    string("SeqCue/Macro2_s", cue->Macro2_s);
    string("SeqCue/Macro3_s", cue->Macro3_s);
    if (cue->SpecialCueData != nullptr) {
        // The block is stored as the device's own text. Unlike in the cue line, commas and line
        // ends need no check here, because the text has a key to itself.
        char* t = (cue->DeviceType >= 0 && cue->DeviceType <= 88)
                      ? static_cast<char*>(CueDataSpecialMessages(4, cue, nullptr))
                      : nullptr;
        string("SeqCue/SpecialCueData", t != nullptr ? t : "");
        FreeString(t);
    }
    return 1;
}

bool GetSequenceCueFromXML(int i, int j, THE_SEQ_CUE* cue) {
    if (cue == nullptr)
        return false;
    // Frees what the cue held before its pointers are overwritten. The cue must therefore be a
    // valid or cleared one, never uninitialised memory.
    DeleteTheSeqCue(cue);
    auto integer16 = [&](const char* key, auto* field) {
        // The byte count comes from the field's type, so the same helper also fills the wider
        // lData fields.
        GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, static_cast<int>(sizeof(*field)), field);
    };
    // The answer depends on the Flags key alone: a cue counts as stored when that key exists.
    const bool found = GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, "SeqCue/Flags", i, j, 2, &cue->Flags);
    integer16("SeqCue/DeviceType", &cue->DeviceType);
    integer16("SeqCue/DeviceID", &cue->DeviceID);
    integer16("SeqCue/Command", &cue->Command);
    integer16("SeqCue/Data1", &cue->Data1);
    integer16("SeqCue/Data2", &cue->Data2);
    integer16("SeqCue/Data3", &cue->Data3);
    integer16("SeqCue/Data4", &cue->Data4);
    integer16("SeqCue/lData5", &cue->lData5);
    integer16("SeqCue/lData6", &cue->lData6);
    integer16("SeqCue/lData7", &cue->lData7);
    integer16("SeqCue/lData8", &cue->lData8);
    integer16("SeqCue/CueStart.hours", &cue->CueStart.hours);
    integer16("SeqCue/CueStart.mins", &cue->CueStart.mins);
    integer16("SeqCue/CueStart.secs", &cue->CueStart.secs);
    integer16("SeqCue/CueStart.frames", &cue->CueStart.frames);
    integer16("SeqCue/CueEnd.hours", &cue->CueEnd.hours);
    integer16("SeqCue/CueEnd.mins", &cue->CueEnd.mins);
    integer16("SeqCue/CueEnd.secs", &cue->CueEnd.secs);
    integer16("SeqCue/CueEnd.frames", &cue->CueEnd.frames);
    auto string = [&](const char* key, char** field, std::size_t max) {
        std::optional<std::string> value;
        // A stored empty text comes back empty, not absent.
        if (GetCStringWith2DKeyIndexPreferencesStrdup(kPrefsSettings, key, 0, i, j, &value, max))
            *field = mystrdupNONULL(value ? value->c_str() : "");
    };
    string("SeqCue/Comment", &cue->Comment, 512);
    string("SeqCue/CueNumber", &cue->CueNumber, 512);
    string("SeqCue/Macro_s", &cue->Macro_s, 512);
    string("SeqCue/Macro2_s", &cue->Macro2_s, 512);
    string("SeqCue/Macro3_s", &cue->Macro3_s, 512);
    char* special = nullptr;
    string("SeqCue/SpecialCueData", &special, 4096);
    if (special != nullptr) {
        // Done last, because DeviceType, loaded above, picks the device that turns the text back
        // into attached data. The text itself is only temporary and is freed here.
        if (cue->DeviceType >= 0 && cue->DeviceType <= 88)
            CueDataSpecialMessages(3, cue, special);
        FreeString(special);
    }
    return found;
}

}  // namespace orv
