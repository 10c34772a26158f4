/*
 * Draws the video input tab and the framestore tab of the inputs HUD and carries out their clicks.
 * Each draw pass lays its controls out afresh and registers click boxes with an id and two values;
 * the click handlers later get that id and those values back and change the input or channel they
 * name. The options list keeps one scroll offset per output, which the slider edits through a
 * pointer and the next draw clamps to the list's content. Picture settings go through
 * HUDClickVideoInputOption, while switching a channel or its source restarts the whole input.
 * Menus, faders and drags need a click event and a running window toolkit, and do nothing
 * otherwise.
 */
#include "liveinput/inputs_hud_tabs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "control/inputs_hud.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "liveinput/framestore.h"
#include "liveinput/capture_board.h"
#include "liveinput/frame_grabber.h"
#include "liveinput/framestore_panel.h"
#include "liveinput/video_input.h"
#include "liveinput/video_options.h"
#include "liveinput/venue_buttons.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Faders.h"
#include "shell/window/Menus.h"

namespace orv {

namespace {

constexpr int16_t kFont = 91;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOnFill = 0x2E8B57FF, kOffFill = 0x33404DFF, kOutline = 0x7F99B2FF;
constexpr int kOutputs = kMultiHudOutputs;
// Previews and VideoPreviewGrid start their pictures at x 278, just right of this list, so a wider
// list needs those numbers moved too.
constexpr float kListWidth = 270;
// The venue buttons (16 high, 4 above the window's foot) keep a strip of their own along the
// bottom of the Video tab: the options list and the previews start above it.
constexpr int16_t kVenueStrip = 22;

// One offset per output, so the same list can stand at different places in different windows. The
// slider is handed a pointer into this array, so the storage has to outlive a single draw.
std::array<int32_t, kOutputs> gOptionsScroll{};
std::array<int32_t, kOutputs> gOptionsRange{};

// Guards the per-output arrays; the entry points return early on an output outside 0 to kOutputs -
// 1.
bool ValidOutput(int16_t o) { return o >= 0 && o < kOutputs; }

int16_t WindowHeight(int16_t output) { return static_cast<int16_t>(GetHudDrawState(output).local.height); }
int16_t WindowWidth(int16_t output) { return static_cast<int16_t>(GetHudDrawState(output).local.width); }

// ---- Video tab ---------------------------------------------------------------------------------

// The options list: one section drawing the blocks of every channel, scrolled by the output's
// offset and clipped to the list by the HUD kit's scrolling panel, with its slider beside it.
int32_t OptionsScrollOffset(ONEGLOUTPUT* o, SCROLLING_PANEL_DEF*, int32_t, int32_t) {
    return o && ValidOutput(static_cast<int16_t>(o->outputIndex)) ? gOptionsScroll[static_cast<size_t>(o->outputIndex)] : 0;
}

// A lamp: interface image 22 (lit) or 21, or a plain square where the images are not loaded.
void Lamp(bool lit, const SG_OPTION_ITEM& item) {
    // The drawing calls for images take whole 16-bit coordinates, while the plain rectangle takes
    // the item's own values, so the two fallbacks below use the item directly.
    const auto x = static_cast<int16_t>(item.x), y = static_cast<int16_t>(item.y);
    const auto w = static_cast<int16_t>(item.width), h = static_cast<int16_t>(item.height);
    // Width is the only thing that tells the two kinds of lamp apart: an item narrower than 14 is
    // the activity lamp.
    if (item.width < 14) {  // the activity lamp of the info row: one image, tinted
        const uint32_t tint = lit ? 0x4CCC66FF : 0x191919CC;
        // Called with null results just to ask whether the image is there; the size itself is not
        // wanted.
        if (GetTextureIDAndTextureSizeForImage(22, nullptr, nullptr)) DrawTexturedGLRect(8, 22, x, y, w, h, tint);
        else DrawColouredGLRect(tint, item.x, item.y, item.width, item.height);
        return;
    }
    const int16_t image = lit ? 22 : 21;
    if (GetTextureIDAndTextureSizeForImage(image, nullptr, nullptr)) DrawTexturedGLRect(2, image, x, y, w, h, kWhite);
    else DrawColouredGLRect(lit ? 0x33CC33FF : 0x333333FF, item.x, item.y, item.width, item.height);
}

// The crop, offset and field-mode rows: labelled value entries ("Top" and its value box, the
// "Deinterlace" toggle), lit while their editor is open.
void Entry(const SG_OPTION_ITEM& item) {
    LABELED_VALUE_ENTRY e;
    e.font = 92;
    e.height = 14;
    e.clickID = item.clickId;
    e.value1 = item.value1;
    e.value2 = item.value2;
    // The toggle keeps its whole text as the label and gets its state from item.on. The other ids
    // carry their value inside the text and are split further down.
    if (item.clickId == 16397) {
        e.kind = kLabeledEntryToggle;
        e.width = 88;
        e.split = 30;
        std::snprintf(e.label, sizeof e.label, "%s", item.text.c_str());
        DrawLabeledValueEntry(&e, item.on ? 1 : 0, static_cast<int16_t>(item.x), static_cast<int16_t>(item.y));
        return;
    }
    e.kind = kLabeledEntryValueBox;
    e.width = 58;
    e.split = 30;
    // The last space parts label from value, so "Top 12" gives "Top" and "12", and a label may
    // itself contain spaces. Without a space rfind returns npos: substr then keeps the whole text
    // as the label, and the value is left empty.
    const size_t space = item.text.rfind(' ');
    std::snprintf(e.label, sizeof e.label, "%s", item.text.substr(0, space).c_str());
    std::snprintf(e.value, sizeof e.value, "%s", space == std::string::npos ? "" : item.text.substr(space + 1).c_str());
    DrawLabeledValueEntry(&e, 0, static_cast<int16_t>(item.x), static_cast<int16_t>(item.y));
}

// Section callback of the scrolling panel. The cursor brings in the section's position and width,
// and its height is the way back: it must be set to the space used, or the scroll range would not
// match the content.
void DrawSGOptionsPanel(ONEGLOUTPUT*, CGRect* cursor, int32_t, int32_t) {
    float content = 0;
    // 16 units of the width are held back for the slider that OptionsList draws over the list's
    // right edge.
    const std::vector<SG_OPTION_BLOCK> blocks = BuildSGOptionsPanel(cursor->x, cursor->y - 10, cursor->width - 16, &content);
    for (const SG_OPTION_BLOCK& b : blocks)
        for (const SG_OPTION_ITEM& item : b.items) {
            // An item with neither a click id nor a text can only be a lamp, so this test has to
            // come before the text drawing below.
            if (item.clickId == 0 && item.text.empty()) {
                Lamp(item.on, item);
                continue;
            }
            if (item.clickId == 16397 || item.clickId == 16403 || item.clickId == 16404) {
                Entry(item);
                continue;
            }
            // A fill of 0 means the item brings no colour of its own; the colour then follows its
            // on state.
            const uint32_t fill = item.fill ? item.fill : (item.on ? kOnFill : 0x19193366);
            DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline, kWhite, fill, 0x33FFD8FF,
                                                   item.text.c_str(), static_cast<int16_t>(item.x),
                                                   static_cast<int16_t>(item.y), static_cast<int16_t>(item.width),
                                                   static_cast<int16_t>(item.height), item.clickId, item.value1,
                                                   item.value2);
        }
    cursor->height = content + 20;  // the blocks start 20 below the section top
}

// The panel definition stores a bare pointer to this section, so both are kept as statics.
SCROLLING_PANEL_SECTION gOptionsSection = [] {
    SCROLLING_PANEL_SECTION s;
    s.draw = &DrawSGOptionsPanel;
    return s;
}();
// A single definition serves all outputs. What differs between them is the offset, which the
// scroller callback looks up from the output being drawn.
SCROLLING_PANEL_DEF SGOptionsPanel = [] {
    SCROLLING_PANEL_DEF p;
    p.sections = &gOptionsSection;
    p.sectionCount = 1;
    p.scroller = &OptionsScrollOffset;
    return p;
}();

void OptionsList(ONEGLOUTPUT* o, int16_t output, int16_t top) {
    // The list begins at y 26 and ends 2 below top: with top 500 it is 472 high and reaches 498.
    const float listHeight = static_cast<float>(top - 6 - kVenueStrip);
    if (listHeight <= 20) return;
    CGRect list{2, 4 + kVenueStrip, kListWidth, listHeight};
    DrawColouredGLRect(0x0D1219CC, list.x, list.y, list.width, list.height);
    // Has to come before the range is worked out, because totalHeight is read from the panel
    // straight after this call.
    HUDScrollingPanel(o, &SGOptionsPanel, &list);
    // Content of 900 in a list 472 high can scroll by 428, and content that fits gives 0. Clamping
    // the stored offset on each draw pulls it back when the window grows or channels disappear.
    const int32_t range = std::max(0, static_cast<int32_t>(static_cast<float>(SGOptionsPanel.totalHeight) - list.height));
    gOptionsRange[static_cast<size_t>(output)] = range;
    int32_t* value = &gOptionsScroll[static_cast<size_t>(output)];
    *value = std::clamp(*value, 0, range);
    // The slider works on the stored offset itself, so a drag shows at the next draw, where the
    // clamp above applies again. The output travels as the first click value.
    DrawGLVerticalSlider(0, static_cast<int16_t>(list.x + list.width - 16), static_cast<int16_t>(list.y), 16,
                         static_cast<int16_t>(list.height), 0, range + 10, 10, value, static_cast<uint32_t>(output),
                         static_cast<int32_t>(kClickOptionsSlider), 0, 0);
}

// The previews of the channels whose HUD preview is on, in a grid right of the list.
void Previews(int16_t output) {
    // Holds channel numbers rather than positions in the grid, since hidden channels leave gaps:
    // with channels 0 and 3 previewed, the second cell must still show and number channel 3.
    std::vector<int32_t> shown;
    for (int32_t c = 0; c < GetTotalActiveSGMultiChannelInputs(); ++c) {
        const MULTI_CHANNEL_INPUT* ch = GetSGMultiChannelIndex(c, nullptr);
        if (ch && ch->hudPreview) shown.push_back(c);
    }
    const VIDEO_PREVIEW_GRID g =
        VideoPreviewGrid(static_cast<int32_t>(shown.size()), WindowWidth(output), WindowHeight(output) - kVenueStrip);
    // A small window can make the cells tiny or even negative, and then no preview is drawn.
    if (g.cellWidth <= 8 || g.cellHeight <= 8) return;
    glColor4f(1, 1, 1, 1);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Cells fill from the top left, but y grows upwards, hence the reversed row. With 5
        // previews there are 3 columns and 2 rows; the fifth (i = 4) falls in column 1, row 1,
        // whose y is 32, the lowest row.
        const int32_t column = static_cast<int32_t>(i) % g.columns, row = static_cast<int32_t>(i) / g.columns;
        const CGRect cell{278.0f + static_cast<float>(g.cellWidth * column),
                          static_cast<float>(g.cellHeight * (g.rows - row - 1) + 10 + kVenueStrip),
                          static_cast<float>(g.cellWidth - 2),
                          static_cast<float>(g.cellHeight - 2)};
        int32_t w = 640, h = 480;
        const uint32_t texture = GetVideoInputpBufferIDSize(shown[i], &w, &h);
        if (w <= 0 || h <= 0) w = 640, h = 480;
        // The picture keeps its proportions inside the cell, so the outline follows the fitted
        // picture and not the cell.
        const CGRect fitted = VideoPreviewPictureRect(cell, w, h, GetVideoInputAspectRatioCompensation(shown[i]));
        DrawColouredGLRectOutline(0x00FF00FF, fitted.x, fitted.y, fitted.width, fitted.height);
        const MULTI_CHANNEL_INPUT* ch = GetSGMultiChannelIndex(shown[i], nullptr);
        const int32_t kind = ch ? ch->sourceKind : 0;
        // The inset of 3 on each side keeps the outline visible around the picture.
        const CGRect inset{fitted.x + 3, fitted.y + 3, fitted.width - 6, fitted.height - 6};
        // Boards and copies show their texture (black without one); capture devices theirs while
        // on, else dark blue.
        const bool boards = kind == kSourceFrameGrabber || kind == kSourceBoard || kind == kSourceCopy;
        const bool picture = texture != 0 && (boards || (ch && ch->on));
        // Copies have no lamp. Boards have one even without a picture, and the other kinds have
        // one only while a picture is shown.
        const bool lamp = kind != kSourceCopy && (boards || picture);
        if (picture) {
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
            glColor4f(1, 1, 1, 1);
            // Rectangle textures are addressed in pixels, not from 0 to 1, so the source rectangle
            // is the full w by h.
            DrawGLCGRectWithTexture(0, inset, CGRect{0, 0, static_cast<float>(w), static_cast<float>(h)});
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
        } else {
            DrawColouredGLRect(boards ? 0x000000FF : 0x000033FF, inset.x, inset.y, inset.width, inset.height);
        }
        // Bit 16 of the frame count flips every sixteen frames: dark for frames 0 to 15, bright
        // for 16 to 31. The lamp therefore blinks while frames arrive and stands still when they
        // stop.
        if (lamp)
            DrawTexturedGLRect(8, 22, static_cast<int16_t>(inset.x), static_cast<int16_t>(inset.y + inset.height - 10), 8, 8,
                               ch && (ch->frameCount & 16) ? 0x4CFF99FF : 0x1919194C);
        // Numbers are shown from 1, while the code and the click values count channels from 0.
        char number[16];
        std::snprintf(number, sizeof number, "%d", shown[i] + 1);
        DrawColouredGLTextUsingTexture(101, 1, kWhite, 0x1919194C, 0x00FF00FF, number,
                                       static_cast<int16_t>(inset.x + inset.width - 25),
                                       static_cast<int16_t>(inset.y + inset.height - 14), 25, 16);
    }
}

