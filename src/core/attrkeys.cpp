/*
 * Answers questions about attribute-key tables by walking their rows from the top and turning the
 * match into a text, a flag change or a menu item. The lookups by value share one scan, so when
 * several rows carry the same value the earliest wins; the boolean table relies on this to answer
 * "OFF" and "ON" for 0 and 1. The AutoInit forms first ask the accessor for the whole table and
 * its row count. Functions that answer a text put "N/A" in place of a missing table, row or text,
 * while functions that answer a row give null. Returned rows point into the table itself.
 */
#include "core/attrkeys.h"

#include <cstring>

namespace orv {

namespace {

constexpr const char* kNotAvailable = "N/A";

// Tables are walked with a 16-bit signed row counter, so they hold at most 32767 rows.
int RowLimit(unsigned long count) { return count > 32767 ? 32767 : static_cast<int>(count); }

// Row is a template parameter so that one scan serves both the const tables and the writable table
// whose check flags are changed.
template <typename Row>
Row* FirstRowWithValue(Row* table, unsigned long count, int32_t value) {
    if (table == nullptr)
        return nullptr;
    // With a count of 40000 a value found only in row 35000 is reported as missing.
    const int n = RowLimit(count);
    for (int i = 0; i < n; ++i)
        if (table[i].value == value)
            return &table[i];
    return nullptr;
}

const char* TextOr(const char* text) { return text != nullptr ? text : kNotAvailable; }

}  // namespace

// clang-format off
const PREFS_ATTRIBUTE_KEY_VALUE theBooleanAttributeKeys[10] = {
    {"OFF", nullptr, 0, kAttrKeyDefault},
    {"ON",  nullptr, 1, 0},
    {"0",   nullptr, 0, 0},
    {"1",   nullptr, 1, 0},
    {"NO",  nullptr, 0, 0},
    {"YES", nullptr, 1, 0},
    {"no",  nullptr, 0, 0},
    {"yes", nullptr, 1, 0},
    {"off", nullptr, 0, 0},
    {"on",  nullptr, 1, 0},
};
// clang-format on

const char* GetAtrributeValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value) {
    // A missing row and a row without key text both end as "N/A", so a caller that must tell them
    // apart needs the row lookup instead.
    const PREFS_ATTRIBUTE_KEY_VALUE* row = FirstRowWithValue(table, count, value);
    return row != nullptr ? TextOr(row->keyText) : kNotAvailable;
}

const char* GetAutoInitAtrributeValueStringFromValue(AttributeKeysAccessor accessor, int32_t value) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValueAutoInit(accessor, value);
    return row != nullptr ? TextOr(row->keyText) : kNotAvailable;
}

const char* GetControllerValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = FirstRowWithValue(table, count, value);
    return row != nullptr ? TextOr(row->menuText) : kNotAvailable;
}

const char* GetController2ValueStringFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = FirstRowWithValue(table, count, value);
    return row != nullptr ? TextOr(row->secondText) : kNotAvailable;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromValue(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value) {
    return FirstRowWithValue(table, count, value);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromValueAutoInit(AttributeKeysAccessor accessor, int32_t value) {
    if (accessor == nullptr)
        return nullptr;
    // Starting from zero means an accessor that leaves the count alone yields an empty scan.
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* table = accessor(0, &count);
    return FirstRowWithValue(table, count, value);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetAtributeKeyFromKeyString(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, const char* text) {
    if (table == nullptr || text == nullptr)
        return nullptr;
    const int n = RowLimit(count);
    for (int i = 0; i < n; ++i)
        if (table[i].keyText != nullptr && std::strcmp(table[i].keyText, text) == 0)
            return &table[i];
    return nullptr;
}

PREFS_ATTRIBUTE_KEY_VALUE* SetCheckedFlagForPrefsAttribute(PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count, int32_t value, bool checked) {
    // Only the first row with the value changes, and other rows keep their flags. Moving a check
    // mark therefore takes two calls, one clearing the old value and one setting the new.
    PREFS_ATTRIBUTE_KEY_VALUE* row = FirstRowWithValue(table, count, value);
    if (row == nullptr)
        return nullptr;
    if (checked)
        row->flags |= kAttrKeyChecked;
    else
        row->flags &= ~static_cast<uint32_t>(kAttrKeyChecked);
    return row;
}

const char* GetAutoInitAtrributeValueStringFromMultiValue(AttributeKeysAccessor accessor, uint32_t mask, int32_t first, int32_t second, int32_t third) {
    if (accessor == nullptr)
        return kNotAvailable;
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* table = accessor(0, &count);
    if (table == nullptr)
        return kNotAvailable;
    const int n = RowLimit(count);
    for (int i = 0; i < n; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& row = table[i];
        // With mask 5 a row must match first and third, and second is ignored. Bits above 4 have
        // no effect.
        if ((mask & 1) && row.extra[0] != first)
            continue;
        if ((mask & 2) && row.extra[1] != second)
            continue;
        if ((mask & 4) && row.extra[2] != third)
            continue;
        // The first matching row ends the search even if it has no key text; later matches are not
        // tried.
        return TextOr(row.keyText);
    }
    return kNotAvailable;
}

const char* GetAttributeTrueFalseString(long flag) { return flag != 0 ? "YES" : "NO"; }

// The selector is ignored, and the count has to follow the array's length if rows are added.
const PREFS_ATTRIBUTE_KEY_VALUE* GetBooleanAttributeKeys(unsigned long /*selector*/, unsigned long* count) {
    if (count != nullptr)
        *count = 10;
    return theBooleanAttributeKeys;
}

std::vector<AttributeMenuItem> AttributeKeysMenuItems(const PREFS_ATTRIBUTE_KEY_VALUE* table, unsigned long count) {
    std::vector<AttributeMenuItem> items;
    if (table == nullptr)
        return items;
    const int n = RowLimit(count);
    for (int i = 0; i < n; ++i) {
        const PREFS_ATTRIBUTE_KEY_VALUE& row = table[i];
        // Skipped rows make item positions differ from row positions, so a chosen item is
        // identified by its value, not its index.
        if (row.flags & kAttrKeyHidden)
            continue;
        AttributeMenuItem item;
        // A row without a menu text shows its key text, so a menu never has blank items.
        const char* text = row.menuText != nullptr ? row.menuText : row.keyText;
        item.text = text != nullptr ? text : "";
        item.value = row.value;
        // The flags are copied here, so later changes to the table do not reach items already
        // built.
        item.checked = (row.flags & kAttrKeyChecked) != 0;
        item.enabled = (row.flags & kAttrKeyDisabled) == 0;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace orv
