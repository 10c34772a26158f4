// Editing an audio cue in the cue list's cells, on the offscreen toolkit with the program's own
// pop-up menus, in-place time editor, drag fader and file dialog (answered by a script): the
// channel cell toggles channels, the command cell picks the command in its first 64 pixels and
// edits the command's own value further right.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "core/logs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/services.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/audio_panels.h"
#include "devices/media/register.h"
#include "sequencer/fileref.h"
#include "sequencer/queues.h"
#include "shell/filedialogs.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "shell/window/WindowContents.h"
#include "support/movie_players.h"
#include "support/popup_menus.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

constexpr short kMenuRow = 18;

std::string gChosenFile, gOfferedFile;
bool AnswerChosenFile(FileDialogKind, std::string* path) {
    gOfferedFile = *path;
    if (gChosenFile.empty()) return false;
    *path = gChosenFile;
    return true;
}

class AudioCueCells : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        orvtest::RegisterMediaDevicesAsTheProgramDoes();
        SetCoreAudioCandidatesForTests(
            {CoreAudioCandidate{platform::audio::AudioBackendKind::None, 44100, 2, 512, true, "Test"}});
        const PanelKindRow* row = PanelKinds().Find(kPanelCoreAudio);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kCAPanelKind, 4), 1);
        InitCADevice();
        ASSERT_EQ(GetNumCA(), 4);
        window_ = platform::NewToolboxWindow(platform::MakeRect(100, 100, 700, 300), "", platform::WindowStyle::kPlain, true);
        ASSERT_NE(window_, nullptr);
        window_->Show();
        platform::SetCurrentPort(&window_->GetPort());
        gChosenFile.clear();
        SetFileDialogScript(&AnswerChosenFile);
    }
    void TearDown() override {
        SetFileDialogScript(nullptr);
        if (window_ != nullptr && platform::WindowAlive(window_)) platform::DisposeToolboxWindow(window_);
        ResetCADeviceForTests();
        orvtest::UnregisterMediaDevices();
        ToolkitTest::TearDown();
    }
    static THE_SEQ_CUE Cue(short command, uint32_t mask = 1) {
        THE_SEQ_CUE c{};
        c.DeviceType = kCAChannelDevice;
        c.Command = command;
        c.lData5 = static_cast<int32_t>(mask);
        return c;
    }
    // The pointer where the click that opens the editor was: `dx` right of the cell's left edge.
    void PointAt(short dx) { platform::WarpMouse(G(window_, cell.left + dx, cell.top + 5)); }
    // Keys 40 ms apart from now.
    static void Keys(const std::vector<uint8_t>& keys) {
        double t = platform::ScriptNowMs() + 50;
        for (uint8_t k : keys) platform::ScriptKey(t += 40, k);
    }
    // The press that opened a menu over the cell, a drag `rows` rows below the item that opens
    // under the cell's corner, and the release there.
    void ChooseRowsBelow(int rows) {
        const Point corner = G(window_, cell.left, cell.top);
        orvtest::ScriptPressDragRelease(corner, Point{static_cast<short>(corner.v + rows * kMenuRow + 2),
                                                      static_cast<short>(corner.h + 10)});
        while (!platform::MouseButtonIsDown()) {
        }
    }
    // A press on the cell's corner and the release right of the pop-up that opens there: nothing
    // chosen. Answers what the cell answered; the menu shown is platform::LastPopUpMenu().
    short ChooseNothing(THE_SEQ_CUE* cue) {
        const Point corner = G(window_, cell.left, cell.top);
        const Point right{static_cast<short>(corner.v + 2), static_cast<short>(corner.h + 400)};
        orvtest::ScriptPressDragRelease(corner, right);
        while (!platform::MouseButtonIsDown()) {
        }
        const short result = GetEditType(2, cue, &cell);
        EXPECT_LT(platform::LastPopUpBounds().right, right.h) << "the release was on the menu";
        return result;
    }
    // The item (0-based) of the last pop-up that lay under the press at the cell's corner.
    short ItemUnderTheCorner() const {
        const Point corner = G(window_, cell.left, cell.top);
        return static_cast<short>(platform::LastPopUpFirstShown() +
                                  (corner.v - platform::LastPopUpBounds().top) / platform::LastPopUpRowHeight());
    }
    // Opens the command pop-up once choosing nothing, then chooses `name` from it by its row
    // relative to the item that opens under the press; answers what the cell answered.
    short ChooseCommand(THE_SEQ_CUE* cue, const std::string& name) {
        const short command = cue->Command;
        EXPECT_EQ(ChooseNothing(cue), 0);
        EXPECT_EQ(cue->Command, command) << "choosing nothing leaves the command";
        const std::vector<std::string> items = orvtest::LastPopUpMenuItems();
        size_t target = 0;
        while (target < items.size() && items[target] != name) ++target;
        EXPECT_LT(target, items.size()) << name << " is not offered";
        ChooseRowsBelow(static_cast<int>(target) - ItemUnderTheCorner());
        const short result = GetEditType(2, cue, &cell);
        EXPECT_EQ(orvtest::LastPopUpMenuItems(), items);
        return result;
    }
    // A press on the cell, the pointer moved up by `up` pixels while held, and the release.
    void DragUp(short dx, short up) {
        const Point start = G(window_, cell.left + dx, cell.top + 5);
        double t = platform::ScriptNowMs() + 5;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t;
        s.where = start;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kDown;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t + 60;
        s.where = Point{static_cast<short>(start.v - up), start.h};
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kUp;
        s.atMs = t + 120;
        platform::ScriptInput(s);
        while (!platform::MouseButtonIsDown()) {
        }
        platform::FlushEvents(1u << platform::kEvMouseDown);
    }
    std::string Sound(const char* name, double seconds = 1) {
        const std::string path = (dir.path() / name).string();
        const std::string command = "sox -n -r 44100 -b 16 -c 2 '" + path + "' synth " + std::to_string(seconds) +
                                    " sine 440 2>/dev/null";
        return std::system(command.c_str()) == 0 ? path : "";
    }
    static bool Logged(const std::string& text) {
        if (ONE_LOG* log = findLog(kLogStartup))
            for (const std::string& line : CopyLogLines(log))
                if (line.find(text) != std::string::npos) return true;
        return false;
    }

    platform::Window* window_ = nullptr;
    Rect cell = platform::MakeRect(20, 40, 420, 58);
};