// The video input's switch and, while it runs, the input FX and crop switches and one preview
// choice per channel, thirty to a row.
void VideoSwitches(int16_t top, bool on) {
    // Drawn whether the input is on or off, since it is the control that turns the input back on;
    // the controls after the return need a running input.
    DrawTexturedGLRectWithClickBox(on ? 16 : 32, 60, 30, static_cast<int16_t>(top + 2), 70, 17, 0xFFFFFFCC,
                                   static_cast<int32_t>(kClickVideoInputSwitch), 0, 0);
    if (!on) return;
    // The label and the button beside it register the same click id, so a click on either one
    // flips the switch. The crop pair works alike.
    DrawColouredGLTextUsingTextureClickBox(kFont, 0, kWhite, 0, 0, "InputFX", 140, static_cast<int16_t>(top + 4), 50, 16,
                                           static_cast<int32_t>(kClickInputFXSwitch), 0, 0);
    DrawTexturedGLRectWithClickBox(GetIsVideoInputFXOn(0) ? 16 : 32, 61, 180, static_cast<int16_t>(top + 2), 40, 16,
                                   0xFFFFFFCC, static_cast<int32_t>(kClickInputFXSwitch), 0, 0);
    DrawColouredGLTextUsingTextureClickBox(kFont, 0, kWhite, 0, 0, "Crop", 250, static_cast<int16_t>(top + 4), 30, 16,
                                           static_cast<int32_t>(kClickCropSwitch), 0, 0);
    DrawTexturedGLRectWithClickBox(GetIsVideoCropInputOn(0) ? 16 : 32, 61, 280, static_cast<int16_t>(top + 2), 40, 16,
                                   0xFFFFFFCC, static_cast<int32_t>(kClickCropSwitch), 0, 0);
    const int32_t channels = GetTotalActiveSGMultiChannelInputs();
    for (int32_t c = 0; c < channels; ++c) {
        const MULTI_CHANNEL_INPUT* ch = GetSGMultiChannelIndex(c, nullptr);
        const bool previewed = ch && ch->hudPreview;
        // Further rows go downwards by 18: channel 31 is the second one of the second row, at x
        // 388 and y top - 18. VideoInputHUD has to allow for the same rows when it places the
        // list.
        const auto x = static_cast<int16_t>(370 + 18 * (c % 30)), y = static_cast<int16_t>(top - 18 * (c / 30));
        DrawTexturedGLRect(0, previewed ? 33 : 32, x, y, 16, 16, kWhite);
        char number[16];
        std::snprintf(number, sizeof number, "%d", c + 1);
        DrawColouredGLTextUsingTextureClickBox(93, kGLTextFill | kGLTextOutline, previewed ? 0xFF994CFF : 0x4C4C00FF,
                                               previewed ? 0xFF0000FF : 0x000000FF, 0x00FF00FF, number, x,
                                               static_cast<int16_t>(y + 3), 16, 16,
                                               static_cast<int32_t>(kClickPreviewChoice), c, 0);
    }
}

