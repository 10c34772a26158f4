/*
 * Draws the sound-input tab of a HUD window and answers its clicks. SoundInputTab sizes the tab
 * for SoundInputHUD, which draws the input switch and, while input is on, a scrolling panel of
 * three sections. Each section draws downwards from section->y, with y growing upwards, and leaves
 * the height it used in section->height. The drawing helpers are given a click id and value, and
 * HUDClickSoundInput acts on the same ids, changing the input, the timecode reader behind
 * LiveInputSound() or the display switches kept here. Scroll positions are held per output; the
 * switches and the stream-name table are shared by the outputs.
 */
#include "liveinput/sound_tab.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "core/util.h"
#include "devices/framework/timecode.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_fx.h"
#include "liveinput/sound_input.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Menus.h"
#include "shell/window/TimecodeEditors.h"

namespace orv {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kTextColour = 0x33FF7FFF, kRowFill = 0x334C7FCC, kRowOutline = 0x33FFD87F;

// One scroll position per output, handed out by address to the slider and by SoundPanelScroll, so
// the array must stay at a fixed place and size.
std::array<int32_t, kMultiHudOutputs> gScroll{};
std::atomic<int32_t> gContentHeight{0};
// One set of switches for the whole program: opening the log or the waveforms in one window opens
// them in the others too.
std::atomic<bool> showSMPTELayers{true}, showSMPTEBitWaveform{false}, showSMPTELog{false};

// Must pass before an output index is cast to size_t for gScroll; a negative index would otherwise
// become a huge one.
bool ValidOutput(int16_t o) { return o >= 0 && o < kMultiHudOutputs; }
// Rounds to the nearest whole unit, halves away from zero (2.5 gives 3), before narrowing. The
// value must fit 16 bits.
int16_t I16(float v) { return static_cast<int16_t>(std::lround(v)); }

void Text(int16_t font, uint32_t flags, uint32_t text, uint32_t fill, uint32_t outline, const char* s, float x, float y,
          float w, float h, long id = 0, long v1 = 0, long v2 = 0) {
    // Positions are worked out in float and rounded only here. An id left at 0 marks plain text,
    // as HUDClickSoundInput has no action for it.
    DrawColouredGLTextUsingTextureClickBox(font, flags, text, fill, outline, s, I16(x), I16(y), I16(w), I16(h),
                                           static_cast<int32_t>(id), static_cast<int32_t>(v1), static_cast<int32_t>(v2));
}

// The switch buttons: "On"/"Off" and their like.
void Toggle(const char* on, const char* off, bool state, float x, float y, float w, float h, long id, long v1 = 0) {
    if (state) Text(91, 3, 0x0019FFFF, 0xE5CC33FF, 0x7F7F7FFF, on, x, y, w, h, id, v1);
    else Text(91, 3, kWhite, 0x4C33E5FF, 0x7F7F7FFF, off, x, y, w, h, id, v1);
}

// A section's header band, 32 high, 20 below its top.
void HeaderBand(const CGRect* section, float top) {
    // The band spans top - 20 to top + 12, so it reaches 12 above the section's own y. Section
    // titles sit at top - 12, 16 high, and so fall inside it.
    const CGRect band{section->x, top - 20, section->width, 32};
    DrawStretchedGLTexture(1, 0, &band, 0xFFFFFFFF);
}

// A labelled pull-down: the label, then the value box with its arrow.
void PullDown(const char* label, const char* value, float x, float y, float w, float h, float labelWidth, int16_t labelFont,
              long id, long v1) {
    Text(labelFont, 1, kWhite, 0x334C7FCC, 0, label, x, y, labelWidth, h);
    // The value box takes what the label leaves of w: the stream menu's 220 with a label of 120
    // gives a box 100 wide. The click id goes on the box alone, not on the label.
    Text(91, kGLTextFill | kGLTextOutline | kGLTextArrow, kWhite, 0x19193366, kRowOutline, value, x + labelWidth, y,
         w - labelWidth, h, id, v1);
}

int32_t PanelScroll(ONEGLOUTPUT* o, SCROLLING_PANEL_DEF*, int32_t, int32_t) {
    // Reads the position that SoundInputHUD clamps after drawing. A missing or out-of-range output
    // scrolls to 0.
    return o && ValidOutput(static_cast<int16_t>(o->outputIndex)) ? gScroll[static_cast<size_t>(o->outputIndex)] : 0;
}

// Static storage, because SoundInputPanel keeps a pointer to it. It is declared before the panel,
// whose initialiser fills in the draw procedures.
SCROLLING_PANEL_SECTION gSections[3] = {};
SCROLLING_PANEL_DEF SoundInputPanel = [] {
    gSections[0].draw = &DrawSoundDefaultInput;
    gSections[1].draw = &DrawSoundTimecode;
    gSections[2].draw = &DrawSoundAllChannels;
    SCROLLING_PANEL_DEF p;
    p.sections = gSections;
    p.sectionCount = 3;
    p.scroller = &PanelScroll;
    return p;
}();

// The result points into rows, so the vector must outlive its use and stay unchanged meanwhile. A
// value that no row carries shows as "-".
const char* MenuText(const std::vector<SMPTE_MENU_ROW>& rows, int32_t value) {
    for (const SMPTE_MENU_ROW& r : rows)
        if (r.value == value) return r.text.c_str();
    return "-";
}

std::string Time(const ENCODED_SMPTE_FRAME& t) {
    char text[64];
    // Hours are cut to their low five bits, so 33 would print as 01. The other fields print as
    // they are, with at least two digits.
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d:%.2d", t.hours & 0x1F, t.mins, t.secs, t.frames);
    return text;
}

// The stream menu rows, filled at run time.
std::mutex gStreamLock;
// The rows hold char pointers into gStreamTexts, so the two arrays are rebuilt together under
// gStreamLock.
std::array<PREFS_ATTRIBUTE_KEY_VALUE, 7> theSoundInputKeys{};
std::array<std::string, 7> gStreamTexts;
bool initStreamNames = false;

// A pop-up at the mouse of (value, text) items with the current value marked; the choice.
bool PopUp(const EventRecord* event, const std::vector<SMPTE_MENU_ROW>& items, int32_t current, int32_t* chosen) {
    // Without an event, a started toolbox or items there is nothing to show. On every false result
    // *chosen is left untouched, so callers must test the result before using it.
    if (event == nullptr || !platform::ToolboxStarted() || items.empty()) return false;
    platform::PortSaver keep;
    platform::SetCurrentPort(nullptr);
    MenuHandle menu = platform::NewMenu(2400, "");
    if (!menu) return false;
    // From here value is an item's index, not its value. It starts at the current item, or at the
    // first one when current is not in the list.
    short value = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        AppendCMenuWithRefCon(kAppendLiteral, menu, items[i].text.c_str(), items[i].value, items[i].value == current ? 1 : 0);
        if (items[i].value == current) value = static_cast<short>(i);
    }
    Rect r = platform::MakeRect(event->where.h, event->where.v, event->where.h, event->where.v);
    // The index is checked against the list before it is used. ok holds the outcome so that the
    // menu is disposed of on both accept and cancel.
    const bool ok = EditSimpleMenuFromHandle(menu, &value, &r) != 0 && value >= 0 && value < static_cast<short>(items.size());
    if (ok) *chosen = items[static_cast<size_t>(value)].value;
    platform::DisposeMenu(menu);
    return ok;
}

}  // namespace

