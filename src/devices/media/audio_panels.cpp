/*
 * Draws the audio channel panel and the master panel, and turns presses on the channel panel into
 * work. Transport, locate and file presses are packed into a cue and handed to
 * ControlPanelButtonPress, while the output and volume items change the channel directly. The
 * panes take no channel argument: they read currentEditChannel, which SetCurrentEditChannel sets
 * and UpdateDisplayedCA swaps for the length of a refresh. CAPanelsIdle drives that refresh, which
 * compares the live channel with the values last shown in gShown and redraws the items that
 * differ. Both panels are built on first use.
 */
#include "devices/media/audio_panels.h"

#include <algorithm>
#include <array>
#include <memory>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "devices/framework/device_table.h"
#include "devices/framework/panel_parts.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/fileref.h"
#include "sequencer/queues.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/TimecodeEditors.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kDimText = 0xFF8A94A0;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kButtonFill = 0xFF34506A;
constexpr uint32_t kOnFill = 0xFF2E7D32;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr uint32_t kLevel = 0xFF4CFF4C;
constexpr short kFont = 31;

// The channel that ChannelPane and the fader callback act on. It is a plain variable, so all code
// that touches it must run on one thread.
short currentEditChannel = 0;
std::chrono::steady_clock::time_point lastFaderChange{};

void Box(Rect* r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kBackground);
    DrawGenCGTextBox(0x1, text.c_str(), kFont, r, colour, fill, kBoxFrame);
}

// The cue a panel item makes: slot 64, unit 0, this channel's bit.
THE_SEQ_CUE ItemCue(short channel, short command) {
    // Value-initialised, so every field not set here or by the caller is zero. The bit is made
    // from an unsigned 1: channel 3 gives 8, and channel 31 can use the top bit without
    // overflowing a signed shift. The channel must be 0 to 31.
    THE_SEQ_CUE c{};
    c.DeviceType = kCAChannelDevice;
    c.Command = command;
    c.lData5 = static_cast<int32_t>(1u << channel);
    return c;
}

// Loop and Mute choose their command from the state at the moment of the call: a looping channel
// gives 10, one that is not looping gives 9. A result of 0 means the item has no cue, and
// ChannelPane then refuses to drag it.
short ItemCommand(short channel, short item) {
    switch (item) {
        case kCAItemPlay: return 2;
        case kCAItemStop: return 1;
        case kCAItemGotoZero: return 3;
        case kCAItemLoop: return IsCALooping(channel) ? 10 : 9;
        case kCAItemMute: return IsCAMuted(channel) ? 12 : 11;
        case kCAItemTime: return 6;
        case kCAItemVolume: return 7;
        case kCAItemFile: return 4;
        default: return 0;
    }
}

std::string TimeText(const ENCODED_SMPTE_FRAME& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", t.hours, t.mins, t.secs, t.frames);
    return text;
}

// The volume fader: changes are applied at most ten times a second, a text request always; it
// supplies no text (the fader shows the number).
intptr_t ASIOFaderCallBack(ONE_MOVINGFADER* fader, short message) {
    if (fader == nullptr) return 0;
    const auto now = std::chrono::steady_clock::now();
    // Message 2 passes at once and also restarts the 100 ms wait. A change skipped here is made
    // good by ChannelPane, which applies the volume again after the fader call returns.
    if (message == 2 || (message == 1 && now - lastFaderChange > std::chrono::milliseconds(100))) {
        lastFaderChange = now;
        FadeOnChannel(currentEditChannel, fader->value, nullptr);
    }
    return 0;
}

// The control-panel queue copies a cue but not the file it points at, and the tick takes the
// cue after the press has returned: the file of a panel's Load cue is kept for the life of the
// program (one small record per file chosen) and never changed, so the tick reads it safely.
FILE_SPEC* KeepPanelFile(const FILE_SPEC& spec) {
    static std::mutex guard;
    static std::deque<std::unique_ptr<FILE_SPEC>> kept;
    std::lock_guard lock(guard);
    kept.push_back(std::make_unique<FILE_SPEC>(spec));
    // The list keeps ownership, so callers must not delete the result. Each record has its own
    // allocation, and its address stays the same as the list grows.
    return kept.back().get();
}

// Declared ahead because ChannelPane redraws through the panel, while building the panel needs
// ChannelPane.
PanelParts& ChannelParts();

