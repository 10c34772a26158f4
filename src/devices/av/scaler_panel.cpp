// The network video scaler's panel and login dialog. The panel is made from dialog 288 and the
// ground picture of the same number in resources/ui/netpanels.txt.
#include "devices/av/scaler_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/av/scaler.h"
#include "devices/framework/device_table.h"
#include "devices/framework/panel_parts.h"
#include "platform/credentials/credentials.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kWidth = 612, kHeight = 52;

// The information fields of the pages: key and, on the output page, the cue command and range.
struct InfoField {
    // A command of 0 marks a field as display only, and its limits are then unused.
    int16_t key;
    int16_t command;
    float minimum, maximum;
};
const InfoField kInputFields[] = {{3, 0, 0, 0}, {8, 0, 0, 0}, {9, 0, 0, 0}, {2, 0, 0, 0}, {10, 0, 0, 0}};
// Field order is also screen order from left to right, and the click test in EditInfoField relies
// on it. The last three entries can be edited: key 16, for example, is changed by command 4 within
// 12.5 to 1500.
const InfoField kOutputFields[] = {{11, 0, 0, 0}, {17, 0, 0, 0}, {18, 0, 0, 0}, {14, 2, -200.0f, 200.0f},
                                   {15, 3, -200.0f, 200.0f}, {16, 4, 12.5f, 1500.0f}};

// The pane callback is given no unit number, so this variable tells it which strip it draws or
// acts for.
short currentEditEdje = 0;
// What each unit's strip last showed, 1 for online or lit and 0 for not, so the periodic update
// redraws these panes only when the state differs. The index is the unit, which must be below
// kMaxEdje.
std::array<int8_t, kMaxEdje> gShownOnline{}, gShownIn{}, gShownOut{};

std::pair<const InfoField*, size_t> Fields(short unit) {
    if (GetImageProPage(unit) == 4) return {kOutputFields, std::size(kOutputFields)};
    return {kInputFields, std::size(kInputFields)};
}

// A value fired from the panel: the cue queue keeps the text pointer, so the texts live in a ring.
const char* PanelValueText(float value) {
    static std::array<std::array<char, 16>, 32> ring{};
    static size_t next = 0;
    // The counter moves on with each call, so a returned text stays intact until 32 further values
    // have been formatted. A slot's 16 characters are enough for the longest values the fields
    // allow, such as "-200.0" or "1500.0".
    auto& slot = ring[next++ % ring.size()];
    std::snprintf(slot.data(), slot.size(), "%4.1f", value);
    return slot.data();
}

// The cue itself is a local, but the text pointer goes through unchanged, so the text has to
// outlive this call. A route cue has no text and passes null.
void FireCue(short unit, int16_t command, int16_t data1, const char* text) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kImageProDevice;
    cue.DeviceID = unit;
    cue.Command = command;
    cue.Data1 = data1;
    cue.Macro2_s = const_cast<char*>(text);
    ControlPanelButtonPress(&cue);
}

void EditInfoField(short unit, Rect* pane, const Point& where) {
    if (pane == nullptr || GetImageProPage(unit) != 4) return;
    const auto [fields, count] = Fields(unit);
    // Maps the click to a field by its share of the pane width. In a pane 300 wide with six
    // fields, a click 160 from the left gives 160 * 6 / 300 = 3, the field with key 14. The lower
    // bound of 1 avoids a division by zero for a pane without width.
    const int slot = (where.h - pane->left) * static_cast<int>(count) / std::max(1, static_cast<int>(pane->Width()));
    if (slot < 0 || slot >= static_cast<int>(count) || fields[slot].command == 0) return;
    const InfoField& f = fields[slot];
    const std::string reply = FindImageProPollStatusString(unit, f.key, GetImageProPage(unit) + 1);
    // The first character of the stored reply is skipped before parsing, as ImageProInfoLines does
    // for display. A reply with nothing after it counts as 0, and the clamp then brings the value
    // within the editor's limits: for key 16, 0 becomes 12.5.
    float value = reply.size() > 1 ? std::strtof(reply.c_str() + 1, nullptr) : 0.0f;
    value = std::clamp(value, f.minimum, f.maximum);
    if (EditFloatWithLimits(0, &value, pane, f.minimum, f.maximum) == 1)
        FireCue(unit, f.command, 0, PanelValueText(value));
}

PanelParts& ScalerParts();