// Turns a level into a bar 0 to 200 wide on a logarithmic scale, 20 units per step of approxLn2. A
// logarithm of 0 or more fills the bar, -1 gives (-1 + 10) * 20 = 180, and -10 or less gives 0.
int32_t SoundLevelMeterWidth(float level) {
    // Written as a negated test so that NaN is caught as well as zero and negative levels, before
    // the logarithm is taken.
    if (!(level > 0.0f)) return 0;
    const float L = std::max(approxLn2(level), -10.0f);
    return std::clamp(static_cast<int32_t>(std::lround((L + 10.0f) * 20.0f)), 0, 200);
}

const char* SoundTimecodeTitle() {
    return LiveInputSound().GetIsSMPTEControlPanelActive() ? "SMPTE Audio Timecode" : "SMPTE control panel disabled";
}

// Formats one channel's view for the tab. When the reader gives no view, the texts come back as
// the struct's defaults.
SOUND_TIMECODE_TEXTS SoundTimecodeTexts(int16_t channel) {
    SOUND_TIMECODE_TEXTS t;
    SMPTE_CHANNEL_VIEW v;
    if (!LiveInputSound().GetSMPTEChannelView(channel, &v)) return t;
    t.time = Time(v.shown);
    char text[128];
    std::snprintf(text, sizeof text, "Offset zero   %s  ", Time(v.zero).c_str());
    t.zero = text;
    // The frame offset is appended only when it is not zero; t.zero must already hold the zero
    // time by then.
    if (v.globalFrameOffset != 0) {
        std::snprintf(text, sizeof text, "frame %d", v.globalFrameOffset);
        t.zero += text;
    }
    std::snprintf(text, sizeof text, "%dfps %s", v.fps, v.fresh ? "OK" : "--");
    t.rate = text;
    // Frames per second from the mean frame length: 1764 samples give 44100 / 1764 = 25.0000 and
    // 1470 give 30.0000. A mean of 0 stands for no measurement and prints 0.0000 instead of
    // dividing by it.
    std::snprintf(text, sizeof text, "%2.4f", v.meanSamples > 0 ? 44100.0 / static_cast<double>(v.meanSamples) : 0.0);
    t.measured = text;
    return t;
}

