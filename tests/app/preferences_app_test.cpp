// The application settings of the preferences dialog in the running program (offscreen windows):
// read from preference file 20 into their owners' setters, edited in the dialog, written back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "engine/media_server_device.h"
#include "liveinput/frame_grabber_settings.h"
#include "liveinput/framestore.h"
#include "liveinput/video_input.h"
#include "platform/toolbox/toolbox.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::unsetenv("DISPLAY");
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        ASSERT_TRUE(WireProgram());
        LoadPreferencesFile(kPrefsSettings);
        layersBefore_ = SetMaxOrvLayers(1, 0);
        ResetRows();
    }
    void TearDown() override {
        SetPreferencesDialogScript(nullptr);
        SetMaxOrvLayers(2, layersBefore_);
        SetStartupDelay(2, 0);
        ResetRows();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }
    static void ResetRows() {
        int count = 0;
        ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
        for (int i = 0; i < count; ++i) {
            rows[i].currentKeyText.clear();
            rows[i].currentIndex = 0;
            rows[i].controlValue = 0;
        }
    }
    static ONE_APP_PREFERENCE* Row(const char* signature) {
        int count = 0;
        ONE_APP_PREFERENCE* rows = AppPreferenceRows(&count);
        for (int i = 0; i < count; ++i)
            if (std::strcmp(rows[i].signature, signature) == 0) return &rows[i];
        return nullptr;
    }
    static std::string Stored(const char* key) {
        char text[600] = {};
        return GetCStringPreferences(kPrefsSettings, key, text, 512) ? text : "<none>";
    }

    orvtest::TempDir dir_;
    std::string savedDisplay_;
    int16_t layersBefore_ = 0;
};

TEST_F(Preferences, StoredTextsReachTheirSettersAndUnknownTextsApplyTheFirstRow) {
    int count = 0;
    AppPreferenceRows(&count);
    EXPECT_EQ(count, 19);
    struct Case {
        const char* stored;
        long delay;
    };
    for (const Case& c : {Case{"30", 30}, Case{"10", 10}, Case{"45", 0}, Case{"Off", 0}}) {
        ResetRows();
        SetStartupDelay(2, 99);
        SaveCStringPreferences(kPrefsSettings, "startup/delay", c.stored);
        ShellToolkit().AppStartupLoadAppPreferencesForPreferenceDialog();
        EXPECT_EQ(ShellToolkit().SetStartupDelay(1, 0), c.delay) << c.stored;
    }
    SaveCStringPreferences(kPrefsSettings, "Graphics/OpenWhiteMode", "FORCEBLACK");
    SaveIntegerPreferences(kPrefsSettings, "Main/MaxLayers", 6);
    LoadAppPreferences();
    EXPECT_EQ(OpenWhiteMode(1, 0), 2);
    EXPECT_EQ(SetMaxOrvLayers(1, 0), 6) << "an integer row gives the stored number to its setter";
    OpenWhiteMode(2, 0);
}

TEST_F(Preferences, TheShutDownWritesOnlyTheSettingsSavedFromTheirSetters) {
    SaveCStringPreferences(kPrefsSettings, "startup/delay", "10");
    LoadAppPreferences();
    ShellToolkit().AppStartupSaveAppPreferencesForPreferenceDialog();
    EXPECT_EQ(Stored("OpenGL/xxxMultiprocessingEnable"), "OFF") << "saved from its setter";
    EXPECT_EQ(Stored("startup/delay"), "10") << "kept as loaded";
    EXPECT_EQ(Stored("VideoInput/LFGInputSize"), "<none>") << "an unsupported setting is not written";
}

short gScriptedItem = 0;
int gScriptedClicks = 0;

