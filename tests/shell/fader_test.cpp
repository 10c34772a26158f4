// Drag faders: the pop-up fader followed with scripted drags and arrow keys while the button is
// held, and the windowless fader's drags and digit keys.
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/Faders.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

struct Told {
    short message;
    int value;
};
std::vector<Told> gTold;
const char* gText = nullptr;
intptr_t Callback(ONE_MOVINGFADER* f, short message) {
    gTold.push_back({message, f->value});
    return message == 2 ? reinterpret_cast<intptr_t>(gText) : 0;
}

class FaderTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        gTold.clear();
        gText = nullptr;
    }
    void TearDown() override {
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    struct Step {
        Point at;
        uint16_t modifiers = 0;
        uint8_t key = 0;
    };
    // A press at `start`, then each step 60 ms apart (a move, or a key while held), then the release.
    static void Hold(Point start, const std::vector<Step>& steps) {
        double t = platform::ScriptNowMs() + 5;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t;
        s.where = start;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kDown;
        platform::ScriptInput(s);
        for (const Step& st : steps) {
            t += 60;
            if (st.key) {
                platform::ScriptKey(t, st.key, st.modifiers);
                continue;
            }
            s.kind = platform::ScriptStep::kMove;
            s.atMs = t;
            s.where = st.at;
            s.modifiers = st.modifiers;
            platform::ScriptInput(s);
        }
        s.kind = platform::ScriptStep::kUp;
        s.atMs = t + 60;
        platform::ScriptInput(s);
        while (!platform::MouseButtonIsDown()) {
        }
        // The press is the one that opened the fader: its event was taken by whoever called it.
        platform::FlushEvents(1u << platform::kEvMouseDown);
    }
    static int Count(short message) {
        int n = 0;
        for (const auto& t : gTold) n += t.message == message;
        return n;
    }
    static Point At(int v) { return Point{static_cast<short>(v), 300}; }
    Rect field = platform::MakeRect(280, 290, 330, 306);
};

TEST_F(FaderTest, OneUnitPerPixelAndReanchorPastAHundred) {
    int value = 50;
    Hold(At(300), {{At(290)}, {At(150)}, {At(280)}});
    EXPECT_EQ(NewEditMovingFader(0, &field, &value, 0, 1000, Callback, nullptr), 0);
    // 10 up, then 150 up (the pointer goes back to the start), then 20 up from there.
    EXPECT_EQ(value, 220);
    EXPECT_GT(Count(4), 3);  // asked on every pass that applies a step
    EXPECT_GT(Count(1), 3);  // the target is written on every pass
    EXPECT_EQ(platform::FrontToolboxWindow(), nullptr);  // the fader window is gone
    EXPECT_FALSE(platform::CursorHidden());
}

TEST_F(FaderTest, ValueStaysInRangeWhileTheAnchorOvershoots) {
    int value = 95;
    Hold(At(300), {{At(280)}, {At(295)}});
    NewEditMovingFader(0, &field, &value, 0, 100, Callback, nullptr);
    // 20 up gives the clamped 100; 15 back down is still 5 above the start: 95 + 5.
    EXPECT_EQ(value, 100);
    for (const auto& t : gTold) {
        if (t.message == 1) {
            EXPECT_LE(t.value, 100);
        }
    }
}

TEST_F(FaderTest, ShiftSkipsTheStepMessageAndArrowsStepByOne) {
    int value = 10;
    Hold(At(300), {{At(295), platform::kModShift}, {{}, platform::kModShift, platform::kChUp}});
    NewEditMovingFader(0, &field, &value, 0, 100, Callback, nullptr);
    EXPECT_EQ(Count(4), 0);
    // The arrow adds one to the anchor; the pointer is still 5 px up.
    EXPECT_EQ(value, 16);
}

TEST_F(FaderTest, TextFromTheCallbackAndRefusedRange) {
    int value = 3;
    gText = "Fast";
    Hold(At(300), {});
    NewEditMovingFader(0, &field, &value, 0, 10, Callback, nullptr);
    EXPECT_GE(Count(2), 1);
    gTold.clear();
    value = 7;
    EXPECT_EQ(NewEditMovingFader(0, &field, &value, 5, 5, Callback, nullptr), 0);
    EXPECT_EQ(NewGLEditMovingFader(2, &field, &value, 9, 1, Callback, nullptr), 0);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(gTold.empty());
}

TEST_F(FaderTest, WindowlessFaderIgnoresTheFirstTwoDragsAndTakesDigits) {
    int value = 100;
    Rect wide = platform::MakeRect(0, 0, 200, 20);
    Hold(Point{300, 300}, {{Point{300, 310}}, {Point{300, 320}}, {Point{300, 330}}, {Point{300, 345}}});
    NewGLEditMovingFader(1, &wide, &value, 0, 1000, Callback, nullptr);
    EXPECT_EQ(value, 125);  // the drags of +10 and +15 after the first two
    EXPECT_EQ(Count(2), 1);

    Hold(Point{300, 300}, {{{}, 0, '1'}, {{}, 0, '9'}, {{}, 0, platform::kChDown}});
    NewGLEditMovingFader(2, &wide, &value, 0, 1000, Callback, nullptr);
    EXPECT_EQ(value, 132);
}

// The wheel moves the windowless fader by its steps (scripted as text, as a headless run reads
// it), the value kept in range; wheel events count as events, so a drag right after them moves.
TEST_F(FaderTest, WindowlessFaderFollowsTheWheel) {
    Rect wide = platform::MakeRect(0, 0, 200, 20);
    auto run = [&](int value, const std::vector<std::string>& middle, const char* release = "300 300") {
        double t = platform::ScriptNowMs() + 5;
        std::string script = std::to_string(static_cast<long>(t)) + " down 300 300\n";
        for (const std::string& step : middle) script += std::to_string(static_cast<long>(t += 60)) + " " + step + "\n";
        script += std::to_string(static_cast<long>(t + 60)) + " up " + release + "\n";
        std::string error;
        EXPECT_EQ(platform::LoadInputScript(script, &error), static_cast<int>(middle.size()) + 2) << error;
        while (!platform::MouseButtonIsDown()) {
        }
        platform::FlushEvents(1u << platform::kEvMouseDown);
        NewGLEditMovingFader(2, &wide, &value, 0, 1000, Callback, nullptr);
        return value;
    };
    EXPECT_EQ(run(100, {"wheel 3", "wheel -1"}), 102);
    EXPECT_EQ(run(100, {"wheel 5000"}), 1000);
    EXPECT_EQ(run(100, {"wheel -200"}), 0);
    // Two wheel events used up the ignored first events: the drag of 10 pixels up counts.
    EXPECT_EQ(run(100, {"wheel 1", "wheel 1", "move 300 290"}, "300 290"), 112);
    std::string error;
    EXPECT_EQ(platform::LoadInputScript("10 wheel up\n", &error), -1);
    EXPECT_EQ(platform::LoadInputScript("10 wheel\n", &error), -1);
}

}  // namespace