// The window's resize corner (17159).
void VideoResizeCorner(int16_t output) {
    const int16_t W = WindowWidth(output);
    DrawTexturedGLRect(2, 34, static_cast<int16_t>(W - 18), 0, 16, 16, kWhite);
    // The click box is 20 square, a little larger than the 16 square picture, which makes the
    // corner easier to hit.
    const CGRect box{static_cast<float>(W - 20), 0, 20, 20};
    AddCGRectGLClickBox(&box, static_cast<int32_t>(kClickVideoInputResize), 0, 0);
}

// Preview choice: a shift-click keeps only the clicked channel of its input previewed, a plain
// click toggles it.
void ChoosePreview(int32_t channel, const EventRecord* event) {
    int32_t local = 0;
    MULTI_CHANNEL_INPUT* ch = GetSGMultiChannelIndex(channel, &local);
    if (ch == nullptr) return;
    // Without an event there are no modifiers to read, so the click counts as a plain one.
    if (event && (event->modifiers & platform::kModShift)) {
        for (int16_t i = 0; i < GetNumSGInput(); ++i) {
            ONESGINPUT* in = GetSGInputPanel(i);
            if (in == nullptr) continue;
            bool holds = false;
            // The input that owns the channel is found by comparing addresses. Inputs that do not
            // hold it are skipped, so their previews stay as they were.
            for (const MULTI_CHANNEL_INPUT& c : in->capture.channels) holds = holds || &c == ch;
            if (!holds) continue;
            for (MULTI_CHANNEL_INPUT& c : in->capture.channels) c.hudPreview = &c == ch ? 1 : 0;
        }
        return;
    }
    ch->hudPreview = ch->hudPreview ? 0 : 1;
}

