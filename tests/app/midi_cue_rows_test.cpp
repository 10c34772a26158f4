// The cue rows of the MIDI and timecode devices in the running program's Cue Lists window
// (offscreen windows), started on a copy of the demo settings with every such device enabled and
// a show of one row of each kind: each row shows in its own fields what its cue carries (an MSC
// cue number or SET pair, a note's length, a zero time, a Locate time, a trigger slot), at the
// places a click edits them, and not only the command's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/device_lists.h"
#include "devices/midi/midi_cue_rows.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cueline.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/cuetext.h"
#include "shell/fonts.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// One field of a cell as the row should show it: from `x` over `width` pixels (0: to the cell's
// right edge), its text, background and whether it carries the mark of a field a click edits.
struct Field {
    short x, width;
    std::string text;
    uint32_t background;
    bool editable = false;
    bool label = false;  // a label in the small font
    short icon = 0;      // a device text with its icon, over the whole cell
};

struct Row {
    const char* what;
    std::string line;  // the cue's line in the show
    std::vector<Field> device, command;
};

THE_SEQ_CUE Cue(short device, short unit, short command, short data1, short data2) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = device;
    cue.DeviceID = unit;
    cue.Command = command;
    cue.Data1 = data1;
    cue.Data2 = data2;
    return cue;
}

std::string Line(THE_SEQ_CUE cue, int second, const char* macro = nullptr) {
    cue.CueStart = ENCODED_SMPTE_FRAME{0, 0, static_cast<int16_t>(second), 0};
    cue.Macro_s = const_cast<char*>(macro);
    char line[2048];
    CueToLine(&cue, line, sizeof line);
    return "@" + std::string(line) + "\r";
}

constexpr uint32_t kName = kMidiRowNameColour, kData = kMidiRowDataColour, kLabel = kMidiRowLabelColour;

std::vector<Row> Rows() {
    THE_SEQ_CUE note = Cue(16, 0, 1, 60, 100);
    note.CueEnd = ENCODED_SMPTE_FRAME{0, 0, 1, 60};
    THE_SEQ_CUE zero = Cue(29, 0, 4, 0, 0);
    zero.CueEnd = ENCODED_SMPTE_FRAME{1, 0, 0, 0};
    THE_SEQ_CUE left = Cue(48, 0, 2, 0, 0);
    left.CueEnd = ENCODED_SMPTE_FRAME{2, 30, 0, 0};
    THE_SEQ_CUE locate = Cue(45, 0, 3, 0, 0);
    locate.CueEnd = ENCODED_SMPTE_FRAME{1, 0, 10, 60};
    const std::vector<Field> msc = {{0, 30, "MSC", kLabel, false, true}, {32, 0, "ID  1 :  Desk", kName, true}};
    return {
        {"MSC GO with a cue, list and path", Line(Cue(2, 1, 1, 1, 0), 1, "7:3:1"), msc,
         {{0, 55, "Go", kName}, {55, 0, "7:3:1", kData, true}}},
        // The demo show's line.
        {"MSC SET", "@0,2,6,1,0,0:0:2:0,0:0:0:0,MSC SET 1 to 100,*,1,7,[1$100],0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r", msc,
         {{0, 55, "Set", kName}, {55, 0, "1,100", kData, true}}},
        {"MSC FIRE", Line(Cue(2, 1, 7, 1, 12), 3), msc, {{0, 55, "Fire", kName}, {55, 0, "12", kData, true}}},
        {"MSC GO without a cue", Line(Cue(2, 1, 1, 1, 0), 4), msc, {{0, 55, "Go", kName}, {55, 0, "no Cue", kData, true}}},
        {"a note and its length", Line(note, 5),
         {{0, 30, "Midi", kLabel, false, true}, {32, 0, "1", kName, true}},
         {{0, 48, "Note", kName},
          {48, 42, " 60", kData, true},
          {92, 38, "@ 100", kData},
          {130, 40, "Length", kLabel, false, true},
          {174, 0, "  0: 0: 1: 60", kData}}},
        {"MIDI time code zero time", Line(zero, 6), {{0, 0, "Midi time code  1", kName, true}},
         {{0, 120, "Zero time", kName}, {120, 120, "  1: 0: 0:  0", kData, true}}},
        {"SMPTE reader L zero time", Line(left, 7), {{0, 0, "SMPTE (Audio) 1", kName}},
         {{0, 120, "L Zero time", kName}, {120, 120, "  2:30: 0:  0", kData, true}}},
        {"MMC Locate", Line(locate, 8), {{0, 0, "MMC 1 ", kName, true}},
         {{0, 55, "Locate", kName}, {57, 0, "  1: 0:10: 60", kData, true}}},
        {"MMC Play", Line(Cue(45, 0, 2, 0, 0), 9), {{0, 0, "MMC 1 ", kName, true}}, {{0, 55, "Play", kName}}},
        {"MIDI trigger Set Once of slot 3", Line(Cue(26, 0, 2, 2, 0), 10),
         {{0, 0, "Midi Trigger 1", kName, true, false, 5106}},
         {{0, 80, "Set Once", kName}, {80, 40, " 3", kData, true}}},
    };
}

