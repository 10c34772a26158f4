#include "sequencer/key_patches.h"

#include "sequencer/hotkeys_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/util.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/cueline.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/internal_device.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seq_log.h"
#include "sequencer/showfile.h"

namespace orv {
namespace {

LINKEDLIST TheKeyPatchList{kListOwnerSubElements, static_cast<int16_t>(sizeof(KEY_PATCH)), &CompareKeyPatches,
                           &DeleteKeyPatch, &KeyPatchDataToText};

KEY_PATCH* pCurrentPatch = nullptr;
KEY_STATE gKeys{};
bool gRegistered = false;
// The patch being read or written by the section messages, and its key cursor (0..50).
KEY_PATCH* gSectionPatch = nullptr;
int16_t gKeyCursor = 0;

constexpr uint8_t kHeld = 1;
constexpr uint8_t kShownDown = 2;
constexpr int16_t kStepButton = 1;
constexpr int16_t kStopButton = 0;
constexpr uint8_t kVirtualKeyClear = 71;
constexpr uint8_t kVirtualKeyEscape = 53;
constexpr uint8_t kVirtualKeyDelete = 51;
constexpr int kMaxPatchText = 100;

KEY_PATCH* PatchAt(LISTNODE* n) { return n != nullptr ? static_cast<KEY_PATCH*>(n->element()) : nullptr; }

void FreeKeyCue(THE_SEQ_CUE*& cue) {
    if (cue == nullptr)
        return;
    DeleteTheSeqCue(cue);
    std::free(cue);
    cue = nullptr;
}

// A heap copy of `cue` with texts and data of its own; null (and the out-of-memory warning) when
// there is no memory.
THE_SEQ_CUE* CopyOfCue(const THE_SEQ_CUE* cue) {
    auto* copy = static_cast<THE_SEQ_CUE*>(std::calloc(1, sizeof(THE_SEQ_CUE)));
    if (copy == nullptr) {
        SetOutOfMemoryWarning();
        return nullptr;
    }
    *copy = *cue;
    CueLinkedListMessages(kListMsgDeepCopy, reinterpret_cast<char*>(const_cast<THE_SEQ_CUE*>(cue)), copy);
    return copy;
}

// "%.100s" of a text, "*" for a missing one. A line end would cut the line, and a comma in the
// number would move the rest into the name: both become spaces.
std::string PatchText(const char* s, bool number) {
    if (s == nullptr || s[0] == '\0')
        return "*";
    std::string out(s, strnlen(s, kMaxPatchText));
    for (char& c : out)
        if (c == '\r' || c == '\n' || (number && c == ','))
            c = ' ';
    return out;
}

void ParsePatchLine(const char* text) {
    if (text == nullptr || GetLinkedListElementCount(&TheKeyPatchList) >= kKeyPatchMinimum) {
        gSectionPatch = nullptr;  // a sixth patch: its line and keys are skipped
        return;
    }
    std::string line(text, strnlen(text, kListLineBufferSize));
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    const std::size_t comma = line.find(',');
    const std::string number = line.substr(0, comma);
    const std::string name = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    KEY_PATCH patch{};
    patch.number = mystrdup(number.c_str());
    patch.name = mystrdup(name.c_str());
    if (AddNode(0, 0, &TheKeyPatchList, &patch) == 0) {
        FreeString(patch.number);
        FreeString(patch.name);
        gSectionPatch = nullptr;
        return;
    }
    gSectionPatch = PatchAt(TheKeyPatchList.lastAdded);
}

void ParseKeyLine(const char* text) {
    if (gSectionPatch == nullptr || text == nullptr)
        return;
    int key = -1;
    // A key line that cannot be stored is skipped with a line in the log that names it, so a
    // hand-edited show that lost a key says where.
    if (std::sscanf(text, "%3d,", &key) != 1 || key < 0 || key >= kKeyPatchKeys || strnlen(text, 5) < 4) {
        SeqLog("key patch %s: key line \"@%.40s\" skipped (key numbers are 000 to 049)",
               gSectionPatch->number != nullptr ? gSectionPatch->number : "*", text);
        return;
    }
    THE_SEQ_CUE cue{};
    if (!LineToCue(text + 4, &cue)) {
        SeqLog("key patch %s: key %03d skipped, its cue line could not be read",
               gSectionPatch->number != nullptr ? gSectionPatch->number : "*", key);
        DeleteTheSeqCue(&cue);
        return;
    }
    auto* stored = static_cast<THE_SEQ_CUE*>(std::calloc(1, sizeof(THE_SEQ_CUE)));
    if (stored == nullptr) {
        SetOutOfMemoryWarning();
        DeleteTheSeqCue(&cue);
        return;
    }
    *stored = cue;  // takes over the parsed texts
    FreeKeyCue(gSectionPatch->keys[key]);
    gSectionPatch->keys[key] = stored;
}

void SelectFirstPatch() {
    pCurrentPatch = PatchAt(GetFirstNode(&TheKeyPatchList));
    gKeys.newKeyPatch = true;
}

}  // namespace

LINKEDLIST* GetTheKeyPatchList() { return &TheKeyPatchList; }
KEY_PATCH* GetCurrentKeyPatch() { return pCurrentPatch; }
const KEY_STATE& GetKeyState() { return gKeys; }

int16_t CompareKeyPatches(const void* a, const void* b) {
    const auto* x = static_cast<const KEY_PATCH*>(a);
    const auto* y = static_cast<const KEY_PATCH*>(b);
    return static_cast<int16_t>(CompareCueNumbers(x->number, y->number));
}

void DeleteKeyPatch(void* element) {
    auto* patch = static_cast<KEY_PATCH*>(element);
    if (patch == nullptr)
        return;
    if (patch == pCurrentPatch)
        pCurrentPatch = nullptr;
    if (patch == gSectionPatch)
        gSectionPatch = nullptr;
    freeNULLCheck(&patch->name);
    freeNULLCheck(&patch->number);
    for (THE_SEQ_CUE*& cue : patch->keys)
        FreeKeyCue(cue);
}

int16_t KeyPatchDataToText(int16_t message, char* text, void* element) {
    switch (message) {
        case kListMsgElementText:
        case kListMsgDisplayText: {
            auto* patch = static_cast<KEY_PATCH*>(element);
            if (patch == nullptr || text == nullptr)
                return 1;
            gSectionPatch = patch;
            std::snprintf(text, kListLineBufferSize, "%s,%s", PatchText(patch->number, true).c_str(),
                          PatchText(patch->name, false).c_str());
            return 1;
        }
        case kListMsgParseElement:
            ParsePatchLine(text);
            return 0;
        case kListMsgSectionName:
            if (text != nullptr)
                std::strcpy(text, "Key_Patches");
            return 0;
        case kListMsgParseSubElement:
            ParseKeyLine(text);
            return 0;
        case kListMsgSubElementText:
            if (text != nullptr && gSectionPatch != nullptr && gKeyCursor > 0 && gKeyCursor <= kKeyPatchKeys) {
                const THE_SEQ_CUE* cue = gSectionPatch->keys[gKeyCursor - 1];
                if (cue != nullptr) {
                    std::snprintf(text, kListLineBufferSize, "%3.3d,", gKeyCursor - 1);
                    CueToLine(cue, text + 4, kListLineBufferSize - 4);
                }
            }
            return 0;
        case kListMsgNextSubElement:
            if (gSectionPatch == nullptr)
                return 0;
            while (gKeyCursor < kKeyPatchKeys)
                if (gSectionPatch->keys[gKeyCursor++] != nullptr)
                    return 1;
            return 0;
        case kListMsgSelectElement:
            gKeyCursor = 0;
            return 0;
        case kListMsgDeepCopy: {
            auto* copy = static_cast<KEY_PATCH*>(element);
            const auto* source = reinterpret_cast<const KEY_PATCH*>(text);
            if (copy == nullptr || source == nullptr)
                return 0;
            copy->flags = 0;
            copy->name = mystrdupNONULL(source->name);
            copy->number = mystrdupNONULL(source->number);
            for (int k = 0; k < kKeyPatchKeys; ++k)
                copy->keys[k] = source->keys[k] != nullptr ? CopyOfCue(source->keys[k]) : nullptr;
            return 0;
        }
        case kListMsgLoadEnded:
            gSectionPatch = nullptr;
            CheckForPatchNumber();
            SelectFirstPatch();
            return 0;
        case kListMsgLoadBegins: {
            const long mode = reinterpret_cast<intptr_t>(text);
            if (mode != 1) {
                pCurrentPatch = nullptr;
                DeleteAllListElements(&TheKeyPatchList);
            }
            gSectionPatch = nullptr;
            return 0;
        }
        default:
            return 0;
    }
}

int16_t MakeDefaultKeys(THE_SEQ_CUE*, int16_t*) { return 0; }

void CreatePatch(int16_t number, const char* name, KeyPatchFill fill) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    KEY_PATCH patch{};
    patch.number = mystrdup(text);
    patch.name = mystrdup(name);
    if (fill != nullptr) {
        for (;;) {
            THE_SEQ_CUE cue{};
            int16_t key = -1;
            if (fill(&cue, &key) == 0)
                break;
            if (key >= 0 && key < kKeyPatchKeys) {
                FreeKeyCue(patch.keys[key]);
                patch.keys[key] = CopyOfCue(&cue);
            }
        }
    }
    if (AddNode(1, 0, &TheKeyPatchList, &patch) == 0) {
        DeleteKeyPatch(&patch);
        return;
    }
    ResortLinkedList(&TheKeyPatchList);
    SelectFirstPatch();
}