// One callback serves the whole strip: the code tells which pane is meant, the message what to do
// with it. Message 0 carries out a click, 4 draws, 14 fills a drag with a cue, and 15 and 16 go to
// the highlight tracking.
short EdjePane(short message, short code, const UBMessage& m) {
    const short unit = currentEditEdje;
    const bool input = code >= kEdjeItemInput1 && code <= kEdjeItemInput4;
    const bool tab = code >= kEdjeItemTab1 && code <= kEdjeItemTabOut;
    switch (message) {
        case 0:
            if (code == kEdjeItemConnection) {
                EditAdtecLoginOptions(unit);
                WDRedrawWindowItem(&ScalerParts().def, kEdjeItemConnection, 1);
                return 1;
            }
            if (input) {
                // The input items are numbered consecutively, so the offset from the first gives
                // the input: kEdjeItemInput3 is 5, and 5 - 3 + 1 = 3. The button is not lit here;
                // its fill follows GetImageProCurrentInput when it is drawn.
                FireCue(unit, 1, static_cast<int16_t>(code - kEdjeItemInput1 + 1), nullptr);
                return 1;
            }
            if (tab) {
                SetImageProPage(unit, static_cast<int16_t>(code - kEdjeItemTab1));
                // The whole row of tabs is redrawn because both the old and the new tab change
                // their fill, and the information pane because its fields depend on the page.
                WDRedrawWindowItemList(&ScalerParts().def, 1,
                                       {kEdjeItemTab1, kEdjeItemTab2, kEdjeItemTab3, kEdjeItemTab4, kEdjeItemTabOut,
                                        kEdjeItemInfo});
                return 1;
            }
            if (code == kEdjeItemInfo) {
                EditInfoField(unit, m.rect, m.where);
                return 1;
            }
            return 0;
        case 4:
            if (code == kEdjeItemNumber) {
                PanelTextBox(m.rect, std::to_string(unit + 1));
            } else if (code == kEdjeItemConnection) {
                PanelTextBox(m.rect, ImageProConnectionText(unit), kPanelButtonFill, ImageProOnline(unit) ? kPanelText : kPanelDimText);
            } else if (input) {
                const int n = code - kEdjeItemInput1 + 1;
                const bool on = GetImageProCurrentInput(unit) == n;
                PanelTextBox(m.rect, std::to_string(n), on ? kPanelOnFill : kPanelButtonFill);
            } else if (code == kEdjeItemInLight || code == kEdjeItemOutLight) {
                Led(m.rect, ImageProLightLit(unit, code == kEdjeItemOutLight));
            } else if (tab) {
                const int page = code - kEdjeItemTab1;
                const std::string label = page == 4 ? "Out" : "In " + std::to_string(page + 1);
                PanelTextBox(m.rect, label, GetImageProPage(unit) == page ? kPanelOnFill : kPanelBoxFill);
            } else if (code == kEdjeItemInfo && m.rect != nullptr) {
                EraseCRect(m.rect, 0, kPanelGround);
                const std::vector<std::string> lines = ImageProInfoLines(unit);
                const int count = std::max<int>(1, static_cast<int>(lines.size()));
                for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
                    Rect r = *m.rect;
                    // Multiplying before dividing keeps rounding errors from adding up across the
                    // pane. With a width of 100 and six fields, the first cell runs from 0 to 14
                    // and the second from 16 to 31, the 2 taken off leaving a gap between them.
                    r.left = static_cast<short>(m.rect->left + m.rect->Width() * i / count);
                    r.right = static_cast<short>(m.rect->left + m.rect->Width() * (i + 1) / count - 2);
                    // The page test comes first because i is an index into kOutputFields only on
                    // page 4. The button fill marks the fields that a click can edit.
                    const bool editable = GetImageProPage(unit) == 4 && kOutputFields[i].command != 0;
                    DrawGenCGTextBox(0x1, lines[static_cast<size_t>(i)].c_str(), kPanelFont, &r, kPanelText,
                                     editable ? kPanelButtonFill : kPanelBoxFill, kPanelBoxFrame);
                }
            }
            return 0;
        case 14:
            if (!input || m.drag == nullptr) return 0;
            {
                // The same route cue that a click fires, but it is put in the drag and not sent.
                THE_SEQ_CUE cue{};
                cue.DeviceType = kImageProDevice;
                cue.DeviceID = unit;
                cue.Command = 1;
                cue.Data1 = static_cast<int16_t>(code - kEdjeItemInput1 + 1);
                SetUpDraggingTheSeqCue(m.drag, &cue);
            }
            return 1;
        case 15:
        case 16:
            if (code == kEdjeItemConnection || input || tab) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

short SetCurrentEditEdje(short op, short unit) {
    if (op == 2 || op == 3) currentEditEdje = unit;
    return currentEditEdje;
}

short UpdateDisplayedEdje(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    if (unit < 0 || unit >= GetNumEdje()) return 0;
    // The panes read their unit from currentEditEdje, so it is switched for the redraws and put
    // back at the end. Left switched, it would make a later click act on a strip other than the
    // selected one.
    const short saved = currentEditEdje;
    currentEditEdje = unit;
    WINDOWDEF* wd = window ? window : &ScalerParts().def;
    const size_t u = static_cast<size_t>(unit);
    const int8_t online = ImageProOnline(unit) ? 1 : 0;
    if (gShownOnline[u] != online) {
        gShownOnline[u] = online;
        WDRedrawWindowItem(wd, kEdjeItemConnection, 1);
    }
    if (TakeImageProStatusChanged(unit))
        WDRedrawWindowItemList(wd, 1, {kEdjeItemInfo, kEdjeItemInput1, kEdjeItemInput2, kEdjeItemInput3, kEdjeItemInput4});
    const int8_t in = ImageProLightLit(unit, false) ? 1 : 0, out = ImageProLightLit(unit, true) ? 1 : 0;
    if (gShownIn[u] != in) {
        gShownIn[u] = in;
        WDRedrawWindowItem(wd, kEdjeItemInLight, 1);
    }
    if (gShownOut[u] != out) {
        gShownOut[u] = out;
        WDRedrawWindowItem(wd, kEdjeItemOutLight, 1);
    }
    currentEditEdje = saved;
    return 0;
}

// Built on the first call and kept until the program ends, so pointers to the definition stay
// valid. Only the input buttons get the drag flag, in line with message 14 in EdjePane, which
// answers 0 for the other panes.
PanelParts& ScalerParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons = {Pane(kEdjeItemNumber, EdjePane), Pane(kEdjeItemConnection, EdjePane, kUBHoverHilite),
                         Pane(kEdjeItemInLight, EdjePane), Pane(kEdjeItemOutLight, EdjePane), Pane(kEdjeItemInfo, EdjePane)};
        for (short i = kEdjeItemInput1; i <= kEdjeItemInput4; ++i)
            parts.buttons.push_back(Pane(i, EdjePane, kUBHoverHilite | kUBDragWithModifier));
        for (short i = kEdjeItemTab1; i <= kEdjeItemTabOut; ++i) parts.buttons.push_back(Pane(i, EdjePane, kUBHoverHilite));
        BuildPanel(parts, kImageProPanelDialog, kImageProPanelKind, kEdjeItemGround, kWidth, kHeight, SetCurrentEditEdje,
                   UpdateDisplayedEdje);
        return parts;
    }();
    return p;
}

}  // namespace