// The cells the grid drew, as the grid gave them to the cell callback: (list row, column) ->
// the drawing record.
std::map<std::pair<short, short>, DRAWGRIDITEM> gDrawn;
GridCellProc gCueCell = nullptr;
const char* RecordingCell(GRID_ITEM* item, short columnId, uint8_t* scratch) {
    if (DRAWGRIDITEM* d = GetCurrentDrawItem(); d != nullptr && d == item) gDrawn[{item->listRow, columnId}] = *d;
    return gCueCell(item, columnId, scratch);
}

struct Seen {
    bool windowUp = false;
    int rows = 0;
    std::vector<std::string> failures;
    std::string windowPng;
};
Seen gSeen;
std::filesystem::path gPictures;

// Draws `fields` as the device framework draws a cell's fields, into `port`, for the cell of `d`.
void DrawReference(platform::Port& port, DRAWGRIDITEM d, const std::vector<Field>& fields) {
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    port.SetClipRect(d.clip);
    for (const Field& f : fields) {
        const short right = static_cast<short>(d.cell.right - d.cell.left);
        const short width = f.width == 0 || f.x + f.width > right ? static_cast<short>(right - f.x) : f.width;
        if (f.icon != 0) {
            // The icon at the field's left, vertically centred in its 17 pixels; the text after it.
            const platform::PictureResource* icon = GetColourIcon(f.icon);
            ASSERT_NE(icon, nullptr);
            GenericCommandStringDrawSubField(&d, f.editable ? 0 : 1, 0xff000000, f.background, 0, width, f.text.c_str(),
                                             0xff000000, f.background, 0, static_cast<short>(icon->width + 2), "");
            Rect r;
            r.left = static_cast<short>(d.cell.left + 2);
            r.top = static_cast<short>(d.cell.bottom - 18 + (17 - icon->height) / 2);
            r.right = static_cast<short>(r.left + icon->width);
            r.bottom = static_cast<short>(r.top + icon->height);
            DrawColourIcon(f.icon, &r, 1);
        } else if (f.label) {
            SetDFont(16);
            GenericCommandStringDraw(&d, 1 | 2, 0xff000000, f.background, f.x, width, f.text.c_str());
        } else {
            GenericCommandStringDraw(&d, f.editable ? 0 : 1, 0xff000000, f.background, f.x, width, f.text.c_str());
        }
    }
}

// The pixels of each field that differ between the window and the reference.
void Compare(const char* what, const char* column, platform::Port& window, const DRAWGRIDITEM& d,
             const std::vector<Field>& fields) {
    platform::Port reference(window.Width(), window.Height());
    DrawReference(reference, d, fields);
    const short clipRight = std::min(d.cell.right, d.clip.right);
    for (const Field& f : fields) {
        const int left = f.icon != 0 ? d.cell.left : d.cell.left + f.x;
        int right = f.icon != 0 || f.width == 0 ? d.cell.right : d.cell.left + f.x + f.width;
        right = std::min<int>(right, clipRight);
        int differ = 0, area = 0;
        for (int v = d.cell.bottom - 18; v < d.cell.bottom - 1; ++v)
            for (int h = left; h < right; ++h, ++area)
                if (window.PixelAt(h, v) != reference.PixelAt(h, v)) ++differ;
        if (area == 0 || differ != 0) {
            std::filesystem::create_directories(gPictures);
            std::ostringstream out;
            out << what << ", " << column << " field \"" << f.text << "\" at " << f.x << ": " << differ << " of " << area
                << " pixels differ";
            gSeen.failures.push_back(out.str());
            reference.SavePng((gPictures / (std::string("reference ") + what + ".png")).string());
        }
    }
}