void CheckForPatchNumber() {
    while (GetLinkedListElementCount(&TheKeyPatchList) < kKeyPatchMinimum) {
        const int16_t before = GetLinkedListElementCount(&TheKeyPatchList);
        CreatePatch(9999, "Empty", &MakeDefaultKeys);
        if (GetLinkedListElementCount(&TheKeyPatchList) == before)
            break;  // no memory: leave it at what exists
    }
}

bool SearchEveryKeyPatch(int16_t (*test)(THE_SEQ_CUE* cue)) {
    if (test == nullptr)
        return false;
    bool any = false;
    for (LISTNODE* n = GetFirstNode(&TheKeyPatchList); n != nullptr; n = GetNextNode(n))
        for (THE_SEQ_CUE* cue : PatchAt(n)->keys)
            if (cue != nullptr && test(cue) != 0)
                any = true;
    return any;
}

bool SetCurrentKeyPatch(KEY_PATCH* patch, int16_t redraw) {
    if (patch == nullptr)
        return false;
    const bool changed = patch != pCurrentPatch;
    pCurrentPatch = patch;
    if (redraw != 0)
        gKeys.newKeyPatch = true;
    return changed;
}

void CommandOpenKeyPatch(const char* number) {
    if (number == nullptr)
        return;
    bool changed = false;
    for (LISTNODE* n = GetFirstNode(&TheKeyPatchList); n != nullptr; n = GetNextNode(n)) {
        KEY_PATCH* patch = PatchAt(n);
        if (patch->number != nullptr && std::strcmp(patch->number, number) == 0)
            changed = SetCurrentKeyPatch(patch, 0) || changed;
    }
    if (changed)
        gKeys.newKeyPatch = true;
}