// The channel cell lists " 1" .. " 4" with every selected channel checked; the chosen channel
// is toggled in the mask, nothing chosen leaves it.
TEST_F(AudioCueCells, TheChannelCellTogglesTheChosenChannel) {
    THE_SEQ_CUE cue = Cue(2, (1u << 1) | (1u << 3));
    struct Step {
        int rowsBelow;  // below the first checked channel, which opens under the cell
        short result;
        uint32_t mask;
    } steps[] = {
        {1, 4, (1u << 1) | (1u << 2) | (1u << 3)},  // channel 3 joins
        {0, 4, (1u << 2) | (1u << 3)},              // channel 2 leaves
        {-2, 4, (1u << 0) | (1u << 2) | (1u << 3)}, // channel 1 joins (above the first checked)
        {9, 0, (1u << 0) | (1u << 2) | (1u << 3)},  // released past the menu: nothing
    };
    for (const Step& s : steps) {
        const uint32_t before = static_cast<uint32_t>(cue.lData5);
        ChooseRowsBelow(s.rowsBelow);
        EXPECT_EQ(GetEditType(7, &cue, &cell), s.result) << s.rowsBelow;
        EXPECT_EQ(static_cast<uint32_t>(cue.lData5), s.mask) << s.rowsBelow;
        const platform::Menu& shown = platform::LastPopUpMenu();
        ASSERT_EQ(shown.items.size(), 4u);
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(shown.items[static_cast<size_t>(ch)].text, " " + std::to_string(ch + 1));
            EXPECT_EQ(shown.items[static_cast<size_t>(ch)].mark != 0, (before & (1u << ch)) != 0) << ch;
        }
    }
    EXPECT_EQ(CAChannelsText(cue), "1+3+4");
}

// Within 64 pixels the command cell offers the device's named commands (never 5 and 8) and
// takes the one chosen; the cue's other fields stay.
TEST_F(AudioCueCells, TheCommandCellPicksTheCommand) {
    THE_SEQ_CUE cue = Cue(2, 0x5);
    cue.CueEnd = ENCODED_SMPTE_FRAME{0, 0, 3, 0};
    EXPECT_NE(ChooseCommand(&cue, "Loop On"), 0);
    EXPECT_EQ(cue.Command, 9);
    EXPECT_EQ(cue.lData5, 0x5);
    std::vector<std::string> named;
    for (const std::string& item : orvtest::LastPopUpMenuItems())
        if (!item.empty() && item != "-" && item[0] != '(') named.push_back(item);
    // The device list keeps a kind's commands sorted by name.
    EXPECT_EQ(named, (std::vector<std::string>{"Goto", "Goto Zero", "Load", "Loop Off", "Loop On", "Mute Off", "Mute On", "Play",
                                               "Stop", "Volume"}));
    // The command now chosen opens checked under the press; choosing nothing keeps it.
    EXPECT_EQ(ChooseNothing(&cue), 0);
    EXPECT_EQ(cue.Command, 9);
    const platform::Menu& shown = platform::LastPopUpMenu();
    const size_t under = static_cast<size_t>(ItemUnderTheCorner());
    ASSERT_LT(under, shown.items.size());
    EXPECT_EQ(shown.items[under].text, "Loop On");
    EXPECT_NE(shown.items[under].mark, 0);
    // Right of the command a command with nothing to edit edits nothing: no pop-up takes the
    // press, which a pop-up would track until its release.
    PointAt(150);
    const Point press = G(window_, cell.left + 150, cell.top + 5);
    orvtest::ScriptPressDragRelease(press, press);
    while (!platform::MouseButtonIsDown()) {
    }
    EXPECT_EQ(GetEditType(2, &cue, &cell), 0);
    EXPECT_TRUE(platform::MouseButtonIsDown()) << "a pop-up took the press";
    EXPECT_EQ(cue.Command, 9);
    while (platform::MouseButtonIsDown()) {
    }
    platform::FlushEvents((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp));
}