// At the event loop's start (everything made, the start-up show loaded): the grid draws every
// row once while the cell callback records what it was given, then each cell is compared.
void CheckRows(const char* step) {
    if (std::string(step) != "EventLoop") return;
    WINDOWDEF* wd = GetCueListsWindowDef();
    GRID_VIEW* grid = GetTrackCuesList();
    gSeen.windowUp = wd != nullptr && wd->dialog != nullptr && grid->window == wd->dialog;
    if (!gSeen.windowUp) return;
    WDSizeWindow(wd, 1000, 700);
    // The interface timer's pass of the cue window, as the event loop makes it: the window takes
    // the loaded show's current list.
    EventLoopWork().CueWindowThread(0);
    GRID_COLUMN* device = ULMSearchForColumnID(grid, kCueColumnDevice);
    GRID_COLUMN* command = ULMSearchForColumnID(grid, kCueColumnCommand);
    if (device == nullptr || command == nullptr) return;
    gSeen.rows = grid->rowCount;
    gCueCell = command->cell;
    device->cell = command->cell = &RecordingCell;
    gDrawn.clear();
    WDRedrawWindowItem(wd, kCueItemGrid, 1);
    device->cell = command->cell = gCueCell;
    platform::Port& port = wd->dialog->GetPort();
    const std::vector<Row> rows = Rows();
    for (short r = 0; r < static_cast<short>(rows.size()); ++r) {
        const auto d = gDrawn.find({static_cast<short>(r + 1), kCueColumnDevice});
        const auto c = gDrawn.find({static_cast<short>(r + 1), kCueColumnCommand});
        if (d == gDrawn.end() || c == gDrawn.end()) {
            gSeen.failures.push_back(std::string(rows[r].what) + ": the row was not drawn");
            continue;
        }
        Compare(rows[r].what, "device", port, d->second, rows[r].device);
        Compare(rows[r].what, "command", port, c->second, rows[r].command);
    }
    if (!gSeen.failures.empty()) {
        gSeen.windowPng = (gPictures / "cue lists.png").string();
        port.SavePng(gSeen.windowPng);
    }
}

TEST(MidiCueRows, EachKindsRowShowsWhatItsCueCarries) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    orvtest::TempDir dir;
    // Pictures of a failure outlive the test's folder.
    gPictures = std::filesystem::temp_directory_path() / "orvanetz-midi-cue-rows";
    const std::filesystem::path app = dir.path() / "app";
    std::filesystem::create_directories(app / "Quorla Media Library");
    // The demo settings (an MSC instance of device ID 1 and the start-up show), with every MIDI
    // and timecode device enabled and the MSC instance named.
    std::ifstream in(orvtest::SourceDir() / "resources" / "demo" / "RerIzizi__Settings.xml");
    std::stringstream settings;
    settings << in.rdbuf();
    std::string xml = settings.str();
    std::string keys;
    for (const char* kind : {"MSCOutput", "GenMidi", "mtc", "smpteAudioIn", "MMC", "MidiTrigger"})
        keys += std::string("\t<key>wid/enable/") + kind + "</key>\n\t<integer>1</integer>\n";
    keys += "\t<key>msc/deviceName/0</key>\n\t<string>Desk</string>\n";
    const size_t end = xml.rfind("</dict>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, keys);
    std::ofstream(app / "RerIzizi__Settings.xml") << xml;
    std::string show = "=Track_List\r[1,MIDI rows,ABS,0,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r";
    for (const Row& row : Rows()) show += row.line;
    show += "]\r\r";
    std::ofstream(app / "Quorla Media Library" / "Demo.show", std::ios::binary) << show;

    ResetPreferencesStore();
    SetApplicationFolders(app.string());
    ASSERT_TRUE(WireProgram());
    gSeen = Seen{};
    SetStartupStepObserver(&CheckRows);
    STARTUP_OPTIONS options;
    options.registerAtExit = false;
    options.runForSeconds = 0.001;
    EXPECT_EQ(RunOrvane(options), 0);
    SetStartupStepObserver(nullptr);

    ASSERT_TRUE(gSeen.windowUp) << "the Cue Lists window is up at the event loop's start";
    EXPECT_EQ(gSeen.rows, static_cast<int>(Rows().size()));
    for (const std::string& f : gSeen.failures) ADD_FAILURE() << f << " (window in " << gSeen.windowPng << ")";

    ResetStartupStateForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
