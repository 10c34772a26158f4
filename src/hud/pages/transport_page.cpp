/*
 * Draws a row of playback controls for each visible layer and turns clicks on them into layer
 * parameter changes. HUDLocalPlaybacks2 finds the layers that fit and passes each entry of
 * kControls to TransportDisplayDrawController, which reads the layer's current values and
 * registers the click boxes. HUDClickTransportButton gets the layer and command back from a click
 * and calls DoTransportButtons, or drags the play position itself. The loop flag per layer is the
 * only playback state held here; the mode is read afresh for every draw.
 */
#include "hud/pages/transport_page.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "core/util.h"
#include "devices/framework/timecode.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "hud/pages/layer_preview.h"
#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

// A transport click carries either a command or kParamPosition in the same value, so no transport
// command may have the number 11.
constexpr int32_t kParamSpeed = 1, kParamMode = 16, kParamFrame = 37, kParamPosition = 11;
// The order matters: the loop command adds 2 to turn a loop mode into its once mode, subtracts 2
// to go back, and tests for the range 2 to 5.
constexpr int32_t kModeInFrame = 0, kModeOutFrame = 1, kModeLoopFW = 2, kModeLoopRV = 3, kModeOnceFW = 4,
                  kModeOnceRV = 5, kModeStop = 6, kModeAudio = 70, kModeAudioLoop = 71;
constexpr int32_t kFastSpeed = 500;
constexpr int32_t kClickIDScroller = 29712, kClickIDEdit = 80, kClickIDLayerOptions = 89;

using Control = INFO_PLAYBACK_DISPLAY;
constexpr Control C(int32_t kind, int32_t parameter, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t flags,
                    uint32_t text, uint32_t fill) {
    Control c;
    c.label = nullptr;
    c.parameter = parameter;
    c.kind = kind;
    c.flags = flags;
    c.x = x, c.y = y, c.width = w, c.height = h;
    c.textColour = text, c.fillColour = fill;
    return c;
}

// Positions count from the row's origin, y upwards. For the button, loop and audio kinds the
// second column is a transport command, not a layer parameter.
const std::array<Control, 15> kControls = {{
    C(kTransportKindLayer, 43, 1, 57, 20, 15, 0, 0x191919CC, 0x07F833CC),
    C(kTransportKindText, 28, 21, 57, 140, 15, 0x10, 0xFFFFFFCC, 0x001933A5),
    C(kTransportKindText, 29, 1, 42, 160, 15, 0x10, 0xFFFFFF99, 0x001933A5),
    C(kTransportKindText, 42, 1, 27, 160, 15, 0, 0xE57F7FCC, 0x190033A5),
    C(kTransportKindTimecode, 37, 185, 50, 80, 15, 0, 0xFFFFFFCC, 0),
    C(kTransportKindTimecodeMarked, 30, 185, 25, 80, 17, 0, 0xFFFFFFCC, 0),
    C(kTransportKindTimecodeMarked, 31, 270, 25, 85, 17, 0, 0xFFFFFFCC, 0),
    C(kTransportKindTimecodeMarked, 79, 270, 50, 85, 15, 0, 0xFFFFFFCC, 0),
    C(kTransportKindPosition, kParamPosition, 128, 3, 310, 6, 0, 0, 0),
    C(kTransportKindButton, kTransportGoToIn, 380, 40, 25, 25, 0, 0, 0),
    C(kTransportKindButton, kTransportPlayReverse, 410, 40, 25, 25, 0, 0, 0),
    C(kTransportKindButton, kTransportStop, 440, 40, 25, 25, 0, 0, 0),
    C(kTransportKindButton, kTransportPlay, 480, 40, 25, 25, 0, 0, 0),
    C(kTransportKindLoop, kTransportLoop, 520, 40, 25, 25, 0, 0, 0),
    C(kTransportKindAudio, kTransportAudio, 560, 40, 25, 25, 0, 0, 0),
}};

// Bit 0 is a layer's loop choice. Clicks toggle it and drawing can raise it, both in one atomic
// step, so neither loses the other's change. The size is why layers are tested against 32 before
// they are used as an index.
std::array<std::atomic<uint32_t>, 32> gTransportFlags{};

