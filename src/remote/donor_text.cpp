/*
 * Keeps the text and the settings of one donor text device and turns them into cues for two
 * layers, the background movie on layer 0 and the text on layer 1. Settings come from the
 * preferences at load and later one by one through DonorTextControl; the text comes from its file
 * or from the posted form. A changed setting sends at most one parameter to its layer, whereas
 * RunDonorTextCue sends both layers a whole cue after a load or a post. The scrolling FX is given
 * its text and settings by separate calls. The web page shows the same state, and its controls use
 * the same command numbers.
 */
#include "remote/donor_text.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "engine/media_server_device.h"
#include "layers/donor_scroll.h"
#include "layers/text_drawing.h"
#include "library/presets.h"
#include "remote/http_server.h"
#include "remote/posted_text.h"
#include "remote/web_panels.h"
#include "remote/server_panel.h"
#include "remote/web_remote.h"
#include "shell/window/WindowContents.h"

namespace orv::donor {
namespace {

// A donor list is long but not that long; a larger file is not read.
constexpr size_t kMaxDonorFile = 4 * 1024 * 1024;

// In command order: entry k belongs to command k + 1, so entry 0, the scroll speed, is command 1.
// The settings array and the page's controls rely on the same order, and moving an entry would
// give saved values to other settings.
constexpr const char* kSettingKeys[kDonorSettings] = {
    "donorText/currentScrollSpeed", "donorText/textSize",          "donorText/lineSpace",
    "donorText/textPlayMode",       "donorText/backgroundMovie",   "donorText/backgroundMoviePlayMode",
    "donorText/movieScale",         "donorText/textScale",         "donorText/movieOrientation",
    "donorText/textOrientation",    "donorText/shadowTransparency", "donorText/textFont"};
// Degrees by menu value, in the order of the page's orientation menu: "top bottom" 0, "bottom top"
// 180, "left right" 90, "right left" 270.
constexpr float orientationLookup[4] = {0, 180, 90, 270};

// The one instance's record. The web server, the tick and the main thread all reach it: the
// settings are single atomic values and the text is swapped whole under the lock.
struct DONOR_REMOTE {
    std::atomic<int16_t> remoteFlags{0};
    std::array<std::atomic<int32_t>, kDonorSettings> settings{};
    std::mutex textLock;
    // Null until the first SetText. A change puts a new string here instead of editing the old
    // one.
    std::shared_ptr<const std::string> text;
    // Starts at 1, the least that CountLines answers.
    std::atomic<int32_t> lineCount{1};
};
DONOR_REMOTE TheRemotes;
// 0 or 1 after the clamp in InitDonorTextWebRemoteDevice. At 0 neither loading nor saving touches
// the preferences, and loading runs no cue.
std::atomic<int16_t> numRemote{0};

// Takes the command number, which counts from 1: Setting(1) reads settings[0]. The number is not
// checked, so 0 must not be passed.
int32_t Setting(int type) { return TheRemotes.settings[static_cast<size_t>(type - 1)].load(); }

// Counts line feeds, with 1 as the least answer: "a\nb\nc\n" gives 3 and an empty text gives 1.
int32_t CountLines(std::string_view text) {
    int32_t n = 0;
    for (char c : text)
        if (c == '\n') ++n;
    return n < 1 ? 1 : n;
}

// The scrolling text's settings go to the FX that draws it.
void PublishScrollSettings() {
    DONOR_SCROLL_SETTINGS s;
    s.scrollSpeed = Setting(1);
    // Command 2 is saved under the key "donorText/textSize", but here and on the page it serves as
    // the line width.
    s.lineWidth = Setting(2);
    s.lineSpace = Setting(3);
    s.playMode = Setting(4);
    s.shadow = Setting(11);
    s.font = Setting(12);
    SetDonorScrollSettings(s);
}

void SetText(const std::string& text) {
    {
        // The scope ends the lock before SetDonorScrollText is called, so that call does not run
        // under it.
        std::lock_guard<std::mutex> lock(TheRemotes.textLock);
        TheRemotes.text = std::make_shared<const std::string>(text);
    }
    TheRemotes.lineCount.store(CountLines(text));
    // Both copies at once: the drawn copy follows every change of the text.
    SetDonorScrollText(text);
}

void SetDefaults() {
    // Clears all settings first, so the three values below are the ones that do not start at 0.
    // Their indexes are the command numbers less 1.
    for (auto& s : TheRemotes.settings) s.store(0);
    TheRemotes.settings[0].store(50);   // scroll speed
    TheRemotes.settings[6].store(100);  // movie scale
    TheRemotes.settings[7].store(100);  // text scale
}

// The fade type is 1 unless given; the in point of RunDonorTextCue is the one entry that passes
// another.
ONEORVANEIIICUEPARAMETER Entry(int32_t parameter, float value, int32_t fadeType = 1) {
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = parameter;
    e.fadeType = fadeType;
    e.value = value;
    return e;
}

// The page's controls: the slider and menu writers of the web pages, for this device's unit 0.
void WriteSlider(std::FILE* stream, const char* label, int command) {
    // The command number serves twice: as the command the slider sends and as the setting whose
    // present value it shows.
    InsertYUISliderOnPage(0, 0, stream, 0, 0, kDonorTextDevice, 0, command, Setting(command), label);
}

// itemsSource names a script value of the page, so the page must have written that value before
// the menu.
void WriteMenu(std::FILE* stream, const char* label, int command, const char* itemsSource) {
    InsertYUIMenuOnPage(0, 0, stream, 0, itemsSource, kDonorTextDevice, 0, command, Setting(command), label);
}

PREFS_ATTRIBUTE_KEY_VALUE KeyRow(const char* text, int32_t value) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = text;
    k.menuText = text;
    k.value = value;
    return k;
}

// The panel: the connection pane has no connection of its own to show (the page's requests are
// the web remote's), so it shows an empty connection record; the status line is the web server's.
constexpr const char* kPanelPage = "orvws/donor_text.html";
short ConnectionPane(short message, const UTMessage& m) {
    if (message == 1 && m.rect) DrawServerPanelLines(m.rect, "Connect 0.0.0.0   Time 00:00:00:00   # 0", "", "");
    return 0;
}
short StatusPane(short message, const UTMessage& m) {
    if (message == 1 && m.rect) DrawServerPanelStatus(m.rect, WebServerStatusLine().c_str());
    if (message == 3) OpenUpOrvws(kPanelPage);
    return 0;
}
short CurrentInstance(short, short) { return 0; }
short PanelUpdate(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short, short) { return 0; }
// Has static storage because the registered device record points at its window member.
SERVER_PANEL gPanel(kDonorTextPanel, ConnectionPane, StatusPane, CurrentInstance, PanelUpdate);

}  // namespace