// Pop-up menus of the list (only where the window toolkit runs): the items' texts with their
// values; the chosen value, or false.
struct Choice {
    std::string text;
    // A negative value marks a row that cannot be chosen; PopUp draws it as a disabled "-" in
    // place of its text.
    int32_t value;
    bool ticked;
};
bool PopUp(const EventRecord* event, const std::vector<Choice>& items, int32_t* chosen) {
    // On every false return *chosen is left untouched, so callers use it only after true.
    if (event == nullptr || !platform::ToolboxStarted() || items.empty()) return false;
    platform::PortSaver keep;
    platform::SetCurrentPort(nullptr);
    MenuHandle menu = platform::NewMenu(2400, "");
    short current = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        AppendCMenuWithRefCon(items[i].value < 0 ? kAppendDisabled : kAppendLiteral, menu,
                              items[i].value < 0 ? "-" : items[i].text.c_str(), items[i].value, items[i].ticked ? 1 : 0);
        if (items[i].ticked) current = static_cast<short>(i);
    }
    Rect r = platform::MakeRect(event->where.h, event->where.v, event->where.h, event->where.v);
    // This carries a row number in both directions, first the ticked row and then the picked one.
    // It is turned into the item's value only after the range check and the check for disabled
    // rows.
    short value = current;
    const bool ok = EditSimpleMenuFromHandle(menu, &value, &r) != 0 && value >= 0 &&
                    value < static_cast<short>(items.size()) && items[static_cast<size_t>(value)].value >= 0;
    if (ok) *chosen = items[static_cast<size_t>(value)].value;
    platform::DisposeMenu(menu);
    return ok;
}