int16_t I16(int32_t v) { return static_cast<int16_t>(v); }

bool LayerInUse(int32_t layer) { return layer >= 0 && layer < 32 && layer < GetNumOrv3Layers(); }

int32_t Mode(int32_t layer) {
    int32_t mode = 0;
    GetOrvIIIParamForController(layer, kParamMode, &mode, nullptr);
    return mode;
}

void Set(int32_t layer, int32_t parameter, int32_t value) { SetOrvIIIParamFromController(layer, parameter, value); }

bool Looping(int32_t layer) { return (gTransportFlags[static_cast<size_t>(layer)].load() & 1) != 0; }

// Returns a reference into the output's page settings, so the slider can be given its address and
// the scroll position needs no copy here.
int32_t& FirstRow(int16_t output) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_playbackLayerScroller"))];
}

// The background, click box and label every transport button shares.
void ButtonFrame(const Control& c, uint32_t layer, int16_t X, int16_t Y, bool active, int16_t labelFont) {
    const CGRect r{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(c.width),
                   static_cast<float>(c.height)};
    DrawStretchedGLTexture(6, 0, &r, active ? 0xFFFF00FF : 0xFFFFFFFF);
    AddCGRectGLClickBox(&r, kClickIDTransport, static_cast<int32_t>(layer), c.parameter);
    if (c.label)
        DrawColouredGLTextUsingTextureClickBox(labelFont, 0, 0x000000FF, 0, 0, c.label, X, I16(Y + 1), c.width,
                                               c.height, 0, 0, 0);
}

void InOutMarker(int32_t parameter, int16_t X, int16_t Y, int16_t Wc) {
    if (parameter == 30) DrawTexturedGLRect(kImageFlagNaturalSize, 24, I16(X - 1), I16(Y + 2), 10, 10, 0xFFFFFFFF);
    if (parameter == 31) DrawTexturedGLRect(kImageFlagNaturalSize, 25, I16(X + Wc - 8), I16(Y + 2), 10, 10, 0xFFFFFFFF);
}

}  // namespace

const std::array<INFO_PLAYBACK_DISPLAY, 15>& GetVideoPlaybackParameters() { return kControls; }

bool GetTransportLoopFlag(int32_t layer) { return layer >= 0 && layer < 32 && Looping(layer); }

void ResetTransportLoopFlags() {
    for (auto& f : gTransportFlags) f.store(0);
}

int32_t TransportScrubFrame(int32_t x, int32_t width, int32_t frames) {
    if (frames <= 1 || width <= 0) return 0;
    // A bar 310 wide over 101 frames gives frame 50 at x 155. The clamp covers a drag beyond the
    // ends: x -20 gives 0 and x 400 gives 100.
    return std::clamp(iRescale(x, 0, width, 0, frames - 1), 0, frames - 1);
}

