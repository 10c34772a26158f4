// The toolkit's "Picker Colour" dialog, driven by typed keys on the scripted timeline, and the
// reading of its three channel fields.
#include <algorithm>
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/ColourPicker.h"
#include "support/startup_log.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class ColourPickerTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
    }
    void TearDown() override {
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Types each field's text (the field's own text selected as a tab reaches it), then a final key.
    static void Type(const std::vector<std::string>& fields, uint8_t finalKey) {
        double t = ScriptNowMs() + 50;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) ScriptKey(t, 9), t += 40;
            for (char c : fields[i]) ScriptKey(t, static_cast<uint8_t>(c)), t += 40;
        }
        ScriptKey(t, finalKey);
    }
};

// Whole numbers 0..255 are taken; others are clamped, or (not numbers) leave the channel, with
// one log line.
TEST_F(ColourPickerTest, FieldsAreClampedToABytePerChannel) {
    struct Case {
        const char *r, *g, *b;
        int wantR, wantG, wantB;
        bool asTyped;
    };
    const Case cases[] = {
        {"0", "128", "255", 0, 128, 255, true},
        {"300", "-4", "12 ", 255, 0, 12, false},
        {"abc", "", "99999999999999999999", 7, 8, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.r) + "/" + c.g + "/" + c.b);
        PICKER_COLOUR colour{7, 8, 9};
        const size_t logged = orvtest::StartupLogCount();
        EXPECT_EQ(ReadPickerColourFields(c.r, c.g, c.b, &colour), c.asTyped);
        EXPECT_EQ(colour.red, c.wantR);
        EXPECT_EQ(colour.green, c.wantG);
        EXPECT_EQ(colour.blue, c.wantB);
        const std::string lines = orvtest::StartupLogSince(logged);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.asTyped ? 0 : 1) << lines;
    }
}

// OK takes the typed channels (clamped); Escape leaves the colour as it was.
TEST_F(ColourPickerTest, OkTakesTheChannelsAndEscapeLeavesThem) {
    PICKER_COLOUR colour{10, 20, 30};
    Type({"200", "300", "40"}, 13);
    EXPECT_TRUE(DoPickerColourDialog("\rPicker Colour", &colour));
    EXPECT_EQ(colour.red, 200);
    EXPECT_EQ(colour.green, 255);
    EXPECT_EQ(colour.blue, 40);

    Type({"1", "2", "3"}, 27);
    EXPECT_FALSE(DoPickerColourDialog(nullptr, &colour));
    EXPECT_EQ(colour.red, 200);
    EXPECT_EQ(colour.green, 255);
    EXPECT_EQ(colour.blue, 40);
}

}  // namespace