// A fader over the clicked box on an int field (only where the window toolkit runs).
bool Fader(const EventRecord* event, int* field, int minimum, int maximum) {
    // The callers pass a copy of the setting and hand the result to HUDClickVideoInputOption only
    // when this returns true.
    if (event == nullptr || !platform::ToolboxStarted()) return false;
    platform::PortSaver keep;
    platform::SetCurrentPort(nullptr);
    Rect r = platform::MakeRect(event->where.h, event->where.v, static_cast<short>(event->where.h + 60),
                                static_cast<short>(event->where.v + 16));
    return NewGLEditMovingFader(2, &r, field, minimum, maximum, nullptr, nullptr) != 0;
}

// A vertical drag of a picture control: one pixel up raises the value by 300.
void DragControl(const EventRecord* event, int32_t clickId, int32_t channel) {
    MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(channel, nullptr);
    if (event == nullptr || c == nullptr || !platform::ToolboxStarted()) return;
    // Click ids 16398 to 16402 are not in the order of the control numbers: 16400 is control 4,
    // 16401 is control 2. The index is not checked here, so the caller may pass only those five
    // ids.
    static constexpr int kControl[5] = {0, 1, 4, 2, 3};
    const int control = kControl[clickId - 16398];
    uint16_t start = 0;
    SGVDGetControl(c, control, &start);
    const short startV = platform::MouseGlobal().v;
    platform::TbEvent e;
    while (platform::MouseButtonIsDown()) {
        // Taking a pending mouse event ends the drag even if the button was released and pressed
        // again between two polls.
        if (platform::TakePendingEvent((1u << platform::kEvMouseUp) | (1u << platform::kEvMouseDown), e)) break;
        // Computed from the starting value and the whole distance, so rounding or skipped polls
        // cannot add up: from 30000, ten pixels up gives 33000. Screen y grows downwards, hence
        // the subtraction, and the clamp keeps the result within 16 bits.
        const int value = std::clamp(static_cast<int>(start) - (platform::MouseGlobal().v - startV) * 300, 0, 65535);
        // Applied on every pass so that the control follows the mouse; the call does not return to
        // the HUD until the drag ends.
        HUDClickVideoInputOption(clickId, channel, 0, value);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- Framestore tab ----------------------------------------------------------------------------

void DrawFrameStorePanel(int16_t output, int16_t W, int16_t H) {
    const FS_PANEL p = BuildFrameStorePanel(W, H);
    if (!p.header.empty())
        DrawColouredGLTextUsingTexture(98, 0, kWhite, 0, 0, p.header.c_str(), 20, static_cast<int16_t>(H - 58), W, 12);
    DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline | 0x200, kWhite, 0x000000CC, 0x7F3300CC, "",
                                           static_cast<int16_t>(p.gridX), static_cast<int16_t>(p.gridY),
                                           static_cast<int16_t>(p.gridWidth), static_cast<int16_t>(p.gridHeight), 24576, 0, 0);
    DrawColouredGLRect(0x000000CC, p.gridX, p.gridY, p.gridWidth, p.gridHeight);
    DrawColouredGLRectOutline(0x7F3300CC, p.gridX, p.gridY, p.gridWidth, p.gridHeight);
    // The scroll value belongs to the framestore panel and is asked for without an output, unlike
    // the options list, which keeps an offset per output.
    DrawGLVerticalSlider(0, static_cast<int16_t>(p.gridX + p.gridWidth), 14, 14, static_cast<int16_t>(p.gridHeight - 14), 0,
                         p.rows, 7, FrameStoreScrollerValue(), static_cast<uint32_t>(output),
                         kFrameStoreScrollerClick, 0, 0);
    // With a reason for being disabled, the frame and the slider are still drawn but the cells are
    // left out.
    if (!p.disabled.empty()) {
        DrawColouredGLTextUsingTexture(100, 0, kWhite, 0, 0, p.disabled.c_str(), 20, static_cast<int16_t>(H - 70), W, 12);
        return;
    }
    for (const FS_PANEL_CELL& c : p.cells) {
        const CGRect cell{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.width),
                          static_cast<float>(c.height)};
        // A cell without a texture still gets its labels, and they come after the picture so that
        // they lie on top of it.
        if (c.texture) {
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, c.texture);
            glColor4f(1, 1, 1, 1);
            DrawGLCGRectWithTexture(1, cell, CGRect{0, 0, static_cast<float>(c.imageWidth), static_cast<float>(c.imageHeight)});
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
        }
        for (const FS_PANEL_LABEL& l : c.labels)
            DrawColouredGLTextUsingTexture(kFont, 1, l.textColour, l.fillColour, 0, l.text.c_str(), static_cast<int16_t>(l.x),
                                           static_cast<int16_t>(l.y), static_cast<int16_t>(l.width),
                                           static_cast<int16_t>(l.height));
    }
}

}  // namespace