// Builds five texts, one per table column, for each layer whose play mode is 25 to 28. The order
// of the texts must match kTitles in DrawSoundTimecode.
std::vector<SOUND_LAYER_ROW> SoundTimecodeLayerRows(bool* titleShown) {
    std::vector<SOUND_LAYER_ROW> rows;
    bool any = false;
    const int16_t layers = std::min<int16_t>(GetNumOrv3Layers(), kMaxLayers);
    for (int32_t l = 0; l < layers; ++l) {
        const ONEGLMOVIE* m = GetGLMovie(l);
        if (!m) continue;
        const int32_t mode = TruncToInt32(m->parameters[16].value.load());
        // Set before the mode filter, so one layer in some other non-zero mode is enough to show
        // the column titles, even with no rows beneath them.
        any = any || mode != 0;
        if (mode < 25 || mode > 28) continue;
        SMPTE_CHANNEL_VIEW v;
        // Modes 26 and 28 follow channel 1 (R), modes 25 and 27 channel 0 (L).
        const int16_t channel = (mode == 26 || mode == 28) ? 1 : 0;
        LiveInputSound().GetSMPTEChannelView(channel, &v);
        // A view left unfilled has fps 0; 25 then stands in, so the time strings have a usable
        // rate.
        const int16_t fps = static_cast<int16_t>(v.fps ? v.fps : 25);
        SOUND_LAYER_ROW row;
        row.layer = l;
        char text[256];
        const char* name = FindCurrentVideoPlayModeNameFromPlayMode(mode);
        std::snprintf(text, sizeof text, "%d %s", l + 1, name ? name : "");
        row.texts.emplace_back(text);
        const int32_t in = TruncToInt32(m->parameters[30].value.load()), out = TruncToInt32(m->parameters[31].value.load());
        // An out point before the in point gives a negative length. The time string is made from
        // its absolute value and the sign printed in front: in 100, out 40 prints -60, then "-"
        // and the time of 60 frames.
        const long length = static_cast<long>(out) - in;
        char span[64];
        FramesToTimeString(span, length < 0 ? -length : length, fps);
        std::snprintf(text, sizeof text, "in%d - out%d %ld %s%s", in, out, length, length < 0 ? "-" : "", span);
        row.texts.emplace_back(text);
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", m->syncTimecode[0], m->syncTimecode[1], m->syncTimecode[2],
                      m->syncTimecode[3]);
        row.texts.emplace_back(text);
        const int32_t frame = TruncToInt32(m->parameters[37].value.load());
        char at[64];
        FramesToTimeString(at, frame, fps);
        // Frame 0 is "start" and the last frame or beyond is "end": with 100 frames, 98 still
        // shows "play" and 99 shows "end".
        std::snprintf(text, sizeof text, "%6d - %s - %s", frame, at,
                      frame == 0 ? "start" : frame < m->frameCount.load() - 1 ? "play" : "end");
        row.texts.emplace_back(text);
        std::snprintf(text, sizeof text, "slop %d", v.settings[0]);
        row.texts.emplace_back(text);
        rows.push_back(std::move(row));
    }
    if (titleShown) *titleShown = any;
    return rows;
}

// Hours are clamped to 0..31, so 40 becomes 31, while the other fields pass through unchanged. A
// channel other than 1 is taken as 0.
void SoundTabSetZeroTime(int16_t channel, ENCODED_SMPTE_FRAME zero) {
    zero.hours = static_cast<int16_t>(std::clamp<int>(zero.hours, 0, 31));
    LiveInputSound().SetSMPTEZeroTime(channel == 1 ? 1 : 0, zero);
}