void DoTransportButtons(int16_t layer, int32_t command) {
    if (!LayerInUse(layer)) return;
    const auto L = static_cast<int32_t>(layer);
    switch (command) {
        case kTransportGoToIn: {
            const int32_t mode = Mode(L);
            int32_t in = 0, out = 0;
            GetOrvIIIMovieLoopPoints(L, &in, &out);
            // The frame is written in stop mode and the mode read above is put back last: a layer
            // looping forward goes through 2, 6, 2, and a stopped one stays stopped.
            Set(L, kParamMode, kModeStop);
            Set(L, kParamFrame, in);
            Set(L, kParamMode, mode);
            break;
        }
        case kTransportStop:
            Set(L, kParamSpeed, 0);
            Set(L, kParamMode, kModeStop);
            break;
        case kTransportPlay:
            // Speed goes in before the mode, here and in the other cases that set both, so a layer
            // coming from fast forward does not enter its new mode at speed 500.
            Set(L, kParamSpeed, 0);
            Set(L, kParamMode, Looping(L) ? kModeLoopFW : kModeOnceFW);
            break;
        case kTransportPlayReverse:
            Set(L, kParamSpeed, 0);
            Set(L, kParamMode, Looping(L) ? kModeLoopRV : kModeOnceRV);
            break;
        case kTransportLoop: {
            gTransportFlags[static_cast<size_t>(L)].fetch_xor(1);
            const int32_t mode = Mode(L);
            // Loop forward 2 becomes once forward 4, and once reverse 5 becomes loop reverse 3, so
            // the direction is kept. The in, out, stop and audio modes lie outside the range and
            // stay as they are; for them the flag counts at the next play or audio command.
            if (mode >= kModeLoopFW && mode <= kModeOnceRV) Set(L, kParamMode, mode <= kModeLoopRV ? mode + 2 : mode - 2);
            break;
        }
        // The speed is left alone. After a loop toggle, pressing audio again moves the layer
        // between 70 and 71.
        case kTransportAudio: Set(L, kParamMode, Looping(L) ? kModeAudioLoop : kModeAudio); break;
        case kTransportShowIn:
            Set(L, kParamSpeed, 0);
            Set(L, kParamMode, kModeInFrame);
            break;
        case kTransportShowOut:
            Set(L, kParamSpeed, 0);
            Set(L, kParamMode, kModeOutFrame);
            break;
        case kTransportFastForward:
            Set(L, kParamSpeed, kFastSpeed);
            Set(L, kParamMode, Looping(L) ? kModeLoopFW : kModeOnceFW);
            break;
        case kTransportFastReverse:
            Set(L, kParamSpeed, kFastSpeed);
            Set(L, kParamMode, Looping(L) ? kModeLoopRV : kModeOnceRV);
            break;
        default: break;
    }
}