TEST_F(Preferences, TheDialogSavesOnOKAndCancelLeavesEverythingAsItWas) {
    SaveIntegerPreferences(kPrefsSettings, "Main/MaxLayers", 4);
    LoadAppPreferences();
    const int16_t layers = SetMaxOrvLayers(1, 0);
    ASSERT_GE(layers, 1);
    ASSERT_LT(layers, 32);

    // Cancel after changing the layer count: nothing is stored, the setter keeps its value.
    gScriptedItem = PreferenceControlItem("men1");
    gScriptedClicks = 1;
    SetPreferencesDialogScript([](DialogPtr d, int pass) -> short {
        EXPECT_EQ(d, PreferencesDialog());
        if (pass < gScriptedClicks) return gScriptedItem;
        return 2;
    });
    EXPECT_EQ(DoTestPreferencesDialog(), 0);
    EXPECT_EQ(SetMaxOrvLayers(1, 0), layers);
    int32_t stored = -1;
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "Main/MaxLayers", &stored));
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(PreferencesDialog(), nullptr);

    // OK after the same change: the next number is stored and applied; the frame-grabber size
    // pop-up (supported by its setter) showed its first row and OK wrote that row's key text.
    SetPreferencesDialogScript([](DialogPtr d, int pass) -> short {
        if (pass == 0) {
            const platform::DialogItem* lfg = d->Item(PreferenceControlItem("lfSZ"));
            EXPECT_TRUE(lfg->enabled);
            EXPECT_EQ(Row("lfSZ")->controlValue, 1);
        }
        if (pass < gScriptedClicks) return gScriptedItem;
        return 1;
    });
    EXPECT_EQ(DoTestPreferencesDialog(), 1);
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "Main/MaxLayers", &stored));
    EXPECT_EQ(stored, layers + 1);
    EXPECT_EQ(SetMaxOrvLayers(1, 0), layers + 1);
    EXPECT_EQ(Stored("VideoInput/LFGInputSize"), "LFGPAL384x288");
    EXPECT_EQ(Stored("Graphics/OpenWhiteMode"), "USEFILES");
}

TEST_F(Preferences, ACheckBoxTogglesAndOKStoresItsKeyText) {
    LoadAppPreferences();
    gScriptedItem = PreferenceControlItem("PRsn");
    SetPreferencesDialogScript([](DialogPtr, int pass) -> short { return pass == 0 ? gScriptedItem : 1; });
    EXPECT_EQ(DoTestPreferencesDialog(), 1);
    EXPECT_EQ(Stored("Saving/SavePresetMode"), "SAVEONPRESETCLOSE");
}

// The dialog's list of control-panel kinds (a list control bound to the device framework's view):
// drawn with the dialog, and a click in a one-instance kind's On/Off cell turns it on or off.
TEST_F(Preferences, TheDeviceListShowsTheKindsAndTogglesOneInstanceKinds) {
    LoadAppPreferences();
    // The panel kinds as the start-up declares them, with their stored counts.
    ResetControlPanelRegistry();
    RegisterAllControlPanelDevices();
    LoadControlPanelEnablePrefs();
    // The first kind of the list that runs at most one instance, and its row.
    static short gRow = -1, gCode = 0;
    gRow = -1;
    short r = 0;
    for (LISTNODE* n = GetEditableControlPanelsList()->head; n; n = n->next, ++r) {
        const auto* node = static_cast<const CONTROL_PANEL_NODE*>(n->element());
        if (node->maximum == 1) {
            gRow = r;
            gCode = node->code;
            break;
        }
    }
    ASSERT_GE(gRow, 0) << "no one-instance kind in the list";
    static short gBefore = 0;
    gBefore = GetNumberControlPanelDevices(gCode);
    static short gListItem = 0;
    static int gInk = 0;
    SetPreferencesDialogScript([](DialogPtr d, int pass) -> short {
        gListItem = platform::FindItemByControlID(d, 0x6465764C, 0);
        if (gListItem == 0) return 2;
        const platform::DialogItem* list = d->Item(gListItem);
        if (pass == 0) {
            // The list was drawn with the dialog: titles and rows put ink in it.
            gInk = 0;
            for (int v = list->rect.top + 2; v < list->rect.top + 120; ++v)
                for (int h = list->rect.left + 2; h < list->rect.right - 2; h += 2) {
                    const uint32_t p = d->GetPort().PixelAt(h, v);
                    gInk += ((p >> 16) & 255) < 0x60 && ((p >> 8) & 255) < 0x60 && (p & 255) < 0x60;
                }
        }
        if (pass < 2) {
            // The middle of the kind's On/Off cell (below the 16-pixel header, 12-pixel rows).
            const platform::TbPoint local{static_cast<short>(list->rect.top + 16 + 12 * gRow + 6),
                                          static_cast<short>(list->rect.left + 20)};
            platform::WarpMouse(d->ToGlobal(local));
            if (pass == 0) return gListItem;
            EXPECT_NE(GetNumberControlPanelDevices(gCode) > 0, gBefore > 0) << "the first click toggled it";
            return gListItem;
        }
        return 1;
    });
    EXPECT_EQ(DoTestPreferencesDialog(), 1);
    ASSERT_NE(gListItem, 0) << "the dialog has the list";
    EXPECT_GT(gInk, 20);
    EXPECT_EQ(GetNumberControlPanelDevices(gCode) > 0, gBefore > 0) << "the second click toggled it back";
    SetNumberControlPanelDevices(gCode, gBefore);
    ResetControlPanelRegistry();
}

