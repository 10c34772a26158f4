// The keys of the key patches: which key-patch key (0-39) a key code of a key event reaches.
// Key number = row * 10 + column - 1 over the four character rows of a US keyboard ("1" .. "0",
// "Q" .. "P", "A" .. ";", "Z" .. "/"); the keypad digits reach the number row. The preset keys use
// the same numbering: control with key N runs preset N.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

constexpr int kKeyPatchScanCodes = 144;

// Indexed by key code: 0 no key, -1 key 0, any other value that key number.
extern const std::array<int8_t, kKeyPatchScanCodes> ScanCodeToKeyPatchLookup;

// True and the key for a bound key code; codes outside 0-143 are never bound.
bool LookupPatchNumberFromScanCode(int16_t code, int16_t* key);

}  // namespace orv