// Returns the seven stream rows, building them on the first call or whenever flags has bit 2 set.
// A rebuild replaces the strings behind keyText and menuText, so a caller that keeps the texts
// must copy them, as the stream click does.
const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundInputStreamKeysAutoInit(unsigned long flags, unsigned long* count) {
    std::lock_guard lock(gStreamLock);
    if (!initStreamNames || (flags & 2)) {
        for (int32_t i = 0; i < 7; ++i) {
            char text[300];
            const char* name = GetCADefaultDeviceStreamInputName(i);
            if (name) std::snprintf(text, sizeof text, "%d - %s", i + 1, name);
            else std::snprintf(text, sizeof text, "stream %d", i + 1);
            // Several of these characters are commands in Menu Manager item text, such as "(" to
            // disable an item, so they are blanked. The dash put in after the number goes with
            // them.
            BlankStringChars(text, ";\r^!</(-");
            gStreamTexts[static_cast<size_t>(i)] = text;
            PREFS_ATTRIBUTE_KEY_VALUE& row = theSoundInputKeys[static_cast<size_t>(i)];
            // Taken after the assignment above, since assigning to the string may move its
            // characters.
            row.keyText = row.menuText = gStreamTexts[static_cast<size_t>(i)].c_str();
            row.value = i;
        }
        initStreamNames = true;
    }
    if (count) *count = 7;
    return theSoundInputKeys.data();
}

// Draws the default device, its stream menu and a level bar per channel, then sets the section's
// height. The device line and menu are left out when no device is reported.
void DrawSoundDefaultInput(ONEGLOUTPUT*, CGRect* section, int32_t, int32_t) {
    const float top = section->y, x0 = section->x + 10;
    HeaderBand(section, top);
    char stream[256] = {}, device[512] = {};
    const int16_t k = GetCADefaultPreferredStreamInputChannels(stream, sizeof stream);
    float y = top;
    if (GetDefaultDeviceInfo(device, sizeof device) > 0) {
        char line[600];
        std::snprintf(line, sizeof line, "Default Input: %s", device);
        Text(99, 0, kWhite, 0x33CC7FFF, kRowOutline, line, x0, top - 12, 450, 16);
        y = top - 12 - 25;
        PullDown("Stream", stream, x0, y, 220, 30, 120, 102, kClickSoundStream, 0);
    }
    y -= 25;
    // Stands in for a last row when there are no channels. With a device the height is then 72,
    // one channel makes it 92, and each further channel adds 20.
    float last = y + 20;
    for (int16_t c = 0; c < k; ++c) {
        char text[300];
        std::snprintf(text, sizeof text, "%s Ch %d", stream, c + 1);
        Text(91, 0, kWhite, kRowFill, kRowOutline, text, x0, y, 650, 14);
        DrawColouredGLRect(0x191919FF, x0 + 110, y, 200, 10);
        const int32_t w = SoundLevelMeterWidth(GetSoundChannelLevel(c));
        if (w > 0) DrawColouredGLRect(0xFF3333FF, x0 + 110, y, static_cast<float>(w), 10);
        last = y;
        y -= 20;
    }
    section->height = top - last + 30;
}

