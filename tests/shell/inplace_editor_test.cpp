// In-place editors over a rectangle of another window, driven by typed keys and clicks on the
// scripted timeline, and the number kinds of the dialog item operations.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/seam.h"
#include "core/util.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/DialogItems.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class InPlaceEditorTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        ClearUndo();
    }
    void TearDown() override {
        ClearUndo();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Types a text into the (fully selected) field, then presses a key: return, escape, ...
    static double Type(const std::string& text, uint8_t finalKey = 13, double startMs = 50) {
        double t = ScriptNowMs() + startMs;
        for (char c : text) {
            ScriptKey(t, static_cast<uint8_t>(c));
            t += 40;
        }
        if (finalKey) ScriptKey(t, finalKey);
        return t + 40;
    }
    Rect cell = platform::MakeRect(100, 100, 180, 118);
};

TEST_F(InPlaceEditorTest, EditNumberResults) {
    struct Case {
        const char* typed;
        short result;
        short value;
    };
    for (const Case& c : {Case{"", 2, 7}, Case{"12abc", 1, 12}, Case{"-", 1, 7}, Case{"-40", 1, -40},
                          Case{"1234567890123456789012345678901234567890", 1, 7}}) {
        short value = 7;
        // An empty entry: the selected text is deleted first.
        if (!*c.typed) ScriptKey(ScriptNowMs() + 30, 8);
        Type(c.typed);
        EXPECT_EQ(EditNumber(&value, &cell), c.result) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
    }
    // Escape cancels.
    short value = 3;
    Type("9", 27);
    EXPECT_EQ(EditNumber(&value, &cell), 0);
    EXPECT_EQ(value, 3);
}

TEST_F(InPlaceEditorTest, LimitsKeepTheEditorOpenAndCancelRestores) {
    long value = 5;
    double t = Type("0");
    ScriptKey(t + 100, 27);
    EXPECT_EQ(EditNumberWithLimits(0, &value, &cell, 1, 512), 0);
    EXPECT_EQ(value, 5);  // the rejected 0 does not stay behind

    // A rejected entry stays selected, so typing replaces it.
    t = Type("600");
    Type("512", 13, t - ScriptNowMs() + 100);
    EXPECT_EQ(EditNumberWithLimits(0, &value, &cell, 1, 512), 1);
    EXPECT_EQ(value, 512);
}

// Entries that are no number (too many digits for a long, letters) do not close the editor with
// the old value: it stays open with the entry selected, so the next typing replaces it.
TEST_F(InPlaceEditorTest, LimitsRefuseEntriesThatAreNoNumber) {
    for (const char* typed : {"1234567890123456789012345678901234567890", "-99999999999999999999999", "abc", "-"}) {
        SCOPED_TRACE(typed);
        long value = 5;
        double t = Type(typed);
        Type("40", 13, t - ScriptNowMs() + 100);
        EXPECT_EQ(EditNumberWithLimits(0, &value, &cell, 1, 512), 1);
        EXPECT_EQ(value, 40);
    }
}

TEST_F(InPlaceEditorTest, FloatShowsTwoDecimalsAndTakesItsLimits) {
    float value = 3.14159f;
    ScriptKey(ScriptNowMs() + 50, 13);
    EXPECT_EQ(EditFloatWithLimits(0, &value, &cell, 0.0f, 10.0f), 1);
    EXPECT_FLOAT_EQ(value, 3.14f);  // the field held "3.14"
    for (float limit : {0.5f, 2.5f}) {
        Type(limit == 0.5f ? "0.5" : "2.5");
        EXPECT_EQ(EditFloatWithLimits(0, &value, &cell, 0.5f, 2.5f), 1);
        EXPECT_FLOAT_EQ(value, limit);
    }
}

TEST_F(InPlaceEditorTest, ClickOutsideAccepts) {
    short value = 1;
    double t = Type("42", 0);
    platform::ScriptClick(t + 50, Point{600, 900});
    EXPECT_EQ(EditNumber(&value, &cell), 1);
    EXPECT_EQ(value, 42);
}