int16_t PatchSelected(int16_t op, int16_t item) {
    int16_t index = 0;
    for (LISTNODE* n = GetFirstNode(&TheKeyPatchList); n != nullptr; n = GetNextNode(n), ++index) {
        if (index != item - 9)
            continue;
        if (op == 0)
            return SetCurrentKeyPatch(PatchAt(n), 1) ? 1 : 0;
        if (op == 5)
            return PatchAt(n) == pCurrentPatch ? 1 : 0;
    }
    return 0;
}

void DoPatch(int16_t key) {
    if (key == kPlayOrStopKey) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kInternalDeviceNumber;
        cue.Command = kInternalPlayOrStop;
        PutCueInControlPanelOutputBuffer(&cue);
        return;
    }
    if (pCurrentPatch == nullptr || key < 0 || key >= kKeyPatchKeys || pCurrentPatch->keys[key] == nullptr)
        return;
    // The queues copy the cue by value; the stored one keeps its texts.
    THE_SEQ_CUE cue = *pCurrentPatch->keys[key];
    PutKeyInKeyboardInputBuffer(&cue);
}

uint8_t KeyboardPressFromScanCode(platform::TbEvent* e) {
    if (e == nullptr)
        return 1;
    const bool down = e->what == platform::kEvKeyDown;
    const bool up = e->what == platform::kEvKeyUp;
    if (!down && !up)
        return 1;  // held-key repeats fire nothing
    const auto ch = static_cast<uint8_t>(e->message & 0xFF);
    const auto code = static_cast<uint8_t>((e->message >> 8) & 0xFF);
    switch (ch) {
        case platform::kChEnter:
            if (down)
                PlayBarButtonPress(kStepButton);
            return 1;
        case ' ':
            if (down)
                DoPatch(kPlayOrStopKey);
            return 1;
        case platform::kChEscape:
            if (down && code == kVirtualKeyEscape)
                PlayBarButtonPress(kStopButton);
            else if (down && code == kVirtualKeyClear)
                DoGotoCueDialog();  // keypad Clear: the go-to-cue dialog of the cue-list window
            return 1;
        case platform::kChBackspace:
            if (down && code == kVirtualKeyDelete)
                DeleteSingleKeyPatch();  // otherwise the focused window has the key
            return 1;
        default:
            break;
    }
    int16_t key = 0;
    if (!LookupPatchNumberFromScanCode(code, &key))
        return 1;
    uint8_t& state = gKeys.down[key];
    if (down) {
        if ((state & kHeld) != 0)
            return 1;  // already down: a repeat
        DoPatch(key);
        state |= kHeld;
        ++gKeys.keysDown;
        gKeys.checkKeyStates = true;
    } else if ((state & kHeld) != 0) {
        state &= static_cast<uint8_t>(~kHeld);
        if (gKeys.keysDown > 0)
            --gKeys.keysDown;
        gKeys.checkKeyStates = true;
    }
    return 1;
}

