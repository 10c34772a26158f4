// Attribute-key tables: an enumerated setting described once, one row per allowed value, with
// the value used in memory, the key text stored in files, the text shown in menus and menu
// flags. Files store key texts, so they stay readable and survive renumbering; menus, web
// pages and XML readers all work from the same table.
//
// Every table is reached through an accessor named after it ending in KeysAutoInit:
//   const PREFS_ATTRIBUTE_KEY_VALUE* GetXxxKeysAutoInit(unsigned long selector, unsigned long* count);
// selector 0 answers the whole table. Tables are static data or built once at first use and
// kept for the life of the process; none is ever freed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

enum : uint32_t {
    kAttrKeyDefault = 1,    // the table's default row
    kAttrKeyHidden = 2,     // never shown in menus
    kAttrKeyDisabled = 4,   // shown but not selectable
    kAttrKeyChecked = 0x40  // shown with a check mark
};

struct PREFS_ATTRIBUTE_KEY_VALUE {
    const char* keyText = nullptr;   // stored in files and documents; may be none
    const char* menuText = nullptr;  // shown in menus; may be none
    int32_t value = 0;
    uint32_t flags = 0;
    int32_t extra[5] = {0, 0, 0, 0, 0};  // the owner's; the first three take part in multi-value lookups
    const char* secondText = nullptr;    // an alternative label some owners use
    int32_t spare[4] = {0, 0, 0, 0};
};

using AttributeKeysAccessor = const PREFS_ATTRIBUTE_KEY_VALUE* (*)(unsigned long selector, unsigned long* count);

// Key text of the first row with that value; "N/A" when there is none.
const char* GetAtrributeValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value);
const char* GetAutoInitAtrributeValueStringFromValue(AttributeKeysAccessor accessor, int32_t value);
// Menu text / second text of the first row with that value; "N/A" when there is none.
const char* GetControllerValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value);
const char* GetController2ValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value);

// The first row with that value, or null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromValueAutoInit(AttributeKeysAccessor accessor, int32_t value);

// The first row whose key text equals `text` exactly (case-sensitive; rows without key text
// never match), or null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromKeyString(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, const char* text);

// Sets (checked) or clears the check flag of the first row with that value and answers the
// row; null, with nothing changed, when no row has the value.
PREFS_ATTRIBUTE_KEY_VALUE* SetCheckedFlagForPrefsAttribute(PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value, bool checked);

// Key text of the first row whose extra values pass every test selected by mask: bit 1 first
// extra == first, bit 2 second extra == second, bit 4 third extra == third; "N/A" when none.
// Mask 0 selects the first row.
const char* GetAutoInitAtrributeValueStringFromMultiValue(AttributeKeysAccessor accessor, uint32_t mask, int32_t first, int32_t second, int32_t third);

// "YES" for non-zero, else "NO".
const char* GetAttributeTrueFalseString(long flag);

// The boolean table: "OFF" 0 (default), "ON" 1, "0", "1", "NO", "YES", "no", "yes", "off", "on".
extern const PREFS_ATTRIBUTE_KEY_VALUE theBooleanAttributeKeys[10];
const PREFS_ATTRIBUTE_KEY_VALUE* GetBooleanAttributeKeys(unsigned long selector, unsigned long* count);

// One item of a menu built from a table; the shell turns these into real menus.
struct AttributeMenuItem {
    std::string text;   // the row's menu text, or its key text when it has none
    int32_t value = 0;  // the value answered when the item is chosen
    bool checked = false;
    bool enabled = true;
};

// The items of a menu built from a table: every row that is not hidden, in table order.
std::vector<AttributeMenuItem> AttributeKeysMenuItems(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count);

}  // namespace orv