void DrawSoundTimecode(ONEGLOUTPUT* o, CGRect* section, int32_t, int32_t) {
    const float top = section->y, x0 = section->x + 10;
    HeaderBand(section, top);
    const bool panel = LiveInputSound().GetIsSMPTEControlPanelActive();
    const bool decoding = LiveInputSound().GetIsSMPTEOn();
    // The click value is the state wanted next, not the present one: it is 1 while decoding is
    // off, and the click handler passes it to SetSMPTEOnOff. Without a panel the button is drawn
    // with id 0 and does nothing.
    if (panel) Toggle("On", "Off", decoding, x0, top - 12, 48, 14, kClickSMPTEOnOff, decoding ? 0 : 1);
    else Toggle("On", "Off", false, x0, top - 12, 48, 14, 0);
    Text(99, 0, kWhite, 0x66197F7F, 0x33FFD87F, SoundTimecodeTitle(), x0 + 60, top - 12, 450, 16);
    float y = top - 12 - 37;
    if (panel && decoding) {
        // Fetched once per draw for both channels. MenuText returns pointers into these vectors,
        // so they must live until the pull-downs are drawn.
        std::vector<SMPTE_MENU_ROW> menus[4];
        for (int16_t m = 0; m < 4; ++m) menus[m] = LiveInputSound().GetSMPTEMenuRows(m);
        for (int16_t ch = 0; ch < 2; ++ch) {
            SMPTE_CHANNEL_VIEW v;
            LiveInputSound().GetSMPTEChannelView(ch, &v);
            const SOUND_TIMECODE_TEXTS t = SoundTimecodeTexts(ch);
            float x = x0;
            Text(105, 0, kTextColour, 0, 0, ch == 0 ? "L" : "R", x, y + 15, 150, 14);
            if (v.showInputTime) Text(91, 1, 0x00FF7FFF, 0xE5CC337F, 0x7F7F7FFF, "in", x + 20, y, 33, 14, kClickSMPTEInOffset, ch);
            else Text(91, 1, 0x19FF19FF, 0x4C33E57F, 0x7F7F7FFF, "Offset", x + 20, y, 33, 14, kClickSMPTEInOffset, ch);
            x += 20 + 34;
            Text(106, 0, kTextColour, 0, 0, t.time.c_str(), x, y + 10, 200, 24);
            Text(97, 1, kTextColour, kRowFill, kRowOutline, t.zero.c_str(), x, y, 200, 9, kClickSMPTEZero, ch);
            x += 200;
            Text(95, 0, kTextColour, 0, 0, t.rate.c_str(), x, y + 20, 80, 14);
            Text(95, 0, kTextColour, 0, 0, t.measured.c_str(), x, y + 5, 80, 14);
            x += 60;
            static const char* const kLabels[4] = {"slop", "loop", "play speed", "adjust"};
            // Maps screen order to the reader's menu numbers, which also index v.settings: the
            // second pull-down, "loop", is menu 3. The four tables here must keep the same order,
            // as must the menu choice in HUDClickSoundInput.
            static const int16_t kMenu[4] = {0, 3, 1, 2};
            static const long kIds[4] = {kClickSMPTESlop, kClickSMPTELoop, kClickSMPTEPlaySpeed, kClickSMPTEAdjust};
            static const float kWidth[4] = {80, 80, 110, 110}, kLabel[4] = {30, 30, 50, 40};
            for (int i = 0; i < 4; ++i) {
                const int16_t m = kMenu[i];
                PullDown(kLabels[i], MenuText(menus[m], v.settings[m]), x, y + 15, kWidth[i], 18, kLabel[i], 93, kIds[i], ch);
                x += kWidth[i];
            }
            y -= 45;
        }
    }
    // The layers that chase the reader.
    y += 10;
    Toggle("Layers on", "Layers off", showSMPTELayers.load(), x0, y + 8, 70, 16, kClickSMPTELayers);
    y -= 20;
    if (showSMPTELayers.load()) {
        bool title = false;
        const std::vector<SOUND_LAYER_ROW> rows = SoundTimecodeLayerRows(&title);
        static const char* const kTitles[5] = {"Layer Playmode", "In out", "file offset tc", "layer time", "message"};
        // The steps add up to 710, the width of the row boxes drawn below; a change of column
        // width has to be made in both places.
        static const float kTitleWidth[5] = {148, 168, 88, 148, 148}, kStep[5] = {150, 170, 90, 150, 150};
        if (title) {
            float x = x0;
            for (int i = 0; i < 5; ++i) {
                Text(i % 2 ? 91 : 96, 1, 0x000000FF, 0xE5E5007F, 0xFF0000FF, kTitles[i], x, y, kTitleWidth[i], 16);
                x += kStep[i];
            }
            for (const SOUND_LAYER_ROW& row : rows) {
                y -= 22;
                DrawColouredGLRect(0x1919197F, x0, y - 4, 710, 22);
                DrawColouredGLRectOutline(kRowOutline, x0, y - 4, 710, 22);
                x = x0;
                for (size_t i = 0; i < row.texts.size() && i < 5; ++i) {
                    Text(91, 0, kTextColour, kRowFill, kRowOutline, row.texts[i].c_str(), x, y, kTitleWidth[i], 14);
                    x += kStep[i];
                }
            }
        }
    }
    // The decoder's diagnostics.
    y -= 25;
    Toggle("waveforms on", "waveforms off", showSMPTEBitWaveform.load(), x0, y, 100, 16, kClickSMPTEWaveforms);
    if (showSMPTEBitWaveform.load()) {
        for (int16_t ch = 0; ch < 2; ++ch) {
            y -= 20;
            SMPTE_CHANNEL_VIEW v;
            LiveInputSound().GetSMPTEChannelView(ch, &v);
            char text[256];
            std::snprintf(text, sizeof text, "%08lx%08lx%08lx %d %u %u %s %s UB-%x%x%x%x%x%x%x%x",
                          static_cast<unsigned long>(v.lastFrameBits[0]), static_cast<unsigned long>(v.lastFrameBits[1]),
                          static_cast<unsigned long>(v.lastFrameBits[2]), v.bitErrors, v.bitCount, v.syncBitCount,
                          v.dropFrame ? "DF" : "non-DF", v.colourFrame ? "Col" : "BW", v.userBits[0] & 15, v.userBits[1] & 15,
                          v.userBits[2] & 15, v.userBits[3] & 15, v.userBits[4] & 15, v.userBits[5] & 15, v.userBits[6] & 15,
                          v.userBits[7] & 15);
            Text(97, 0, kTextColour, 0, 0, text, x0, y, 350, 14);
        }
        y -= 50;
        const CGRect box{x0, y, 500, 50};
        DrawColouredGLRect(0x1919197F, box.x, box.y, box.width, box.height);
        DrawColouredGLRectOutline(kRowOutline, box.x, box.y, box.width, box.height);
        drawSoundWaveform(&box);
    }
    // The reader's log.
    y -= 30;
    Toggle("Log On", "Log Off", showSMPTELog.load(), x0, y, 70, 16, kClickSMPTELog);
    if (showSMPTELog.load()) {
        // y moves to the bottom of the box first, because rectangles are placed by their lower
        // edge. Lines then run down from y + 186 in steps of 12, and the sixteenth and last lands
        // at y + 6.
        y -= 200;
        DrawColouredGLRect(0x191919B2, x0, y, 500, 200);
        DrawColouredGLRectOutline(kRowOutline, x0, y, 500, 200);
        float ly = y + 200 - 14;
        for (const std::string& line : SoundLogBoxLines()) {
            Text(97, 0, kTextColour, 0, 0, line.c_str(), x0 + 4, ly, 490, 12);
            ly -= 12;
        }
    }
    (void)o;
    // Depends on what is open: with decoding, layers, waveforms and log all off, y ends 114 below
    // top and the height is 149.
    section->height = top - y + 35;
}