int16_t SetKeyToCue(int16_t key, const THE_SEQ_CUE* cue) {
    if (pCurrentPatch == nullptr || cue == nullptr || key < 0 || key >= kKeyPatchKeys)
        return 0;
    THE_SEQ_CUE* copy = CopyOfCue(cue);
    if (copy == nullptr)
        return 0;
    FreeKeyCue(pCurrentPatch->keys[key]);
    pCurrentPatch->keys[key] = copy;
    gKeys.newKeyPatch = true;
    return 0;
}

bool DeleteSingleKeyPatch() {
    if (pCurrentPatch == nullptr || gKeys.keysDown == 0)
        return false;
    for (int k = 0; k < kKeyPatchKeys; ++k)
        if ((gKeys.down[k] & kHeld) != 0) {
            FreeKeyCue(pCurrentPatch->keys[k]);
            gKeys.newKeyPatch = true;
            break;
        }
    return true;
}

char GetKeyChar(int16_t row, int16_t column, int16_t* key) {
    static constexpr char kUsRows[4][11] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL;", "ZXCVBNM,./"};
    if (row < 0 || row > 3 || column < 1 || column > 10)
        return '\0';
    if (key != nullptr)
        *key = static_cast<int16_t>(row * 10 + column - 1);
    return kUsRows[row][column - 1];
}

std::string GetKeyLabel(int16_t row, int16_t column) {
    // The virtual key codes of the keys of rows 1 to 3 (their US positions).
    static constexpr uint8_t kCodes[3][10] = {{12, 13, 14, 15, 17, 16, 32, 34, 31, 35},
                                              {0, 1, 2, 3, 5, 4, 38, 40, 37, 41},
                                              {6, 7, 8, 9, 11, 45, 46, 43, 47, 44}};
    const char us = GetKeyChar(row, column, nullptr);
    if (us == '\0') return {};
    uint32_t c = row == 0 ? 0 : platform::KeyCharacterForKeyCode(kCodes[row - 1][column - 1]);
    if (c == 0) return std::string(1, us);
    // Letters are shown in upper case (ASCII and the Latin-1 letters).
    if (c >= 'a' && c <= 'z') c -= 32;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        return std::string(1, us);  // beyond the label's room: the US character
    }
    return out;
}

void KeyPatchNullProcess() {
    const bool changed = gKeys.checkKeyStates || gKeys.newKeyPatch;
    if (gKeys.checkKeyStates) {
        gKeys.checkKeyStates = false;
        for (uint8_t& state : gKeys.down) {
            const bool held = (state & kHeld) != 0;
            const bool shown = (state & kShownDown) != 0;
            if (held != shown)
                state = held ? (kHeld | kShownDown) : 0;
        }
    }
    gKeys.newKeyPatch = false;
    if (changed)
        RedrawHotKeysWindow();
}

short MakeKeyboardControlWindow() {
    CheckForPatchNumber();
    SelectFirstPatch();
    if (!gRegistered) {
        gRegistered = true;
        RegisterLoadSaveDataList(&TheKeyPatchList);
    }
    return 0;
}

void ClearKeyPatchesForTests() {
    pCurrentPatch = nullptr;
    gSectionPatch = nullptr;
    DeleteAllListElements(&TheKeyPatchList);
    gKeys = KEY_STATE{};
    gRegistered = false;  // the tests' reset also empties the show file's list of sections
}

}  // namespace orv