// Entry i is the setting of command i + 1. The values are loaded one after another, so the array
// is not a snapshot of a single moment.
std::array<int32_t, kDonorSettings> GetDonorSettings() {
    std::array<int32_t, kDonorSettings> out{};
    for (int i = 0; i < kDonorSettings; ++i) out[static_cast<size_t>(i)] = TheRemotes.settings[static_cast<size_t>(i)].load();
    return out;
}

// Returns a copy made under the lock, which the caller may keep while the text is replaced. A text
// not yet set gives an empty string.
std::string GetDonorText() {
    std::lock_guard<std::mutex> lock(TheRemotes.textLock);
    return TheRemotes.text ? *TheRemotes.text : std::string();
}

int32_t GetDonorLineCount() { return TheRemotes.lineCount.load(); }

// Maps the slider range 0..200 onto 0.1..2.0, so that a setting of 0 still gives a small picture
// and not none.
float DonorScale(int32_t value) { return fRescale(static_cast<float>(value), 0.0f, 200.0f, 0.1f, 2.0f); }

// A value outside the four menu rows gives 0 degrees instead of reading past the table.
float DonorOrientation(int32_t value) { return value >= 0 && value < 4 ? orientationLookup[value] : 0.0f; }

short MakeDonorTextWebRemoteControlWindow() {
    return RegisterControlPanel(kDonorTextPanel, 1, "Donor Text/http server#www#http#Donor Text web server",
                                InitDonorTextWebRemoteDevice);
}