// A Load cue's file is chosen in the file dialog; a file without sound is refused with a log
// line and Cancel leaves the cue's file. The chosen file plays once the cue fires.
TEST_F(AudioCueCells, ALoadCueTakesTheChosenSoundFile) {
    if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    const std::string first = Sound("first take.aiff"), second = Sound("second.wav");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::string text = (dir.path() / "notes.aiff").string();
    std::ofstream(text) << "not a sound at all\n";

    THE_SEQ_CUE cue = Cue(4, 0x2);
    PointAt(120);
    auto file = [&]() -> std::string {
        const auto* spec = static_cast<const FILE_SPEC*>(cue.SpecialCueData);
        return spec ? spec->path() : "";
    };
    struct Case {
        std::string answer;
        std::string kept;
        bool logged;
    } cases[] = {
        {first, first, false},
        {text, first, true},  // refused: the cue keeps its file
        {"", first, false},   // Cancel
        {second, second, false},
    };
    for (const Case& c : cases) {
        gChosenFile = c.answer;
        const std::string offered = file();
        EXPECT_EQ(GetEditType(2, &cue, &cell), 4);
        EXPECT_EQ(gOfferedFile, offered) << "the dialog opens on the cue's file";
        EXPECT_EQ(file(), c.kept) << c.answer;
        if (c.logged) {
            EXPECT_TRUE(Logged("notes.aiff\" has no sound to play")) << c.answer;
        }
    }
    // The edited cue loads its file into channel 2 when it fires.
    gChosenFile = first;
    ASSERT_EQ(GetEditType(2, &cue, &cell), 4);
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    CAControlOut(&cue);
    for (int i = 0; i < 100 && GetCAChannel(1)->file.empty(); ++i) {
        CANullProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    EXPECT_EQ(GetCAChannel(1)->file, first);
    EXPECT_EQ(CAPanelItemText(1, kCAItemFile), "first take.aiff");
    std::unique_ptr<FILE_SPEC>(static_cast<FILE_SPEC*>(cue.SpecialCueData)).reset();
}

// Goto edits its locate time in place; Volume edits the level with the drag fader left of 114
// pixels and the fade time right of it.
TEST_F(AudioCueCells, GotoAndVolumeEditTheirTimesAndLevel) {
    THE_SEQ_CUE go = Cue(6);
    PointAt(66);  // on the tens of hours of the time that opens at 64
    Keys({platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, '1', '2', 13});
    EXPECT_EQ(GetEditType(2, &go, &cell), 0);
    EXPECT_EQ(go.CueEnd.hours, 0);
    EXPECT_EQ(go.CueEnd.mins, 0);
    EXPECT_EQ(go.CueEnd.secs, 12);

    THE_SEQ_CUE volume = Cue(7);
    volume.Data1 = 200;
    DragUp(80, 50);
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.Data1, 250);
    // A level read from a show file above full: the fader starts at full and cannot go past it.
    volume.Data1 = 1000;
    DragUp(80, 40);
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.Data1, 512);
    DragUp(80, -12);
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.Data1, 500);

    PointAt(116);  // the fade time opens at 114
    Keys({platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, '3', 13});
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.CueEnd.secs, 3);
    EXPECT_EQ(volume.Data1, 500) << "the level stays";
    // The edited cue fades channel 1 to 500 over 3 seconds: 120 steps.
    CAControlOut(&volume);
    for (int i = 0; i < 60; ++i) CARealTime();
    EXPECT_GT(GetCAChannel(0)->volume.load(), 0);
    EXPECT_LT(GetCAChannel(0)->volume.load(), 500);
    for (int i = 0; i < 61; ++i) CARealTime();
    EXPECT_EQ(GetCAChannel(0)->volume.load(), 500);
}