// The live inputs' rows: the stored settings reach the video-input, frame-grabber and frame-store
// setters (the channel count clamped to 20, a negative one too; the frame-grabber count to 1..20), the
// rows are enabled, and OK writes back what the setters hold.
TEST_F(Preferences, TheLiveInputRowsReachTheirSettersAndOKWritesThemBack) {
    struct Case {
        int32_t stored;
        long videoChannels;
        long frameGrabberInputs;
    };
    for (const Case& c : {Case{4, 4, 4}, Case{35, 20, 20}, Case{-1, 20, 1}, Case{20, 20, 20}}) {
        ResetRows();
        SaveIntegerPreferences(kPrefsSettings, "VideoInput/MaxActiveInputs", c.stored);
        SaveIntegerPreferences(kPrefsSettings, "VideoInput/LFGMaxActiveInputs", c.stored);
        LoadAppPreferences();
        EXPECT_EQ(SetMaxActiveVideoInputs(1, 0), c.videoChannels) << c.stored;
        EXPECT_EQ(GetTotalActiveSGMultiChannelInputs(), c.videoChannels) << c.stored;
        EXPECT_EQ(SetLFGMaxActiveVideoInputs(1, 0), c.frameGrabberInputs) << c.stored;
    }
    SaveIntegerPreferences(kPrefsSettings, "VideoInput/MaxActiveInputs", 6);
    SaveCStringPreferences(kPrefsSettings, "Framestore/Enable", "ON");
    SaveCStringPreferences(kPrefsSettings, "Framestore/sizes", "768x576_120");
    SaveCStringPreferences(kPrefsSettings, "VideoInput/LFGInputSize", "LFGNTSC160x120");
    SaveCStringPreferences(kPrefsSettings, "VideoInput/LFGDirectEnable", "ON");
    ResetRows();
    LoadAppPreferences();
    EXPECT_EQ(FrameStoreMode(1, 0), 1);
    EXPECT_EQ(FrameStoreSizeMode(1, 0), 10);
    EXPECT_EQ(SetLFGInputSize(1, 0), 5);
    EXPECT_EQ(SetLFGDirectMode(1, 0), 1);
    EXPECT_EQ(SetLFGBlueCutMode(1, 0), 0);

    SetPreferencesDialogScript([](DialogPtr d, int) -> short {
        for (const char* sig : {"VImx", "lfCT", "frST", "frSZ", "lfSZ", "lfgD"})
            EXPECT_TRUE(d->Item(PreferenceControlItem(sig))->enabled) << sig;
        return 1;
    });
    EXPECT_EQ(DoTestPreferencesDialog(), 1);
    int32_t channels = 0;
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "VideoInput/MaxActiveInputs", &channels));
    EXPECT_EQ(channels, 6);
    EXPECT_EQ(Stored("Framestore/Enable"), "ON");
    EXPECT_EQ(Stored("Framestore/sizes"), "768x576_120");
    EXPECT_EQ(Stored("VideoInput/LFGInputSize"), "LFGNTSC160x120");
    EXPECT_EQ(Stored("VideoInput/LFGDirectEnable"), "ON");

    SetMaxActiveVideoInputs(2, 20);
    ResetFrameGrabberSettingsForTest();
    ResetFrameStoreForTest();
}

}  // namespace