// Five previews in an area of 1000 by 578 give 3 columns and 2 rows of cells 237 by 251. Columns
// stop at 4, so larger counts add rows. A count of 0 is treated as 1 to keep the divisions valid;
// the caller must check for cells that come out too small.
VIDEO_PREVIEW_GRID VideoPreviewGrid(int32_t n, int32_t W, int32_t H) {
    VIDEO_PREVIEW_GRID g;
    n = std::max<int32_t>(1, n);
    g.columns = n <= 1 ? 1 : n <= 4 ? 2 : n <= 9 ? 3 : 4;
    g.rows = (n + g.columns - 1) / g.columns;
    g.cellWidth = (W - 10 - 278) / g.columns;
    g.cellHeight = (H - 16 - 20 - 24 - 15) / g.rows;
    return g;
}

CGRect VideoPreviewPictureRect(const CGRect& cell, int32_t width, int32_t height, float aspect) {
    if (width <= 0 || height <= 0) width = 640, height = 480;
    // The height is divided by the aspect compensation before fitting: 640 by 480 with 1.2 is
    // fitted as 640 by 400. Zero or a negative aspect counts as 1.
    CGRect fitted{0, 0, static_cast<float>(width), static_cast<float>(height) / (aspect > 0 ? aspect : 1.0f)};
    FitConstantAspectRatioToRect(1, &cell, &fitted);
    return fitted;
}