// Lists the input channels by name, those flagged as the default input's in a different fill. With
// no channels the height is 71; one makes it 89, and each further one adds 18.
void DrawSoundAllChannels(ONEGLOUTPUT*, CGRect* section, int32_t, int32_t) {
    const float top = section->y, x0 = section->x + 10;
    HeaderBand(section, top);
    Text(99, 0, kWhite, 0x66197F7F, 0x33FFD87F, "All Channels", x0, top - 12, 450, 16);
    float y = top - 12 - 22, last = y + 18;
    const int16_t channels = GetCANumberInputChannels();
    for (int16_t n = 0; n < channels; ++n) {
        char name[300] = {};
        const bool isDefault = GetCAInputChannelName(name, sizeof name, n) != 0;
        Text(93, 65, kWhite, isDefault ? 0x33997FE5 : 0x334C7FCC, kRowOutline, name, x0 + 10, y, 650, 17);
        last = y;
        y -= 18;
    }
    section->height = top - last + 55;
}

// Plots 512 frames of the input as one line per channel, two channels at most, stacked in the
// rectangle with the first on top. It draws nothing without data.
void drawSoundWaveform(const CGRect* rect) {
    if (!rect) return;
    int32_t k = 0;
    const float* data = GetAudioInputdata(0, &k);
    if (!data || k <= 0) return;
    const int32_t channels = std::min(k, 2);
    const float strip = rect->height / static_cast<float>(channels);
    // With texturing off the lines take the plain colour set next.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(0.1f, 1.0f, 0.5f, 1.0f);
    for (int32_t c = 0; c < channels; ++c) {
        // In a box 50 high, two channels get strips of 25 with centres 37.5 and 12.5 above its
        // lower edge.
        const float centre = rect->y + rect->height - (static_cast<float>(c) + 0.5f) * strip;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 512; ++i) {
            // Samples are interleaved, so the stride is the full channel count k even when only
            // two are drawn: with k = 6, frame 3 of channel 1 is at index 19. The buffer must hold
            // at least 512 * k floats.
            const float s = data[static_cast<size_t>(i) * static_cast<size_t>(k) + static_cast<size_t>(c)];
            // A NaN or infinite sample is drawn on the centre line, which keeps bad coordinates
            // out of the strip.
            glVertex2f(rect->x + rect->width / 512.0f * static_cast<float>(i), centre + (std::isfinite(s) ? s : 0.0f) * strip);
        }
        glEnd();
    }
}