WINDOWDEF* ImageProWindowDef() { return &ScalerParts().def; }

short OpenImageProPanel() { return OpenPanelWindow(ImageProWindowDef()); }

short ImageProPanelHeight() { return PanelPictureHeight(kImageProPanelDialog, kHeight); }

std::string ImageProConnectionText(short unit) {
    return GetImageProAddress(unit) + " " + (ImageProOnline(unit) ? "ONLINE" : "N/A");
}

// Each field gives a line even without a reply, so a line's index is also its field's index. The
// input is the page plus one: page 2 reads input 3.
std::vector<std::string> ImageProInfoLines(short unit) {
    std::vector<std::string> lines;
    const auto [fields, count] = Fields(unit);
    const int input = GetImageProPage(unit) + 1;
    for (size_t i = 0; i < count; ++i) {
        std::string label;
        const std::string reply = FindImageProPollStatusString(unit, fields[i].key, input, &label);
        lines.push_back(label + " " + (reply.size() > 1 ? reply.substr(1) : std::string()));
    }
    return lines;
}

short EditAdtecLoginOptions(short unit) {
    if (unit < 0 || unit >= GetNumEdje() || !platform::ToolboxStarted() ||
        platform::FindDialogTemplate(kImageProLoginDialog) == nullptr)
        return 0;
    DialogPtr dialog = LOADDIALOG(kImageProLoginDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    platform::SetItemText(dialog, kLoginAddress, GetImageProAddress(unit));
    platform::SetItemText(dialog, kLoginUser, GetImageProUser(unit));
    // The password field starts empty (the item masks what is typed); left empty it keeps the
    // stored password.
    platform::SetItemText(dialog, kLoginPassword, "");
    dialog->Show();
    dialog->Select();
    short item = 0;
    // The modal call can return for items other than the two buttons, so the loop runs until OK or
    // Cancel. A quit request or a destroyed window counts as Cancel, which keeps the loop from
    // waiting on a dialog that is gone.
    while (item != kLoginOK && item != kLoginCancel) {
        item = RunDialogModal(dialog, nullptr);
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = kLoginCancel;
            break;
        }
    }
    if (item == kLoginOK && platform::WindowAlive(dialog))
        SetImageProLogin(unit, platform::GetItemText(dialog, kLoginAddress), platform::GetItemText(dialog, kLoginUser),
                         platform::GetItemText(dialog, kLoginPassword));
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == kLoginOK ? 1 : 0;
}

void ImageProPanelIdle(short) { RefreshPanel(ImageProWindowDef(), currentEditEdje); }

void ResetImageProPanelForTests() {
    ResetPanelWindow(ImageProWindowDef());
    currentEditEdje = 0;
    // -1 matches neither shown state, so the next update of a unit redraws its connection and both
    // lights.
    gShownOnline.fill(-1);
    gShownIn.fill(-1);
    gShownOut.fill(-1);
}

}  // namespace orv