void InitDonorTextWebRemoteDevice() {
    short n = GetNumberControlPanelDevices(kDonorTextPanel);
    // There is one record of settings and one text, so more than one instance could not be told
    // apart.
    if (n > 1) n = 1;
    numRemote.store(n);
    if (n <= 0) return;
    CONTROL_DEVICE record{};
    record.ControlOut = DonorTextControl;
    record.DeviceString = Remote2DeviceString;
    record.DeviceMessages = Remote2DeviceMessages;
    record.commandCount = 1;
    record.deviceNumber = kDonorTextDevice;
    record.window = &gPanel.window;
    RegisterDevice(kDonorTextDevice, &record, 0);
    for (short i = 0; i < n; ++i) AddDeviceControlPanel(kDonorTextDevice, i);
    // The defaults must be in place before the settings load, since a key missing from the
    // preferences leaves the value as it is here.
    SetDefaults();
    PublishScrollSettings();
    OpenServerPanel(&gPanel);
}

// The caller's buffer needs at least 11 bytes: 10 characters and the terminator.
char* Remote2DeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::strcpy(text, "Donor Text");
    return text;
}

short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    const int16_t n = numRemote.load();
    switch (message) {
    case kDeviceMsgLoadSettings: {
        for (int16_t i = 0; i < n; ++i) {
            int16_t flags = TheRemotes.remoteFlags.load();
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "donorText/remoteFlags", i, 2, &flags))
                TheRemotes.remoteFlags.store(flags);
            for (int k = 0; k < kDonorSettings; ++k) {
                // The present value goes in and is replaced only when the key is found.
                int32_t v = TheRemotes.settings[static_cast<size_t>(k)].load();
                if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, kSettingKeys[k], i, 4, &v))
                    TheRemotes.settings[static_cast<size_t>(k)].store(v);
            }
            std::string text;
            // A file that cannot be read leaves the held text alone, so loading again does not
            // lose a text kept only in memory.
            if (ReadApplicationFile("donortext.txt", &text, kMaxDonorFile)) SetText(text);
            // Covers a missing file as well as an empty one, so there is something to draw from
            // here on.
            if (GetDonorText().empty()) SetText("No text");
            const std::string held = GetDonorText();
            std::printf("DT line count=%d\n", GetDonorLineCount());
            std::printf("DT utf8char count= %zu romancount= %zu\n", held.size(),
                        GetDonorScrollDrawnText() ? GetDonorScrollDrawnText()->size() : 0);
            std::fflush(stdout);
        }
        // After the loop, so the FX gets the loaded values, and before the cue, which switches the
        // layers on.
        PublishScrollSettings();
        if (n > 0) RunDonorTextCue();
        break;
    }
    case kDeviceMsgShutDown:
    // Saves the flags and settings but not the text, which goes to its file when it is posted.
    case kDeviceMsgSaveSettings:
        for (int16_t i = 0; i < n; ++i) {
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "donorText/remoteFlags", i, TheRemotes.remoteFlags.load());
            for (int k = 0; k < kDonorSettings; ++k)
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kSettingKeys[k], i,
                                                   TheRemotes.settings[static_cast<size_t>(k)].load());
        }
        break;
    default:
        break;
    }
    return 0;
}

// Command picks the setting and Data1 is its new value, stored without a range check. The answer
// is 1 in every case, also for a null cue or an unknown command, which change nothing.
short DonorTextControl(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    const int type = cue->Command;
    const int32_t v = cue->Data1;
    if (type < 1 || type > kDonorSettings) return 1;
    // Stored before anything is sent, because PublishScrollSettings and later cues read the value
    // from here.
    TheRemotes.settings[static_cast<size_t>(type - 1)].store(v);
    switch (type) {
    // Menu value 0..3 becomes 50..53: "Background 3" has value 2 and is sent as 52.
    // RunDonorTextCue adds the same 50, so the two must change together.
    case 5: DonorMovieLayerCommands(0, 29, static_cast<float>(v + 50)); break;
    // Stop and Play are the two modes with a parameter to send; another value is stored and sends
    // nothing to the layer.
    case 6:
        if (v == 0) DonorMovieLayerCommands(0, 16, 6);
        else if (v == 1) DonorMovieLayerCommands(0, 16, 2);
        break;
    // Commands 7 and 9 go to the movie on layer 0, 8 and 10 to the text on layer 1. Parameter 5
    // takes the scale and parameter 2 the orientation in degrees.
    case 7: DonorMovieLayerCommands(0, 5, DonorScale(v)); break;
    case 8: DonorMovieLayerCommands(1, 5, DonorScale(v)); break;
    case 9: DonorMovieLayerCommands(0, 2, DonorOrientation(v)); break;
    case 10: DonorMovieLayerCommands(1, 2, DonorOrientation(v)); break;
    default: break;
    }
    // Runs for each accepted command. For 1 to 4, 11 and 12 it is the one way a change takes
    // effect, as the switch sends nothing for them.
    PublishScrollSettings();
    return 1;
}