// Draws the switch in both states, so that input can be turned on again, and the panel and its
// slider only while input is on.
void SoundInputHUD(ONEGLOUTPUT* o, const CGRect* tab) {
    if (o == nullptr || tab == nullptr) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const float tabTop = tab->y + tab->height;
    const bool on = GetIsOrvaneSoundInputOn(0) != 0;
    DrawTexturedGLRectWithClickBox(on ? 16 : 32, 60, 30, I16(tabTop - 24), 70, 17, 0xFFFFFFCC,
                                   static_cast<int32_t>(kClickSoundInputSwitch), 0, 0);
    if (!on) return;
    // Leaves 18 at the right for the slider and 26 at the top for the switch; a panel of 20 or
    // less either way is not drawn.
    CGRect panel{tab->x, tab->y, tab->width - 18, tab->height - 26};
    if (panel.width <= 20 || panel.height <= 20) return;
    DrawTexturedGLRect(0, 17, I16(panel.x), I16(panel.y), I16(panel.width), I16(panel.height), kWhite);
    HUDScrollingPanel(o, &SoundInputPanel, &panel);
    // Read straight after this output's panel is drawn, since the one SoundInputPanel serves every
    // output and a window of another width or height may follow.
    const int32_t content = SoundInputPanel.totalHeight;
    gContentHeight.store(content);
    // The scroll limit is the content that does not fit: 900 in a panel of 600 gives 300, and a
    // position of 450 is pulled back to 300. Content that fits gives 0. As the clamp follows the
    // drawing, it shows from the next draw.
    const int32_t range = std::max(0, content - static_cast<int32_t>(panel.height));
    int32_t* value = &gScroll[static_cast<size_t>(output)];
    *value = std::clamp(*value, 0, range);
    DrawGLVerticalSlider(0, I16(panel.x + panel.width), 16, 16, I16(panel.height - 18), 0, range + 10, 10, value,
                         static_cast<uint32_t>(output), static_cast<int32_t>(kClickSoundScroller), 0, 0);
    const float W = GetHudDrawState(output).local.width;
    DrawTexturedGLRect(2, 34, I16(W - 18), 0, 16, 16, kWhite);
    const CGRect grip{W - 20, 0, 20, 20};
    AddCGRectGLClickBox(&grip, kClickIDWindowResize, 0, 0);
}

void SoundInputTab(ONEGLOUTPUT* o, int16_t) {
    if (o == nullptr || !ValidOutput(static_cast<int16_t>(o->outputIndex))) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(static_cast<int16_t>(o->outputIndex));
    // Leaves 2 at the left, right and bottom and 34 at the top of the window's local area.
    const CGRect tab{2, 2, s.local.width - 4, s.local.height - 36};
    SoundInputHUD(o, &tab);
}