// Returns 1 when the message was dealt with and 0 otherwise; the drawing messages 3 and 4 also
// return 0. Message 0 runs the items that open a menu or editor, message 1 the transport buttons,
// and message 14 fills a drag with the item's cue. The channel is read once at the top, so a cue
// made after an editor closes is for the channel the press began on.
short ChannelPane(short message, short code, const UBMessage& m) {
    const short ch = currentEditChannel;
    ONE_CA_CHANNEL* c = GetCAChannel(ch);
    if (c == nullptr) return 0;
    const bool transport = code == kCAItemPlay || code == kCAItemStop || code == kCAItemGotoZero || code == kCAItemLoop ||
                           code == kCAItemMute;
    switch (message) {
        case 0:
            switch (code) {
                case kCAItemOutput: {
                    // The menu works on a copy, so the channel's output changes only when the menu
                    // reports a choice.
                    short value = c->output.load();
                    if (DoAudioChannelSelectMenu(&value, m.rect)) c->output.store(value);
                    WDRedrawWindowItemList(&ChannelParts().def, 1, {kCAItemOutput});
                    return 1;
                }
                case kCAItemTime: {
                    SMPTE_FIELDS t{c->gotoTime.hours, c->gotoTime.mins, c->gotoTime.secs, c->gotoTime.frames};
                    const short result = NewEditSMPTENumber(&t, 0, kFont, m.rect);
                    // The channel takes whatever time the editor left in t, whatever the result.
                    // Bit 0x200 of the result only holds back the locate cue.
                    c->gotoTime = ENCODED_SMPTE_FRAME{t.hours, t.mins, t.secs, t.frames};
                    if ((result & 0x200) == 0) {
                        THE_SEQ_CUE cue = ItemCue(ch, 6);
                        cue.CueEnd = c->gotoTime;
                        ControlPanelButtonPress(&cue);
                    }
                    return 1;
                }
                case kCAItemVolume: {
                    int volume = c->volume.load();
                    NewEditMovingFader(0, m.rect, &volume, 0, 512, ASIOFaderCallBack, nullptr);
                    // Applied whatever the callback did, so the last position counts even if it
                    // came within 100 ms of the one before.
                    FadeOnChannel(ch, volume, nullptr);
                    return 1;
                }
                case kCAItemFile: {
                    THE_SEQ_CUE cue = ItemCue(ch, 4);
                    if (EditLoadTrackInCue(&cue) != 0) {
                        // Takes ownership of the FILE_SPEC left in the cue and frees it at the end
                        // of this block. The cue must therefore point at the kept copy before it
                        // is sent. A nonzero result has to come with a file, since it is
                        // dereferenced here.
                        const std::unique_ptr<FILE_SPEC> chosen(static_cast<FILE_SPEC*>(cue.SpecialCueData));
                        cue.SpecialCueData = KeepPanelFile(*chosen);
                        ControlPanelButtonPress(&cue);
                    }
                    return 1;
                }
                default: return 0;
            }
        case 1:
            if (transport) {
                THE_SEQ_CUE cue = ItemCue(ch, ItemCommand(ch, code));
                ControlPanelButtonPress(&cue);
                return 1;
            }
            return 0;
        case 3:
        case 4: {
            if (m.rect == nullptr) return 0;
            const std::string text = CAPanelItemText(ch, code);
            switch (code) {
                case kCAItemLevel: {
                    EraseCRect(m.rect, 0, 0xFF101418);
                    // Reading the peak also clears it, so each drawing shows only what was stored
                    // since the one before. Drawing this item twice in a row would leave the
                    // second bar empty unless new sound came in.
                    const int32_t peak = c->peak.exchange(0);
                    Rect bar = *m.rect;
                    // Full scale is 32768 and the bar grows up from the bottom edge. In a box 64
                    // high, a peak of 16384 gives 32 rows, and a peak below 512 rounds down to no
                    // bar at all.
                    const int h = m.rect->Height() * std::clamp(peak, 0, 32768) / 32768;
                    bar.top = static_cast<short>(bar.bottom - h);
                    if (h > 0) EraseCRect(&bar, 0, kLevel);
                    break;
                }
                case kCAItemPlay: Box(m.rect, text, IsCAPlaying(ch) ? kOnFill : kButtonFill); break;
                case kCAItemLoop: Box(m.rect, text, IsCALooping(ch) ? kOnFill : kButtonFill); break;
                case kCAItemMute: Box(m.rect, text, IsCAMuted(ch) ? kOnFill : kButtonFill); break;
                case kCAItemStop:
                case kCAItemGotoZero: Box(m.rect, text, kButtonFill); break;
                case kCAItemNumber: Box(m.rect, text, kBoxFill, kDimText); break;
                // An empty channel says so, dimmed, where a press chooses its file.
                case kCAItemFile: Box(m.rect, text.empty() ? "No audiofile ..." : text, kBoxFill, text.empty() ? kDimText : kText); break;
                default: Box(m.rect, text); break;
            }
            return 0;
        }
        case 14: {
            if (m.drag == nullptr) return 0;
            const short command = ItemCommand(ch, code);
            if (command == 0) return 0;
            THE_SEQ_CUE cue = ItemCue(ch, command);
            // The dragged cue carries the volume as it is now; later fader moves do not alter it.
            if (code == kCAItemVolume) cue.Data1 = static_cast<int16_t>(c->volume.load());
            SetUpDraggingTheSeqCue(m.drag, &cue);
            return 1;
        }
        case 15:
        case 16:
            if (code == kCAItemNumber || code == kCAItemLength || code == kCAItemLevel) return 0;
            return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

// The values last drawn for one channel. The flags start at -1, which the unsigned results of
// IsCAPlaying, IsCALooping and IsCAMuted cannot equal, so the first refresh draws those buttons.
struct Shown {
    int32_t volume = -1;
    ENCODED_SMPTE_FRAME time{-1, -1, -1, -1};
    int playing = -1, looping = -1, muted = -1;
};
std::array<Shown, kMaxCAChannels> gShown{};

short UpdateDisplayedCA(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short ch, short) {
    ONE_CA_CHANNEL* c = GetCAChannel(ch);
    if (c == nullptr) return 0;
    const short saved = currentEditChannel;
    // ChannelPane finds its channel here, so the items must be redrawn with ch in place. The old
    // value is put back at the end; a return added in between must restore it too.
    currentEditChannel = ch;
    WINDOWDEF* wd = window ? window : &ChannelParts().def;
    Shown& s = gShown[static_cast<size_t>(ch)];
    // The exchange consumes the flag, so one file change causes one redraw of the name and length.
    if (c->fileChanged.exchange(0) != 0) WDRedrawWindowItemList(wd, 1, {kCAItemFile, kCAItemLength});
    if (c->volume.load() != s.volume) {
        // Stored before the redraw: a change that lands in between and lasts still differs from
        // the stored value on the next pass, and is drawn then.
        s.volume = c->volume.load();
        WDRedrawWindowItemList(wd, 1, {kCAItemVolume});
    }
    // Redrawn on every pass without a comparison, because drawing is what collects and clears the
    // peak.
    WDRedrawWindowItemList(wd, 1, {kCAItemLevel});
    ENCODED_SMPTE_FRAME t{};
    GetCATime(ch, &t);
    if (!(t == s.time)) {
        s.time = t;
        WDRedrawWindowItemList(wd, 1, {kCAItemTime});
    }
    if (IsCAPlaying(ch) != s.playing || IsCALooping(ch) != s.looping || IsCAMuted(ch) != s.muted) {
        s.playing = IsCAPlaying(ch);
        s.looping = IsCALooping(ch);
        s.muted = IsCAMuted(ch);
        WDRedrawWindowItemList(wd, 1, {kCAItemPlay, kCAItemLoop, kCAItemMute});
    }
    currentEditChannel = saved;
    return 0;
}

PanelParts& ChannelParts() {
    // Built once, on the first call. Nothing run by the initialiser may call ChannelParts again
    // before it returns, as re-entering a static's initialisation is undefined.
    static PanelParts p = [] {
        PanelParts parts;
        for (short item = kCAItemPlay; item < kCAItemSpacer; ++item) {
            uint32_t extra = 0;
            // The items that can be dragged out are those for which ItemCommand gives a command.
            // Keep the two lists in step, or an item will offer a drag that ChannelPane refuses.
            if (item == kCAItemPlay || item == kCAItemStop || item == kCAItemGotoZero || item == kCAItemLoop ||
                item == kCAItemMute || item == kCAItemTime || item == kCAItemVolume || item == kCAItemFile)
                extra = kUBHoverHilite | kUBDragOut;
            else if (item == kCAItemOutput)
                extra = kUBHoverHilite;
            parts.buttons.push_back(Pane(item, ChannelPane, extra));
        }
        BuildPanel(parts, kCAChannelPanelDialog, 5376, kCAItemGround, 460, 64, SetCurrentEditChannel, UpdateDisplayedCA);
        return parts;
    }();
    return p;
}

// Driver and Get Info do nothing here: they are drawn dimmed and do not light under the
// pointer, so that nobody takes them for working buttons.
short MasterPane(short message, short code, const UBMessage& m) {
    if ((message == 3 || message == 4) && m.rect != nullptr)
        Box(m.rect, code == 1 ? "Driver" : "Get Info", kBoxFill, kDimText);
    return 0;
}

// The master panel has no channel to select, so the answer is 0 whatever is asked.
short CurrentMaster(short, short) { return 0; }

PanelParts& MasterParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons.push_back(Pane(1, MasterPane, 0));
        parts.buttons.push_back(Pane(2, MasterPane, 0));
        BuildPanel(parts, kCAMasterPanelDialog, 5377, 4, 460, 40, CurrentMaster, nullptr);
        return parts;
    }();
    return p;
}

}  // namespace