// Sends a single parameter: entry 0 is filled and the rest stays as the block was constructed. The
// block is destroyed on return, so the recall must not hold on to the pointer.
void DonorMovieLayerCommands(int16_t layer, int32_t parameter, float value) {
    auto block = std::make_unique<ONE_CUE_PARAMETER_BLOCK>();
    block->entries[0] = Entry(parameter, value);
    RecallCueToOrvaneIII(layer, block.get());
}

// Switches on the output of both layers and sends each a whole cue built from the present
// settings. It therefore does not depend on which single commands were sent before.
void RunDonorTextCue() {
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 1, 1);
    auto movie = std::make_unique<ONE_CUE_PARAMETER_BLOCK>();
    size_t i = 0;
    movie->entries[i++] = Entry(28, 50);
    movie->entries[i++] = Entry(29, static_cast<float>(Setting(5) + 50));
    movie->entries[i++] = Entry(7, 1.0f);
    movie->entries[i++] = Entry(5, DonorScale(Setting(7)));
    movie->entries[i++] = Entry(2, DonorOrientation(Setting(9)));
    movie->entries[i++] = Entry(16, Setting(6) == 1 ? 2.0f : 0.0f);
    // Built apart from the other entries because it also carries a second value and a time, which
    // Entry does not set.
    ONEORVANEIIICUEPARAMETER inPoint = Entry(30, 0, 20);
    inPoint.value2 = 2.0f;
    inPoint.seconds = 1.0f;
    movie->entries[i++] = inPoint;
    RecallCueToOrvaneIII(0, movie.get());
    auto text = std::make_unique<ONE_CUE_PARAMETER_BLOCK>();
    // Starts again at 0, since the second block is filled from its first entry too.
    i = 0;
    // The text layer gets fixed values for 28 and 29, where the movie's 29 follows the chosen
    // background.
    text->entries[i++] = Entry(28, 0);
    text->entries[i++] = Entry(29, 0);
    text->entries[i++] = Entry(7, 1.0f);
    text->entries[i++] = Entry(5, DonorScale(Setting(8)));
    text->entries[i++] = Entry(2, DonorOrientation(Setting(10)));
    text->entries[i++] = Entry(13, 98);
    text->entries[i++] = Entry(35, 98);
    text->entries[i++] = Entry(36, 98);
    RecallCueToOrvaneIII(1, text.get());
}

int32_t ProcessDonorTextPostInput(const char*, std::FILE*, int32_t length, const char* body) {
    // "donortext=" is 10 characters. A body of exactly that length still counts as a post, with
    // nothing after the name, whereas a shorter one leaves the file and the held text as they are.
    if (body != nullptr && length >= 10) {
        // The field name and "=" ("donortext="); the rest is the text.
        const std::string text = PostedFieldText(std::string_view(body + 10, static_cast<size_t>(length - 10)));
        if (!WriteApplicationFile("donortext.txt", text)) ORVWS_LOG("donor text kept in memory only\n");
        SetText(text);
    }
    // Runs also when the body was missing or too short, so each post sends the cue again.
    RunDonorTextCue();
    return 0;
}