void TransportDisplayDrawController(ONEGLOUTPUT*, const INFO_PLAYBACK_DISPLAY* c, uint32_t layer, int16_t x,
                                    int16_t y) {
    // The layer is unsigned, so a negative number passed in becomes a large one and fails the same
    // test.
    if (!c || layer >= 32) return;
    const auto L = static_cast<int32_t>(layer);
    const auto X = I16(x + c->x), Y = I16(y + c->y), Wc = c->width, Hc = c->height;
    float V = 0;
    std::string label;
    GetOrvIIIParamForCueEdit(L, c->parameter, &V, &label);
    const bool changed = OrvIIIGetGLParameterHasChanged(L, c->parameter);
    // The two 0x10 are different bits: the first is a text flag given to every text here, the
    // second belongs to the control's own flags and asks for the arrow.
    const uint32_t textFlags = kGLTextFill | 0x10 | ((c->flags & 0x10) ? kGLTextArrow : 0);
    char text[256] = {};
    switch (c->kind) {
        case kTransportKindLayer:
            qitoa(L + 1, text);
            DrawColouredGLTextUsingTextureClickBox(91, textFlags, changed ? 0x000000FF : c->textColour,
                                                   changed ? 0x39F933FF : c->fillColour, 0, text, X, Y, Wc, Hc,
                                                   kClickIDLayerOptions, L, c->parameter);
            break;
        case kTransportKindText:
            GetOrvIIIStringForController(L, c->parameter, V, text);
            DrawColouredGLTextUsingTextureClickBox(91, textFlags, c->textColour, c->fillColour, 0, text, X, Y, Wc, Hc,
                                                   kClickIDEdit, L, c->parameter);
            InOutMarker(c->parameter, X, Y, Wc);
            break;
        case kTransportKindTimecode:
        case kTransportKindTimecodeMarked:
            FramesToTimeString(text, static_cast<long>(V), static_cast<int16_t>(GetTimecodeDisplayFPS()));
            // The fill is chosen here from the changed state; the table's fill of 0 is not used
            // for timecodes.
            DrawColouredGLTextUsingTextureClickBox(102, textFlags, c->textColour, changed ? 0x336633FF : 0x1900FFFF, 0,
                                                   text, X, Y, Wc, Hc, kClickIDEdit, L, c->parameter);
            if (c->kind == kTransportKindTimecodeMarked) InOutMarker(c->parameter, X, Y, Wc);
            break;
        case kTransportKindPosition: {
            int32_t frame = 0, in = 0, out = 0;
            GetOrvIIIParamForController(L, kParamFrame, &frame, nullptr);
            const int32_t N = GetOrvIIIMovieLoopPoints(L, &in, &out);
            // A movie of one frame maps everything to the left end, one of none to the right end.
            const auto P = [&](int32_t v) { return N > 1 ? iRescale(v, 0, N - 1, 0, Wc) : (N == 1 ? 0 : Wc); };
            // With 101 frames and a bar 310 wide, in 20 and out 80 span 62 to 248, and frame 50
            // puts the marker at 155. With one frame or none, both ends coincide and the section
            // has no width.
            DrawColouredGLRect(0x1919FFB2, X, Y, Wc, Hc);
            DrawColouredGLRect(0xFF190099, static_cast<float>(X + P(in)), Y, static_cast<float>(P(out) - P(in)), Hc);
            DrawColouredGLRect(0xFFFF00B2, static_cast<float>(X + P(frame)), Y, 2, Hc);
            const CGRect box{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Wc),
                             static_cast<float>(Hc)};
            AddCGRectGLClickBox(&box, kClickIDTransport, L, kParamPosition);
            break;
        }
        case kTransportKindButton: {
            const int32_t M = Mode(L);
            // Loop and once modes of the same direction both light the button, so fast forward
            // lights play as well. Go-to-in and stop never light.
            const bool active = (c->parameter == kTransportPlay && (M == kModeLoopFW || M == kModeOnceFW)) ||
                                (c->parameter == kTransportPlayReverse && (M == kModeLoopRV || M == kModeOnceRV));
            ButtonFrame(*c, layer, X, Y, active, 90);
            struct Icon {
                int32_t command;
                int16_t image, dy;
                uint32_t tint;
            };
            static constexpr Icon kIcons[] = {{kTransportGoToIn, 74, 6, 0x000019FF},
                                              {kTransportStop, 75, 7, 0x000033FF},
                                              {kTransportPlay, 72, 6, 0x00004CFF},
                                              {kTransportPlayReverse, 73, 6, 0x00004CFF}};
            for (const Icon& i : kIcons)
                if (i.command == c->parameter)
                    DrawTexturedGLRect(8, i.image, I16(X + 7), I16(Y + i.dy), 10, 10, i.tint);
            break;
        }
        case kTransportKindLoop: {
            const int32_t M = Mode(L);
            // A layer put into a loop mode by other means keeps the loop flag.
            if (M == kModeLoopFW || M == kModeLoopRV) gTransportFlags[layer].fetch_or(1);
            // The flag is raised before this, so the button lights in the same draw. Drawing never
            // clears it: a layer put into a once mode elsewhere keeps its loop choice.
            ButtonFrame(*c, layer, X, Y, Looping(L), 90);
            DrawTexturedGLRect(8, 68, I16(X + 4), I16(Y + 6), 15, 15, 0xFFFFFFFF);
            break;
        }
        case kTransportKindAudio: {
            const int32_t M = Mode(L);
            ButtonFrame(*c, layer, X, Y, M == kModeAudio || M == kModeAudioLoop, 91);
            DrawTexturedGLRect(8, 69, I16(X + 4), I16(Y + 6), 15, 15, 0xFFFFFFFF);
            break;
        }
        default: break;
    }
}