WINDOWDEF* CAChannelWindowDef() { return &ChannelParts().def; }
WINDOWDEF* CAMasterWindowDef() { return &MasterParts().def; }

// A picture with the dialog's number sets the height. Without one, or with one of no height, the
// result is the same 40 or 64 that is given to BuildPanel.
short CAPanelRowHeight(short dialogID) {
    const platform::PictureResource* picture = platform::FindPicture(dialogID);
    if (picture != nullptr && picture->height > 0) return static_cast<short>(picture->height);
    return dialogID == kCAMasterPanelDialog ? 40 : 64;
}

short OpenCAPanel(WINDOWDEF* panel) {
    // The null test must come first, since the template lookup reads panel->dialogID.
    if (panel == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(panel->dialogID) == nullptr)
        return 0;
    return WDOpenWindow(panel);
}

// Ops 2 and 3 store the channel; any other op only reads it. The number is not checked here: the
// users look it up with GetCAChannel and stop on null.
short SetCurrentEditChannel(short op, short channel) {
    if (op == 2 || op == 3) currentEditChannel = channel;
    return currentEditChannel;
}

// Gives the text without drawing, for any channel and whatever currentEditChannel holds. File,
// length and time are empty while no file is loaded, and ChannelPane relies on the empty file name
// to show its prompt.
std::string CAPanelItemText(short ch, short item) {
    ONE_CA_CHANNEL* c = GetCAChannel(ch);
    if (c == nullptr) return "";
    switch (item) {
        // Channels count from 0 inside and from 1 on the panel, so channel 0 reads "1".
        case kCAItemNumber: return std::to_string(ch + 1);
        case kCAItemFile: {
            if (c->file.empty()) return "";
            const size_t slash = c->file.find_last_of('/');
            // Only the part after the last slash is shown: "music/intro.aif" gives "intro.aif",
            // and a name without a slash is shown whole.
            return slash == std::string::npos ? c->file : c->file.substr(slash + 1);
        }
        case kCAItemLength: {
            if (c->file.empty()) return "";
            ENCODED_SMPTE_FRAME t{};
            GetThisCALength(ch, &t);
            return TimeText(t);
        }
        case kCAItemOutput: {
            char name[256];
            GetCAOutputChannelName(name, c->output.load());
            return name;
        }
        case kCAItemTime: {
            if (c->file.empty()) return "";
            ENCODED_SMPTE_FRAME t{};
            GetCATime(ch, &t);
            return TimeText(t);
        }
        case kCAItemVolume: return CAVolumeText(c->volume.load());
        case kCAItemPlay: return "Play";
        case kCAItemStop: return "Stop";
        case kCAItemGotoZero: return "Zero";
        case kCAItemLoop: return "Loop";
        case kCAItemMute: return "Mute";
        default: return "";
    }
}

void CAPanelsIdle(short) {
    WINDOWDEF* wd = CAChannelWindowDef();
    DialogPtr d = wd->dialog;
    // The tests run in this order so that a null or dead dialog is never asked whether it is
    // visible.
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    UpdateDisplayedCA(wd, nullptr, nullptr, currentEditChannel, 5);
}

void ResetCAPanelsForTests() {
    for (WINDOWDEF* wd : {CAChannelWindowDef(), CAMasterWindowDef()}) {
        if (wd->dialog != nullptr) WDDisposeWindow(wd);
        wd->dialog = nullptr;
        wd->flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    }
    currentEditChannel = 0;
    // Back to the -1 values, so the next refresh does not mistake values from an earlier test for
    // what is on the screen.
    gShown.fill(Shown{});
}

}  // namespace orv
