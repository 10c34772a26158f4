#include "sequencer/keypatch_keys.h"

#include <cstddef>

namespace orv {
namespace {

// Key codes of the four rows, in key order.
constexpr int16_t kRowCodes[40] = {
    18, 19, 20, 21, 23, 22, 26, 28, 25, 29,  // 1 2 3 4 5 6 7 8 9 0
    12, 13, 14, 15, 17, 16, 32, 34, 31, 35,  // Q W E R T Y U I O P
    0,  1,  2,  3,  5,  4,  38, 40, 37, 41,  // A S D F G H J K L ;
    6,  7,  8,  9,  11, 45, 46, 43, 47, 44   // Z X C V B N M , . /
};
// Keypad 1-9 and 0 reach keys 0-9.
constexpr int16_t kKeypadCodes[10] = {83, 84, 85, 86, 87, 88, 89, 91, 92, 82};

constexpr std::array<int8_t, kKeyPatchScanCodes> MakeLookup() {
    std::array<int8_t, kKeyPatchScanCodes> table{};
    for (int key = 0; key < 40; ++key) table[static_cast<std::size_t>(kRowCodes[key])] = static_cast<int8_t>(key == 0 ? -1 : key);
    for (int key = 0; key < 10; ++key)
        table[static_cast<std::size_t>(kKeypadCodes[key])] = static_cast<int8_t>(key == 0 ? -1 : key);
    return table;
}

}  // namespace

const std::array<int8_t, kKeyPatchScanCodes> ScanCodeToKeyPatchLookup = MakeLookup();

bool LookupPatchNumberFromScanCode(int16_t code, int16_t* key) {
    if (code < 0 || code >= kKeyPatchScanCodes) return false;
    const int8_t entry = ScanCodeToKeyPatchLookup[static_cast<std::size_t>(code)];
    if (entry == 0) return false;
    if (key) *key = entry == -1 ? 0 : entry;
    return true;
}

}  // namespace orv