// Acts on a click by the id given when the item was drawn. What value1 means depends on the id: a
// channel for the reader's controls, the wanted state for the decoding switch. The menus and the
// zero-time editor need an event to place themselves by.
void HUDClickSoundInput(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                        long value2, CGRect* box) {
    const auto channel = static_cast<int16_t>(value1 == 1 ? 1 : 0);
    switch (clickId) {
    case kClickSoundInputSwitch: OrvaneSoundInputTurnOnOff(0, GetIsOrvaneSoundInputOn(0) == 0); return;
    case kClickSMPTEOnOff: LiveInputSound().SetSMPTEOnOff(value1 != 0); return;
    case kClickSMPTELog: showSMPTELog.store(!showSMPTELog.load()); return;
    case kClickSMPTEWaveforms: showSMPTEBitWaveform.store(!showSMPTEBitWaveform.load()); return;
    case kClickSMPTELayers: showSMPTELayers.store(!showSMPTELayers.load()); return;
    case kClickSMPTEInOffset: LiveInputSound().ToggleSMPTEShowInputTime(channel); return;
    case kClickSoundStream: {
        unsigned long count = 0;
        // Flag 2 forces a rebuild, so the menu shows the names of the present device's streams and
        // not those of an earlier call.
        const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetSoundInputStreamKeysAutoInit(2, &count);
        std::vector<SMPTE_MENU_ROW> items;
        for (unsigned long i = 0; i < count; ++i) items.push_back({rows[i].value, rows[i].menuText ? rows[i].menuText : ""});
        int32_t chosen = 0;
        // A cancelled menu leaves the stream as it was; otherwise the chosen row's value is the
        // stream's index, counted from 0.
        if (PopUp(event, items, GetCADefaultPreferredStreamInputIndex(), &chosen)) SetCAStreamPreferredInputStream(chosen);
        return;
    }
    case kClickSMPTESlop:
    case kClickSMPTEPlaySpeed:
    case kClickSMPTEAdjust:
    case kClickSMPTELoop: {
        // These numbers index both GetSMPTEMenuRows and v.settings, and agree with kMenu in
        // DrawSoundTimecode.
        const int16_t menu = clickId == kClickSMPTESlop ? 0 : clickId == kClickSMPTEPlaySpeed ? 1 : clickId == kClickSMPTEAdjust ? 2 : 3;
        SMPTE_CHANNEL_VIEW v;
        LiveInputSound().GetSMPTEChannelView(channel, &v);
        int32_t chosen = 0;
        if (PopUp(event, LiveInputSound().GetSMPTEMenuRows(menu), v.settings[menu], &chosen))
            LiveInputSound().SetSMPTEMenuValue(menu, channel, chosen);
        return;
    }
    case kClickSMPTEZero: {
        if (event == nullptr || !platform::ToolboxStarted()) return;
        SMPTE_CHANNEL_VIEW v;
        LiveInputSound().GetSMPTEChannelView(channel, &v);
        const ENCODED_SMPTE_FRAME zero = v.zero;
        platform::PortSaver keep;
        platform::SetCurrentPort(nullptr);
        SetDialogEditFonts(4, 46, 0, 0);
        // The edit box opens 5 to the right of the click, 75 wide and 12 high.
        Rect r = platform::MakeRect(static_cast<short>(event->where.h + 5), event->where.v,
                                    static_cast<short>(event->where.h + 80), static_cast<short>(event->where.v + 12));
        SMPTE_FIELDS fields{zero.hours, zero.mins, zero.secs, zero.frames};
        // Stored only when the edit is accepted, and through SoundTabSetZeroTime so that typed
        // hours are clamped.
        if (NewEditSMPTENumber(&fields, 0, 46, &r)) SoundTabSetZeroTime(channel, {fields.hours, fields.mins, fields.secs, fields.frames});
        return;
    }
    case kClickSoundScroller: HUDClickScrollView(window, output, event, clickId, value1, value2, box); return;
    default: return;
    }
}

// Gives direct access to an output's scroll position, or null for an invalid output. A value set
// out of range is clamped by SoundInputHUD after its next panel draw.
int32_t* SoundPanelScroll(int16_t output) { return ValidOutput(output) ? &gScroll[static_cast<size_t>(output)] : nullptr; }
int32_t SoundPanelContentHeight() { return gContentHeight.load(); }

// Returns up to 16 lines (200 / 12 rounded down, what the log box holds), newest first, or none
// when the log does not exist.
std::vector<std::string> SoundLogBoxLines() {
    constexpr size_t kRows = 200 / 12;
    const ONE_LOG* log = findLog(kLogSMPTE);
    if (log == nullptr) return {};
    // A ring log hands out its newest line first; a list its oldest, so take its last lines and
    // turn them round.
    if (log->storageKind != kLogKindList) return CopyLogLines(log, 0, kRows);
    const size_t n = GetLogLineCount(log);
    // With 40 lines the copy starts at 24 and takes 24 to 39; with 16 or fewer it starts at 0. The
    // test keeps the unsigned subtraction from wrapping.
    std::vector<std::string> lines = CopyLogLines(log, n > kRows ? n - kRows : 0, kRows);
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// Restores the values set at start-up. The stream-name table is not touched and keeps its texts
// until a call with flag 2.
void ResetSoundTabForTest() {
    gScroll.fill(0);
    gContentHeight.store(0);
    showSMPTELayers.store(true);
    showSMPTEBitWaveform.store(false);
    showSMPTELog.store(false);
}

}  // namespace orv
