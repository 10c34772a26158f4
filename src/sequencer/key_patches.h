// Key patches: the computer keyboard as a cue trigger. A patch gives one cue to each key of the
// four character rows (keys 0-49, of which 0-39 are reachable from the keyboard); one patch is
// selected at a time, and all of them are the show file's "Key_Patches" section. Space plays or
// stops the current cue list, Enter steps it, Escape stops it.
//
// Threads: main thread only. Fired key cues reach the real-time tick through the sequencer's
// cue queues.
#pragma once

#include <string>

#include <cstdint>

#include "core/lists.h"
#include "devices/framework/cue.h"

namespace orv {

namespace platform {
struct TbEvent;
}

constexpr int kKeyPatchKeys = 50;
constexpr int kKeyPatchMinimum = 5;
constexpr int16_t kPlayOrStopKey = -999;

struct KEY_PATCH {
    int16_t flags;
    char* name;    // owned; "Empty" for patches made automatically
    char* number;  // owned; the list is sorted by it; "9999" for automatic patches
    THE_SEQ_CUE* keys[kKeyPatchKeys];  // owned, null = no cue
};

LINKEDLIST* GetTheKeyPatchList();
int16_t KeyPatchDataToText(int16_t message, char* text, void* element);
int16_t CompareKeyPatches(const void* a, const void* b);
void DeleteKeyPatch(void* element);

// Adds a patch numbered `number` named `name`; `fill` is called with a cleared cue and a key
// number to set until it answers 0, and a copy of each cue is stored at its key. Re-sorts the
// list and selects the first patch.
using KeyPatchFill = int16_t (*)(THE_SEQ_CUE* cue, int16_t* key);
void CreatePatch(int16_t number, const char* name, KeyPatchFill fill);
int16_t MakeDefaultKeys(THE_SEQ_CUE* cue, int16_t* key);
// Tops the list up to five patches with automatic ones.
void CheckForPatchNumber();
// Calls `test` on every key cue of every patch; true when any answered non-zero.
bool SearchEveryKeyPatch(int16_t (*test)(THE_SEQ_CUE* cue));

KEY_PATCH* GetCurrentKeyPatch();
bool SetCurrentKeyPatch(KEY_PATCH* patch, int16_t redraw);
void CommandOpenKeyPatch(const char* number);
// The selector buttons (items 9 to 12): op 0 selects the patch at item - 9; op 5 answers whether
// the item is the selected one.
int16_t PatchSelected(int16_t op, int16_t item);

// Fires key `key` of the selected patch (kPlayOrStopKey: play or stop the current list).
void DoPatch(int16_t key);
// The keyboard handler, for key-down and key-up events; always answers 1 (handled).
uint8_t KeyboardPressFromScanCode(platform::TbEvent* event);
int16_t SetKeyToCue(int16_t key, const THE_SEQ_CUE* cue);
bool DeleteSingleKeyPatch();
// The on-screen character of a key (row 0-3, column 1-10) and its number.
char GetKeyChar(int16_t row, int16_t column, int16_t* key);
// The key's character as the current keyboard layout shows it (UTF-8, upper case; the US
// character without a layout); empty for a key that does not exist.
std::string GetKeyLabel(int16_t row, int16_t column);

// Idle work: keeps the on-screen keys in step with the physical ones.
void KeyPatchNullProcess();
// Start-up: installs the keyboard handler, makes the five patches, selects the first one and
// registers the list with the show file.
short MakeKeyboardControlWindow();

// What the keyboard state is now (the "Hot keys" window reads it).
struct KEY_STATE {
    uint8_t down[kKeyPatchKeys];  // bit 1 held, bit 2 shown down
    int16_t keysDown;
    bool checkKeyStates;
    bool newKeyPatch;
};
const KEY_STATE& GetKeyState();

// Tests: deletes every patch and forgets the keyboard state.
void ClearKeyPatchesForTests();

}  // namespace orv