void VideoInputHUD(ONEGLOUTPUT* o, int16_t top) {
    if (o == nullptr) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const bool on = GetIsVideoInputOn(0) != 0;
    VideoSwitches(top, on);
    if (on) {
        // Below the row of preview choices (one row for up to thirty channels).
        const int32_t rows = std::max(1, (GetTotalActiveSGMultiChannelInputs() + 29) / 30);
        // With 31 channels there are two rows of choices, so the list's top is top - 40; without
        // channels one row is still allowed for.
        OptionsList(o, output, static_cast<int16_t>(top - 4 - 18 * rows));
        Previews(output);
        // The venue's buttons along the bottom, in a strip of their own below the list and previews.
        DrawVenueButtons(output, 4);
    }
    // Registered after everything else, whether the input is on or off, so the window can be
    // resized in both states.
    VideoResizeCorner(output);
}

void HUDClickVideoInput(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                        long value2, CGRect* box) {
    const auto c = static_cast<int32_t>(value1), v = static_cast<int32_t>(value2);
    // Venue clicks leave first, because their values have a meaning of their own and must not be
    // read as channel numbers below.
    if (IsVenueButtonClick(clickId)) return LiveInputVenue().HUDClickOrbHUD(window, output, event, clickId, value1, value2, box);
    // This first switch takes the ids that need no channel looked up here. What falls through is
    // looked up as a channel in value1 and dropped when there is none.
    switch (clickId) {
    case kClickVideoInputSwitch: {
        const bool on = GetIsVideoInputOn(0) == 0;
        // The flag is stored first, then the input is actually started or stopped to match it.
        SetVideoInputOn(0, on ? 1 : 0);
        VideoInputOnOff(0, on);
        return;
    }
    case kClickCropSwitch: {
        SetVideoCropInputOn(0, GetIsVideoCropInputOn(0) ? 0 : 1);
        int32_t local = 0;
        // Checks that there is a channel 0 before input 0 is dereferenced; all of that input's
        // channels are then asked to clear.
        if (GetSGMultiChannelIndex(0, &local))
            for (MULTI_CHANNEL_INPUT& ch : GetSGInputPanel(0)->capture.channels) ch.clearRequest = 1;
        return;
    }
    case kClickInputFXSwitch: SetVideoInputFXOn(0, GetIsVideoInputFXOn(0) ? 0 : 1); return;
    case kClickPreviewChoice: ChoosePreview(c, event); return;
    case kClickVideoDigitise: SetVideoDigitiseOnOff(static_cast<int16_t>(c), v ? 1 : 0); return;
    case kClickLFGInputOn: SetLFGInputIsOn(c, LFGInputIsOn(c) ? 0 : 1); return;
    case kClickVideoInputResize:
        DoMultiHUDResize(output, kInputsHudWindowID, event, 150, 150, 1920, 1200);
        return;
    case kClickOptionsSlider:
    case kFrameStoreScrollerClick: HUDClickScrollView(window, output, event, clickId, value1, value2, box); return;
    // For these two ids value2 is itself the choice, so it is passed on as the new value too.
    case 16384:  // digitizer input v
    case 16395:  // input standard v
        HUDClickVideoInputOption(static_cast<int32_t>(clickId), c, v, v);
        return;
    default: break;
    }
    MULTI_CHANNEL_INPUT* ch = GetSGMultiChannelIndex(c, nullptr);
    if (ch == nullptr) return;
    int32_t chosen = 0;
    switch (clickId) {
    case 16397:
        if (PopUp(event, {{"Deinterlace On", 1, (ch->bufferFlags & 1) != 0}, {"Deinterlace Off", 0, (ch->bufferFlags & 1) == 0}},
                  &chosen))
            HUDClickVideoInputOption(16397, c, v, chosen);
        return;
    case 16398: case 16399: case 16400: case 16401: case 16402: DragControl(event, static_cast<int32_t>(clickId), c); return;
    case 16403: case 16404: {
        // The order is fixed by value2: 0 to 3 are the crops and 4 and 5 the offsets. The fader
        // range below relies on it, as only offsets may go below zero, down to -2000.
        int32_t* fields[6] = {&ch->topCrop, &ch->bottomCrop, &ch->leftCrop, &ch->rightCrop, &ch->leftOffset, &ch->topOffset};
        if (v < 0 || v > 5) return;
        int value = *fields[v];
        if (Fader(event, &value, v < 4 ? 0 : -2000, 2500)) HUDClickVideoInputOption(static_cast<int32_t>(clickId), c, v, value);
        return;
    }
    case 16641: case 16642: case 16643: case 16644: case 16646: {
        // Maps 16641 to entry 0, 16642 to 16644 to entries 1 to 3, and 16646 to entry 5. Entry 4
        // is missing here because it is chosen from a menu under 16645.
        const int k = clickId == 16641 ? 0 : clickId == 16646 ? 5 : 1 + static_cast<int>(clickId - 16642);
        int value = ch->inputFX[k];
        if (Fader(event, &value, 0, 255)) HUDClickVideoInputOption(static_cast<int32_t>(clickId), c, v, value);
        return;
    }
    case kClickChannelOn:
        ch->on = ch->on ? 0 : 1;
        // Stopping and starting input 0 makes it run with the changed flag, at the price of
        // interrupting its other channels as well.
        VideoInputOnOff(0, false);
        VideoInputOnOff(0, true);
        return;
    case 16396:
        // The input is restarted only when the menu reports a choice, so dismissing it does not
        // interrupt the picture.
        if (event && platform::ToolboxStarted() && LFGSourceTypeMenu(nullptr, ch->frameGrabberInput)) {
            VideoInputOnOff(0, false);
            VideoInputOnOff(0, true);
        }
        return;
    case 17157:
        if (event && platform::ToolboxStarted() && PHXSourceTypeMenu(nullptr, ch->boardInput)) {
            VideoInputOnOff(0, false);
            VideoInputOnOff(0, true);
        }
        return;
    case 16645:
        if (PopUp(event, {{"Col fx", 0, ch->inputFX[4] != 1}, {"Smear 1", 1, ch->inputFX[4] == 1}}, &chosen))
            HUDClickVideoInputOption(16645, c, v, chosen);
        return;
    case 17155: {
        std::vector<Choice> items;
        // Devices that are not enabled get -1, which PopUp shows as a disabled row and never
        // returns.
        for (const SG_MENU_ITEM& item : SGInputDeviceMenuItems(ch))
            items.push_back({item.text, item.enabled ? item.value : -1, item.ticked});
        if (PopUp(event, items, &chosen)) HUDClickVideoInputOption(17155, c, v, chosen);
        return;
    }
    default: return;
    }
}