TEST_F(InPlaceEditorTest, NameEditsUndoAndRedo) {
    char* name = mystrdup("Old");
    Type("New");
    // Undo and Redo put the texts back through the caller's setter.
    const auto put = [&name](const char* text) {
        freeNULLCheck(&name);
        name = mystrdup(text);
    };
    EXPECT_EQ(EditNameWithUndo(&name, "Rename", 0, &cell, put), 1);
    EXPECT_STREQ(name, "New");
    ASSERT_NE(UndoAvailable(), nullptr);
    EXPECT_STREQ(UndoAvailable(), "Rename");
    Undo();
    EXPECT_STREQ(name, "Old");
    Undo();
    EXPECT_STREQ(name, "New");

    // An empty field stores an empty name; a long one is cut to 256 bytes.
    ScriptKey(ScriptNowMs() + 30, 8);
    Type("");
    EditNameWithUndo(&name, nullptr, 0, &cell);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    freeNULLCheck(&name);
    std::string longName(10000, 'n');
    name = mystrdup(longName.c_str());
    ScriptKey(ScriptNowMs() + 50, 13);
    EditNameWithUndo(&name, nullptr, 0, &cell);
    EXPECT_EQ(std::strlen(name), 256u);
    freeNULLCheck(&name);
    // Typed: 256 characters with the shifted ones, and no more.
    const std::string typed = "Warm & <Cool> " + std::string(300, 'x');
    name = mystrdup("");
    Type(typed.c_str());
    EditNameWithUndo(&name, nullptr, 0, &cell);
    EXPECT_EQ(std::string(name), typed.substr(0, 256));
    freeNULLCheck(&name);
}

// The undo needs nothing of the caller's once the call has returned: the text the editor edited
// was a local of a function that is gone, and Undo and Redo reach the caller's field through its
// setter. An edit without a setter offers no Undo.
TEST_F(InPlaceEditorTest, NameUndoOutlivesTheCallersText) {
    std::string field = "Lights";
    const auto rename = [&field, this] {
        char* text = mystrdup(field.c_str());
        EditNameWithUndo(&text, "Rename", 0, &cell, [&field](const char* t) { field = t; });
        field = text;
        freeNULLCheck(&text);
    };
    Type("Sound");
    rename();
    EXPECT_EQ(field, "Sound");
    Undo();
    EXPECT_EQ(field, "Lights");
    Undo();
    EXPECT_EQ(field, "Sound");

    ClearUndo();
    char* other = mystrdup("x");
    Type("y");
    EditNameWithUndo(&other, "Rename", 0, &cell);
    EXPECT_STREQ(other, "y");
    EXPECT_EQ(UndoAvailable(), nullptr);
    freeNULLCheck(&other);
}

TEST_F(InPlaceEditorTest, NumberKindsOfDialogItems) {
    DialogPtr d = platform::NewDialogFromTemplate(kInPlaceDialogID, true);
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* text;
        short taken;
    };
    for (const Case& c : {Case{"0", 0}, Case{"1", 1}, Case{"512", 1}, Case{"513", 0}, Case{"x", 0}}) {
        SetDialogCText(d, 3, c.text);
        short v = -1;
        EXPECT_EQ(GetDialogNumber(d, 3, 4, &v), c.taken) << c.text;
        EXPECT_EQ(v, c.taken ? std::atoi(c.text) : -1) << c.text;
    }
    float f = 2.5f;
    SetDialogNumber(d, 3, 3, &f);
    EXPECT_EQ(platform::GetItemText(d, 3), "2.50");
    // Heap reads: an empty field gives null; buffer reads are bounded by their size.
    SetDialogCText(d, 3, "");
    char* heap = mystrdup("x");
    GetDialogCText(d, 3, true, &heap);
    EXPECT_EQ(heap, nullptr);
    SetDialogCText(d, 3, "abcdef");
    char small[4];
    GetDialogCTextWithMaxLen(d, 3, false, small, sizeof small);
    EXPECT_STREQ(small, "abc");
    platform::DisposeToolboxWindow(d);
}

}  // namespace