int32_t ProcessRemoteDonorCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    std::fputs("<style type=\"text/css\">#page-top { background-image: "
               "url(\"Scripts/images/Sarnby-Web-Banner-800x80.jpg\"); }\nbody.no-custom-banner h1 { margin-top: 82px; "
               "}</style>\n",
               stream);
    std::fputs("<form action=\"/forms/donortext3\" method=\"post\" enctype=\"text/plain\"><textarea rows=\"40\" "
               "cols=\"120\" id=\"donortext\" name=\"donortext\">",
               stream);
    std::string file;
    // The text area shows the file, not the held text. Without a file it stays empty, so the
    // placeholder "No text" is not posted back as a donor list.
    if (ReadApplicationFile("donortext.txt", &file, kMaxDonorFile)) WriteEscapedToStream(stream, file);
    std::fputs("</textarea><p></p><input type=\"submit\" value=\"Update Text\" /></form>", stream);
    const std::string text = GetDonorText();
    std::fprintf(stream, "<p>%zu chars %d lines</p>\n", text.size(), GetDonorLineCount());
    std::fputs("<hr /><h2><span class=\"in\">Text</span></h2><p></p>\n", stream);
    // The menus' items, as script values of the page (menu text and value of each row).
    const PREFS_ATTRIBUTE_KEY_VALUE movies[4] = {KeyRow("Background 1", 0), KeyRow("Background 2", 1),
                                                 KeyRow("Background 3", 2), KeyRow("Background 4", 3)};
    const PREFS_ATTRIBUTE_KEY_VALUE orientations[4] = {KeyRow("top bottom", 0), KeyRow("bottom top", 1),
                                                       KeyRow("left right", 2), KeyRow("right left", 3)};
    // Written ahead of the menus below, which refer to these names as "TestJSONKeys.keys" and
    // "orientationJSONKeys.keys".
    WriteInlineJavascriptPreferenceKeys(stream, "TestJSONKeys", movies, 4, kJSMenuText | kJSValue);
    WriteInlineJavascriptPreferenceKeys(stream, "orientationJSONKeys", orientations, 4, kJSMenuText | kJSValue);
    unsigned long fontCount = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* fonts = GetSystemFontTextKeysAutoInit(0, &fontCount);
    if (fonts) WriteInlineJavascriptPreferenceKeys(stream, "fontKeys", fonts, static_cast<int32_t>(fontCount), kJSMenuText | kJSValue);
    WriteMenu(stream, "orientation", 10, "orientationJSONKeys.keys");
    std::fputs("<p></p>\n", stream);
    // Both buttons send command 4, one with 0 and one with 1. The comparison is true for the
    // button whose value is the present play mode.
    InsertHTMLDeviceCommandButton(stream, "Stop", kDonorTextDevice, 0, 4, 0, Setting(4) == 0, 11);
    InsertHTMLDeviceCommandButton(stream, "Play", kDonorTextDevice, 0, 4, 1, Setting(4) == 1, 11);
    std::fputs("<p></p>\n", stream);
    // The numbers are the commands of DonorTextControl. Number 8 is the text layer's scale; the
    // movie's, 7, has its slider further down.
    for (const auto& [label, command] : {std::pair{"Scroll Speed", 1}, std::pair{"line width", 2}, std::pair{"line height", 3},
                                         std::pair{"text scale", 8}}) {
        WriteSlider(stream, label, command);
        std::fputs("<p></p>\n", stream);
    }
    std::fputs("<h2><span class=\"in\">Background Movie</span></h2>", stream);
    WriteMenu(stream, "movie", 5, "TestJSONKeys.keys");
    std::fputs("<p></p>\n", stream);
    WriteMenu(stream, "orientation", 9, "orientationJSONKeys.keys");
    std::fputs("<p></p>\n", stream);
    // The same pair for command 6, the movie's play mode, which is independent of the text's
    // command 4.
    InsertHTMLDeviceCommandButton(stream, "Stop", kDonorTextDevice, 0, 6, 0, Setting(6) == 0, 11);
    InsertHTMLDeviceCommandButton(stream, "Play", kDonorTextDevice, 0, 6, 1, Setting(6) == 1, 11);
    std::fputs("<p></p>\n<p></p>\n", stream);
    WriteSlider(stream, "movie scale", 7);
    std::fputs("<p></p>", stream);
    // These two buttons load a command address directly and do not go through this device's
    // commands.
    std::fputs("<h2><span class=\"in\">Screens</span></h2>"
               "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/?gotofullscreen1=1'\"><b>Goto "
               "Full Screen</b></button>"
               "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/?exitfullscreen1=1'\"><b>Exit "
               "Full Screen</b></button>",
               stream);
    return 0;
}

}  // namespace orv::donor
