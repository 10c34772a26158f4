// The splash and the message window of the running program (offscreen windows).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/message_window.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied before the variable is removed, because the pointer from getenv may
        // not survive that. An empty DISPLAY counts as unset and is not put back.
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::unsetenv("DISPLAY");
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        ASSERT_TRUE(WireProgram());
        ResetMessageWindow();
    }
    void TearDown() override {
        // The window is reset while the program is still wired, the reverse of the order in SetUp.
        ResetMessageWindow();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }
    // What the program's start-up calls.
    static void Wait(short code, const char* text) { ShellToolkit().WaitMessage(code, text); }
    // 0 stands for no window, so one comparison checks both that a window is open and which
    // template it came from.
    static short ShownDialog() { return MessageWindowDialog() ? MessageWindowDialog()->templateId : 0; }
    // The marker keeps a missing window apart from an empty text, which the splash really has at
    // first.
    static std::string Shown(short item) {
        return MessageWindowDialog() ? platform::GetItemText(MessageWindowDialog(), item) : "<closed>";
    }

    orvtest::TempDir dir_;
    std::string savedDisplay_;
};

TEST_F(MessageWindow, TheSplashShowsEachStepUntilStartUpEndsThenTheMessageWindowTakesOver) {
    Wait(1, nullptr);
    EXPECT_EQ(ShownDialog(), 255);
    EXPECT_TRUE(MessageWindowDialog()->Visible());
    EXPECT_EQ(Shown(2), "");
    // The picture's three lines (name, what the program is, version) each lie inside the grey
    // picture: light text pixels in each 20-pixel band, the first one included.
    {
        platform::Window* w = MessageWindowDialog();
        const platform::DialogItem* picture = w->Item(4);
        ASSERT_NE(picture, nullptr);
        // Band 0 covers the picture's top 20 pixel rows, band 1 the next 20 and band 2 the 20
        // after that.
        for (int band = 0; band < 3; ++band) {
            int light = 0;
            for (int v = picture->rect.top + band * 20; v < picture->rect.top + band * 20 + 20; ++v)
                for (int h = picture->rect.left; h < picture->rect.right; ++h)
                    if ((w->GetPort().PixelAt(h, v) & 0xFFu) > 0xC0u) ++light;
            EXPECT_GT(light, 40) << "text line " << band + 1 << " of the splash picture";
        }
    }
    Wait(3, "Starting up Serial Ports");
    EXPECT_EQ(Shown(2), "Starting up Serial Ports");
    // Code 5 turns a count and a total into a percentage: 3 of 4 reads 75%. A total of 0, as in
    // the next call, reads 100% instead of being divided by.
    WaitMessage(5, nullptr, 3, 4);
    EXPECT_EQ(Shown(2), "75%");
    WaitMessage(5, nullptr, 1, 0);
    EXPECT_EQ(Shown(2), "100%");
    Wait(2, "Scanning");
    EXPECT_EQ(Shown(2), "Scanning");
    // With no text, code 2 falls back to its own prompt.
    Wait(2, nullptr);
    EXPECT_EQ(Shown(2), "Press 'ESC'  to Abort");
    Wait(6, nullptr);
    EXPECT_EQ(ShownDialog(), 255) << "the splash stays until start-up ends";

    // Code 8 ends the splash, which code 6 left open. From here code 3 opens dialog 134, whose
    // text is item 1 rather than item 2, and code 6 does close it.
    Wait(8, nullptr);
    EXPECT_EQ(ShownDialog(), 0);
    Wait(3, "Loading Show");
    EXPECT_EQ(ShownDialog(), 134);
    EXPECT_EQ(Shown(1), "Loading Show");
    Wait(6, nullptr);
    EXPECT_EQ(ShownDialog(), 0);
    Wait(3, "Saving Preferences");
    EXPECT_EQ(ShownDialog(), 134) << "a message after a close makes the window again";
}

TEST_F(MessageWindow, DisabledMessagesShowNothingUntilEnabledAgain) {
    Wait(8, nullptr);
    Wait(3, "one");
    // Code 50 closes the open window as well as blocking later ones; both text and progress
    // messages are then dropped until code 51.
    Wait(50, nullptr);
    EXPECT_EQ(ShownDialog(), 0);
    Wait(3, "two");
    WaitMessage(5, nullptr, 1, 2);
    EXPECT_EQ(ShownDialog(), 0);
    Wait(51, nullptr);
    Wait(3, "three");
    EXPECT_EQ(Shown(1), "three");
    // These codes must leave an open window and its text as they are.
    for (short code : {4, 9, -1}) Wait(code, "ignored");
    EXPECT_EQ(Shown(1), "three");
}

}  // namespace

// A worker thread's progress (the web server saving the user texts' file) neither opens, changes
// nor closes the window the main thread draws: closing it under the drawing crashed the program.
TEST_F(MessageWindow, AWorkerThreadsMessagesLeaveTheWindowAlone) {
    Wait(8, nullptr);
    Wait(3, "Saving Show");
    ASSERT_NE(MessageWindowDialog(), nullptr);
    // The three calls cover a change of text and both ways of closing, each of which works from
    // the main thread.
    std::thread worker([] {
        WaitMessage(3, "Loading :VisFXText", 0, 0);
        WaitMessage(6, nullptr, 0, 0);
        WaitMessage(8, nullptr, 0, 0);
    });
    // Joining first means every worker call has finished before the window is checked.
    worker.join();
    EXPECT_EQ(ShownDialog(), 134) << "still open";
    EXPECT_EQ(Shown(1), "Saving Show") << "the worker's text is not shown";
    // The main thread can still close the window, so the worker's calls were ignored without
    // blocking later ones.
    Wait(8, nullptr);
    EXPECT_EQ(ShownDialog(), 0);
    // With no window open, this covers the remaining case, a worker's message that would otherwise
    // create one.
    std::thread opener([] { WaitMessage(3, "from a worker", 0, 0); });
    opener.join();
    EXPECT_EQ(ShownDialog(), 0) << "a worker opens no window";
}