void HUDLocalPlaybacks2(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (output < 0 || output >= kMultiHudOutputs) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float W = s.local.width, H = s.local.height;
    // `top` is the upper edge of the clip below: with H at 400 the clip runs from 2 to 356 and A
    // is its height, 354. Only whole rows are counted, and a height of 46 or less shows none.
    const float top = H - 44, A = H - 46;
    const int32_t R = A > 0 ? static_cast<int32_t>(A / kTransportRowHeight) : 0;
    const CGRect clip{0, 2, W - 18, A};
    SetSubClipRect(output, &clip);
    const int32_t layers = GetNumOrv3Layers();
    int32_t& first = FirstRow(output);
    int32_t rowsDrawn = 0;
    std::array<std::pair<int32_t, float>, 32> drawn{};
    for (int32_t k = 0; k < R; ++k) {
        const int32_t L = first + k;
        // The stored first row can lie beyond the layers now in use. A skipped row leaves no gap,
        // because Y follows rowsDrawn and not k, and the limit of 32 also keeps `drawn` within its
        // size.
        if (L < 0 || L >= layers || L >= 32) continue;
        const float Y = top - static_cast<float>(kTransportRowHeight * (rowsDrawn + 1));
        DrawTexturedGLRect(kImageFlagNaturalSize, 0, 0, I16(static_cast<int32_t>(Y)), I16(static_cast<int32_t>(W - 18)),
                           kTransportRowHeight, 0xFFFFFFFF);
        for (const Control& c : kControls)
            TransportDisplayDrawController(o, &c, static_cast<uint32_t>(L), 115, I16(static_cast<int32_t>(Y)));
        drawn[static_cast<size_t>(rowsDrawn++)] = {L, Y};
    }
    ResetSubClipRect(output);
    DrawGLVerticalSlider(0, I16(static_cast<int32_t>(W - 18)), 18, 16, I16(static_cast<int32_t>(A - 16)), 0, layers, R,
                         &first, static_cast<uint32_t>(output), kClickIDScroller, 0, 0);
    DrawTexturedGLRect(kImageFlagNaturalSize, 34, I16(static_cast<int32_t>(W - 18)), 0, 16, 16, 0xFFFFFFFF);
    DrawColouredGLTextClickBox(91, 0, 0, 0, 0, nullptr, I16(static_cast<int32_t>(W - 20)), 0, 20, 20,
                               kClickIDWindowResize, 0, 0);
    if (rowsDrawn == 0) return;
    // The previews come after all the controls, with the clip lifted. They are placed in output
    // coordinates, hence the added viewport origin, and the window's GL state is set again once
    // after the last of them.
    for (int32_t i = 0; i < rowsDrawn; ++i) {
        const auto [L, Y] = drawn[static_cast<size_t>(i)];
        const CGRect r{s.viewport.x + 3, s.viewport.y + Y + 3, 100, 74};
        ShowMoviePreviewFromParameter(o, 0, L, r, 0);
    }
    SetMultiHUDWindowGLState(output);
}

void HUDClickTransportButton(int16_t output, EventRecord*, long, long layer, long parameter, CGRect* box) {
    if (!LayerInUse(static_cast<int32_t>(layer))) return;
    const auto L = static_cast<int32_t>(layer);
    if (parameter != kParamPosition) {
        DoTransportButtons(static_cast<int16_t>(L), static_cast<int32_t>(parameter));
        return;
    }
    if (!box) return;
    const int32_t mode = Mode(L);
    // The layer is held in stop mode while the pointer sets the frame; both ways out of the loop
    // lead to the line that restores the earlier mode.
    Set(L, kParamMode, kModeStop);
    int32_t in = 0, out = 0;
    const int32_t N = GetOrvIIIMovieLoopPoints(L, &in, &out);
    for (;;) {
        platform::TbEvent e;
        // A press or release waiting in the queue ends the drag before another frame is set; the
        // button test below ends it after one. The call returns only then, so its thread does
        // nothing else during a drag.
        if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
        float px = 0, py = 0;
        MultiHUDGlobalToOutput(output, platform::MouseGlobal(), &px, &py);
        // The pointer is converted to output coordinates, so the box must be in them too for the
        // difference to be an offset along the bar.
        Set(L, kParamFrame, TransportScrubFrame(static_cast<int32_t>(px - box->x), static_cast<int32_t>(box->width), N));
        if (!platform::MouseButtonIsDown()) break;
    }
    Set(L, kParamMode, mode);
}

void HUDClickPlaybackHUD(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                         long value2, CGRect* box) {
    // Clicks with any other id are ignored here.
    if (clickID == 13569) HUDClickScrollView(window, output, event, clickID, value1, value2, box);
}

}  // namespace orv
