/*
 * Tests the attribute-key lookups, which turn a stored value into its key, menu or second text,
 * turn a key text back into a row, and build menu items. The lookups run over a small local table
 * and the built-in boolean table. The local table reaches them either as a pointer with a row
 * count or through a getter that supplies both. Because some rows share a value or lack a text,
 * the tests pin down that the first match wins and that a missing text reads as "N/A".
 */
#include "core/attrkeys.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// A small owner's table: a fade type with a shared value, a hidden row, a disabled row and
// extra values for the multi-value lookup.
PREFS_ATTRIBUTE_KEY_VALUE gFadeKeys[] = {
    {"linear", "Linear", 0, kAttrKeyDefault, {1, 10, 100, 0, 0}, "Lin"},
    {"scurve", "S-Curve", 1, 0, {1, 20, 255, 0, 0}, nullptr},
    {"scurve_old", "S-Curve (old)", 1, kAttrKeyHidden, {2, 20, 255, 0, 0}, "Old"},
    {"snap", nullptr, 2, kAttrKeyDisabled, {2, 30, 100, 0, 0}, nullptr},
    {nullptr, "Menu only", 3, 0, {3, 40, 0, 0, 0}, nullptr},
};

// Hands out the shared table itself, not a copy, so its row order and flags must stay as the
// expected results assume.
const PREFS_ATTRIBUTE_KEY_VALUE* GetFadeKeysAutoInit(unsigned long, unsigned long* count) {
    *count = std::size(gFadeKeys);
    return gFadeKeys;
}

// Building a std::string from a null pointer is undefined, so a null result becomes "(none)",
// which differs from the "N/A" the lookups return.
std::string Text(const char* s) { return s ? s : "(none)"; }

TEST(AttributeKeyTest, ValueToTexts) {
    struct Case {
        int32_t value;
        const char* key;
        const char* menu;
        const char* second;
    };
    const Case cases[] = {
        {0, "linear", "Linear", "Lin"},
        {1, "scurve", "S-Curve", "N/A"},  // two rows share 1: the first wins
        {2, "snap", "N/A", "N/A"},        // a row without menu text
        {3, "N/A", "Menu only", "N/A"},   // a row without key text
        {7, "N/A", "N/A", "N/A"},         // no row
    };
    const auto n = std::size(gFadeKeys);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Text(GetAtrributeValueStringFromValue(gFadeKeys, n, c.value)), c.key);
        EXPECT_EQ(Text(GetAutoInitAtrributeValueStringFromValue(GetFadeKeysAutoInit, c.value)), c.key);
        EXPECT_EQ(Text(GetControllerValueStringFromValue(gFadeKeys, n, c.value)), c.menu);
        EXPECT_EQ(Text(GetController2ValueStringFromValue(gFadeKeys, n, c.value)), c.second);
    }
    EXPECT_EQ(GetAtributeKeyFromValue(gFadeKeys, n, 1), &gFadeKeys[1]);
    EXPECT_EQ(GetAtributeKeyFromValueAutoInit(GetFadeKeysAutoInit, 7), nullptr);
    EXPECT_EQ(GetAtributeKeyFromValue(gFadeKeys, 1, 1), nullptr) << "only the given row count is searched";
}

TEST(AttributeKeyTest, KeyTextToRowIsExactAndCaseSensitive) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* b = GetBooleanAttributeKeys(0, &count);
    ASSERT_EQ(count, 10u);
    EXPECT_EQ(b, theBooleanAttributeKeys);
    struct Case {
        const char* text;
        int row;  // -1: no row
    };
    const Case cases[] = {
        {"OFF", 0}, {"ON", 1}, {"0", 2}, {"1", 3}, {"NO", 4}, {"YES", 5}, {"no", 6}, {"yes", 7},
        {"off", 8}, {"on", 9}, {"Yes", -1}, {"yes ", -1}, {"", -1}, {"true", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromKeyString(b, count, c.text);
        EXPECT_EQ(row, c.row < 0 ? nullptr : &b[c.row]);
        if (row) {
            // The rows alternate between off and on words, so the value is the row's parity: "YES"
            // is row 5, and 5 % 2 gives 1.
            EXPECT_EQ(row->value, c.row % 2);
        }
    }
    EXPECT_EQ(b[0].flags, static_cast<uint32_t>(kAttrKeyDefault));
    EXPECT_EQ(GetAtributeKeyFromKeyString(b, count, nullptr), nullptr);
    // Rows without key text never match, not even the empty text.
    EXPECT_EQ(GetAtributeKeyFromKeyString(gFadeKeys, std::size(gFadeKeys), ""), nullptr);
    // No row holds the value 5, so this shows that a nonzero number other than 1 also reads as
    // true.
    EXPECT_STREQ(GetAttributeTrueFalseString(5), "YES");
    EXPECT_STREQ(GetAttributeTrueFalseString(0), "NO");
}

TEST(AttributeKeyTest, CheckedFlagAndMenuItems) {
    // Setting the checked flag writes into the rows, so a copy keeps the shared table unchanged
    // for the other tests.
    PREFS_ATTRIBUTE_KEY_VALUE table[std::size(gFadeKeys)];
    std::copy(std::begin(gFadeKeys), std::end(gFadeKeys), table);
    const auto n = std::size(table);
    EXPECT_EQ(SetCheckedFlagForPrefsAttribute(table, n, 1, true), &table[1]);
    EXPECT_EQ(SetCheckedFlagForPrefsAttribute(table, n, 42, true), nullptr);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ((table[i].flags & kAttrKeyChecked) != 0, i == 1) << "row " << i;

    // Leaving out row 2 shifts the later items: items[2] comes from table row 3 and items[3] from
    // row 4.
    const auto items = AttributeKeysMenuItems(table, n);
    ASSERT_EQ(items.size(), 4u) << "the hidden row is left out";
    EXPECT_EQ(items[0].text, "Linear");
    EXPECT_EQ(items[1].text, "S-Curve");
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(items[2].text, "snap") << "a row without menu text shows its key text";
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[3].value, 3);

    EXPECT_EQ(SetCheckedFlagForPrefsAttribute(table, n, 1, false), &table[1]);
    EXPECT_EQ(table[1].flags & kAttrKeyChecked, 0u);
}

// Mask bits 1, 2 and 4 select the first, second and third extra value, and the first row matching
// every selected one wins. For mask 5 with 2, 0, 100, row 2 matches the 2 but holds 255 as its
// third, so row 3, "snap", is found. Hidden and disabled rows still take part.
TEST(AttributeKeyTest, MultiValueLookup) {
    struct Case {
        uint32_t mask;
        int32_t first, second, third;
        const char* key;
    };
    const Case cases[] = {
        {0, 9, 9, 9, "linear"},        // mask 0: the first row
        {1, 2, 0, 0, "scurve_old"},
        {2, 99, 20, 99, "scurve"},     // only the second extra counts
        {4, 0, 0, 100, "linear"},
        {1 | 4, 2, 0, 100, "snap"},
        {1 | 2 | 4, 1, 20, 255, "scurve"},
        {1 | 2, 3, 40, 0, "N/A"},      // the matching row has no key text
        {2, 0, 77, 0, "N/A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(GetAutoInitAtrributeValueStringFromMultiValue(GetFadeKeysAutoInit, c.mask, c.first, c.second, c.third)),
                  c.key)
            << "mask " << c.mask;
}

}  // namespace
}  // namespace orv