// In the command column as the cue list opens it (113 pixels) a Volume cue's name, level and
// fade time each have a part that a click reaches: the command before 30, the level before 76,
// the fade time after.
TEST_F(AudioCueCells, ANarrowCommandCellReachesLevelAndFadeTime) {
    cell = platform::MakeRect(20, 40, 133, 58);
    THE_SEQ_CUE volume = Cue(7);
    volume.Data1 = 100;
    PointAt(78);  // on the first digit of the time that opens at 76
    Keys({platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, '2', 13});
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.CueEnd.secs, 2);
    EXPECT_EQ(volume.Data1, 100);
    DragUp(50, 20);
    EXPECT_EQ(GetEditType(2, &volume, &cell), 1);
    EXPECT_EQ(volume.Data1, 120);
    PointAt(20);
    EXPECT_NE(ChooseCommand(&volume, "Goto"), 0);
    EXPECT_EQ(volume.Command, 6);
    struct Case {
        ENCODED_SMPTE_FRAME time;
        const char* text;
    } cases[] = {{{0, 0, 3, 0}, "3.0s"}, {{0, 1, 30, 60}, "90.5s"}, {{1, 0, 0, 0}, "60m"}, {{0, 0, 0, 0}, "0.0s"}};
    for (const Case& c : cases) EXPECT_EQ(CAShortTimeText(c.time), c.text);
}

// A controller value scales the Volume cue's level by the range; an empty or upside-down range
// leaves it.
TEST_F(AudioCueCells, AControllerValueSetsTheLevel) {
    struct Case {
        short minimum, maximum, value, command;
        int16_t level;
    } cases[] = {{0, 127, 127, 7, 512}, {0, 127, 64, 7, 258}, {5, 5, 3, 7, 77}, {10, 0, 3, 7, 77}, {0, 127, 127, 6, 77}};
    for (const Case& c : cases) {
        THE_SEQ_CUE cue = Cue(c.command);
        cue.Data1 = 77;
        short range[3] = {c.minimum, c.maximum, c.value};
        cue.InputRange = range;
        GetEditType(10, &cue, nullptr);
        EXPECT_EQ(cue.Data1, c.level) << c.minimum << ".." << c.maximum << " " << c.value;
        cue.InputRange = nullptr;
    }
}

}  // namespace

namespace {

// The master panel's Driver and Get Info buttons do nothing: a press sends no cue and opens
// nothing, where the same press on a channel panel's Play plays the channel.
TEST_F(AudioCueCells, TheMasterPanelButtonsDoNothing) {
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    // Start-up opens the panels once a run; after an earlier test they are opened here.
    for (WINDOWDEF* panel : {CAMasterWindowDef(), CAChannelWindowDef()})
        if (panel->dialog == nullptr) OpenCAPanel(panel);
    DialogPtr master = CAMasterWindowDef()->dialog;
    DialogPtr channel = CAChannelWindowDef()->dialog;
    ASSERT_NE(master, nullptr);
    ASSERT_NE(channel, nullptr);
    const size_t logged = logLines.size();
    for (short item : {1, 2}) {
        ASSERT_TRUE(ClickItem(master, item));
        ReadMidiInputConvertToCues();
        EXPECT_EQ(platform::FrontToolboxWindow(), master) << "nothing opened over the panel";
        for (int16_t ch = 0; ch < 4; ++ch) EXPECT_FALSE(IsCAPlaying(ch)) << item;
    }
    EXPECT_EQ(logLines.size(), logged);
    ASSERT_TRUE(ClickItem(channel, kCAItemPlay));
    ReadMidiInputConvertToCues();
    EXPECT_TRUE(IsCAPlaying(0));
}

}  // namespace

namespace {

// A press on a channel panel's file name asks for a file and sends a Load cue through the
// control-panel queue: the tick that takes the cue later still finds its file (the program
// crashed here once), and the channel loads it.
TEST_F(AudioCueCells, APanelFilePressLoadsTheChosenFileOnTheNextTick) {
    if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    const std::string path = Sound("a rather long name for a sound file of the panel.aiff");
    ASSERT_FALSE(path.empty());
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    if (CAChannelWindowDef()->dialog == nullptr) OpenCAPanel(CAChannelWindowDef());
    DialogPtr channel = CAChannelWindowDef()->dialog;
    ASSERT_NE(channel, nullptr);
    gChosenFile = path;
    ASSERT_TRUE(ClickItem(channel, kCAItemFile));
    // Whatever the main thread allocates before the tick runs must not disturb the queued cue.
    std::vector<std::string> churn;
    for (int i = 0; i < 64; ++i) churn.emplace_back(200, static_cast<char>('a' + i % 26));
    ReadMidiInputConvertToCues();
    for (int i = 0; i < 100 && GetCAChannel(0)->file.empty(); ++i) {
        CANullProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    EXPECT_EQ(GetCAChannel(0)->file, path);
    // Cancel sends nothing.
    gChosenFile.clear();
    ASSERT_TRUE(ClickItem(channel, kCAItemFile));
    ReadMidiInputConvertToCues();
    EXPECT_EQ(GetCAChannel(0)->file, path);
}

}  // namespace