void HUDEditFrameBufferControl(ONEGLOUTPUT* o, int16_t) {
    if (o == nullptr) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    DrawFrameStorePanel(output, WindowWidth(output), WindowHeight(output));
}

// Adds nothing of its own; going through the FX variant gives the tab the resize grip as well as
// the panel.
void HUDEditFrameBufferControlTab(ONEGLOUTPUT* o, int16_t) { HUDEditFrameBufferControlFX(o); }

void HUDEditFrameBufferControlFX(ONEGLOUTPUT* o) {
    if (o == nullptr || !ValidOutput(static_cast<int16_t>(o->outputIndex))) return;
    // The window's resize grip (the framework resizes the window while click 88 is dragged),
    // first: the grid's scroller arrow over its corner takes the clicks there.
    const int16_t W = WindowWidth(static_cast<int16_t>(o->outputIndex));
    DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextOutline, 0x00FF00FF, 0x000000FF, 0x00FF00FF, "",
                                           static_cast<int16_t>(W - 20), 0, 20, 20, kClickIDWindowResize, 0, 0);
    DrawTexturedGLRect(2, 34, static_cast<int16_t>(W - 18), 0, 16, 16, kWhite);
    HUDEditFrameBufferControl(o, 0);
}

void HUDClickFrameBufferControl(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                                long value2, CGRect* box) {
    // The scroller is the only control of this tab answered here; other ids are ignored.
    if (clickId == kFrameStoreScrollerClick) HUDClickScrollView(window, output, event, clickId, value1, value2, box);
}

// Answers 0 for an output out of range, the same as for a list that has not been scrolled.
int32_t GetVideoOptionsScroll(int16_t output) { return ValidOutput(output) ? gOptionsScroll[static_cast<size_t>(output)] : 0; }

void ResetInputsHudTabsForTest() {
    gOptionsScroll.fill(0);
    gOptionsRange.fill(0);
}

}  // namespace orv
