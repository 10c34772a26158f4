/*
 * Turns a mix parameter number and a value into a write on the mix's record, its HUD window, a
 * curve point or a preset recall. Direct sets and cue entries are range-checked, then run at once
 * on the thread that owns the slots or wait in gSetups. UpdateOrvVMixFades empties that list,
 * steps running fades and passes changed slot values on to ApplyNow, where the effects happen.
 * GetMixParametersForCueEdit mirrors ApplyNow's number ranges for reading, so a new number needs a
 * branch in both.
 */
#include "outputs/mix_parameters.h"

#include <mutex>
#include <vector>

#include "colourfx/gamma.h"
#include "engine/autofade.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_screens.h"

namespace orv {

namespace {

// A row's position is its preset number, so inserting a row in the middle renumbers the ones after
// it. The size 14 is written again in GetEdgeBlendPresetCount and in the bound of
// GetEdgeBlendPreset; all three change together.
constexpr EDGE_BLEND_PRESET theEdgeBlendPresets[14] = {
    {"- pow 1.8", {{0, 0}, {33, 5}, {160, 112}, {255, 255}}},
    {"- pow 2.0", {{0, 0}, {54, 10}, {181, 130}, {255, 255}}},
    {"Straight - Default", {{0, 0}, {50, 50}, {200, 200}, {255, 255}}},
    {"All White", {{0, 0}, {50, 0}, {200, 0}, {255, 0}}},
    {"- pow 1.6", {{0, 0}, {29, 9}, {152, 112}, {255, 255}}},
    {"- pow 2.2", {{0, 0}, {57, 9}, {183, 124}, {255, 255}}},
    {"- pow 2.4", {{0, 0}, {65, 10}, {194, 132}, {255, 255}}},
    {"- pow 2.8", {{0, 0}, {90, 13}, {216, 163}, {255, 255}}},
    {"- squared", {{0, 0}, {50, 9}, {219, 190}, {255, 255}}},
    {"- cubed", {{0, 0}, {126, 31}, {204, 134}, {255, 255}}},
    {"- S1", {{0, 0}, {71, 31}, {183, 217}, {255, 255}}},
    {"- S2", {{0, 0}, {60, 29}, {190, 230}, {255, 255}}},
    {"- test1", {{0, 0}, {95, 36}, {227, 210}, {255, 255}}},
    {"- test2", {{0, 0}, {121, 50}, {226, 199}, {255, 255}}},
};

// A set-up from a thread other than the render task.
struct MixSetup {
    // Both numbers have passed InRange before they are queued, so the drain can index a slot
    // without checking again.
    unsigned mix = 0, number = 0;
    float value = 0;
    // Picks the path when the list is drained: true starts the fade described by the entry, false
    // is a direct set and the entry stays at its defaults.
    bool fromCue = false;
    ONEORVANEIIICUEPARAMETER entry;
};
// Guards gSetups only. The slots need no lock because just one thread writes them.
std::mutex gSetupLock;
std::vector<MixSetup> gSetups;
// More than this many waiting set-ups means the render task is not running: the oldest go.
constexpr size_t kMaxWaitingSetups = 4096;

// A full list drops its front element, so the newest values survive a stalled render task; erasing
// from the front moves up to 4095 elements, which happens only in that state.
void Queue(const MixSetup& s) {
    std::lock_guard<std::mutex> lock(gSetupLock);
    if (gSetups.size() >= kMaxWaitingSetups) gSetups.erase(gSetups.begin());
    gSetups.push_back(s);
}

// Everything that reaches Slot must pass this test first. The arguments are unsigned, so a
// negative number converted by a caller becomes huge and is refused as well.
bool InRange(unsigned mix, unsigned number) {
    return mix < static_cast<unsigned>(kMaxMixes) && number >= static_cast<unsigned>(kFirstMixParameter) &&
           number < static_cast<unsigned>(kFirstMixParameter + kMixParameterSlots);
}

// Has no checks of its own: a mix out of range would give a null record and a number out of range
// an index outside the array. With parameters beginning at 100, number 104 is slot 4.
ONE_PARAMETER* Slot(unsigned mix, unsigned number) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(mix));
    return &s->parameterSlots[number - kFirstMixParameter];
}

// Mix windows: per output, the parameter numbers of the window's top, left, width, height and enable.
struct WindowParams {
    int16_t output;
    unsigned top, left, width, height, enable;
};
// A zero in width or height means that the output's window has no such parameter; the loops test
// for it before comparing. Each row's first field is the output handed to the HUD.
constexpr WindowParams kWindows[] = {
    {0, 100, 101, 102, 103, 120},
    {1, 122, 123, 0, 0, 121},
    {2, 214, 215, 0, 0, 212},
    {3, 218, 219, 0, 0, 213},
};

// Carries out one value. With startFade it also brings the slot in line, so a fade in progress
// cannot overwrite the value on the next frame; without it the slot is left alone, which is what
// the fade step needs when it passes on a slot's own value.
void ApplyNow(bool startFade, unsigned mix, unsigned number, float value) {
    if (value != value) return;  // NaN is never applied
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(mix));
    if (startFade) {
        ONE_PARAMETER* slot = Slot(mix, number);
        SetUpAutoFadingMove(slot, nullptr, value);
        // The fade is ended after the set-up call, so whatever type that call left behind, the
        // slot does not move on from the value stored next.
        slot->fadeType = 0;
        slot->value = value;
    }
    const int32_t whole = TruncToInt32(value);
    // HUD windows of mixes are numbered from 512: mix 5 is window 517. The 1, 2, 4 and 8 below
    // select top, left, width and height.
    const int32_t window = 512 + static_cast<int32_t>(mix);
    for (const auto& w : kWindows) {
        if (number == w.top) return MixHud().SetHUDPresetPosition(w.output, window, 1, value);
        if (number == w.left) return MixHud().SetHUDPresetPosition(w.output, window, 2, value);
        if (w.width && number == w.width) return MixHud().SetHUDPresetPosition(w.output, window, 4, value);
        if (w.height && number == w.height) return MixHud().SetHUDPresetPosition(w.output, window, 8, value);
        if (number == w.enable) return MixHud().SetMultiHUDScreenOn(w.output, window, value != 0 ? 1 : 0);
    }
    if (number >= 104 && number <= 111) {
        // Numbers alternate x and y for each corner: 107 gives k = 1 and is odd, so it sets y1.
        // The casts to int above keep k within 0..3, which is why the returned pointer is used
        // unchecked.
        const int k = static_cast<int>(number - 104) / 2;
        (number % 2 == 0 ? MixCornerX(s, k) : MixCornerY(s, k))->store(whole);
        return;
    }
    if (number >= 130 && number <= 161) return SetBezierPointFromParameter(static_cast<int16_t>(mix), number, value);
    if (number >= 162 && number <= 193) return SetGammaPointFromParameter(static_cast<int16_t>(mix), number, value);
    // The helper counts from 1, so 201 becomes 1 and 205 becomes 5.
    if (number >= 201 && number <= 205) return MixColFXParam(s, static_cast<int>(number) - 200)->store(value);
    switch (number) {
        case 112: s->drawMixCompositedLayersMode = whole; return;
        case 113: s->mixXOffsetPosition = value; return;
        case 114: s->mixYOffsetPosition = value; return;
        case 115: s->edgeBlendRightSize = value; return;
        case 116: s->edgeBlendLeftSize = value; return;
        case 117: s->edgeBlendTopSize = value; return;
        case 118: s->edgeBlendBottomSize = value; return;
        case 119:
            // This number is an action, not a stored property: the whole part of the value is the
            // preset to recall onto this mix.
            RecallBezierPresetToMixScreen(static_cast<int16_t>(whole), static_cast<int16_t>(mix));
            return;
        case 194:
            // Flags change by atomic or and and, so a change to another bit from a different
            // thread at the same moment is not lost.
            if (value != 0) s->flags.fetch_or(kMixFlagEdgeBlend);
            else s->flags.fetch_and(~kMixFlagEdgeBlend);
            return;
        case 195:
            if (value != 0) s->flags.fetch_or(kMixFlagEdgeBlendHUD);
            else s->flags.fetch_and(~kMixFlagEdgeBlendHUD);
            return;
        case 196: s->mixRawScale = value; return;
        case 197: s->mixRawAspectRatio = value; return;
        case 198: s->mixRawRotate = value; return;
        case 199: s->mixRawIntensity = value; return;
        case 200: s->mixColFX = value; return;
        case 211: s->mixRawTransparency = value; return;
        default: return;
    }
}

// The slot takes the value only when the set-up call answers true, but the effect is applied
// either way. NaN leaves before the slot is touched, so a bad cue value does not disturb a running
// fade.
void ApplyFromCue(unsigned mix, unsigned number, float value, const ONEORVANEIIICUEPARAMETER* entry) {
    if (value != value) return;
    ONE_PARAMETER* slot = Slot(mix, number);
    if (SetUpAutoFadingMove(slot, entry, value)) slot->value = value;
    ApplyNow(false, mix, number, value);
}

void DrainSetups() {
    std::vector<MixSetup> setups;
    {
        std::lock_guard<std::mutex> lock(gSetupLock);
        // Swapping under the lock keeps it held for a moment only; the set-ups then run unlocked
        // and in arrival order, so other threads can go on queueing and the last set of a
        // parameter wins.
        setups.swap(gSetups);
    }
    for (const MixSetup& s : setups) {
        if (s.fromCue) ApplyFromCue(s.mix, s.number, s.value, &s.entry);
        else ApplyNow(true, s.mix, s.number, s.value);
    }
}

}  // namespace

int GetEdgeBlendPresetCount() { return 14; }

const EDGE_BLEND_PRESET* GetEdgeBlendPreset(int16_t index) {
    if (index < 0 || index >= 14) return nullptr;
    return &theEdgeBlendPresets[index];
}

void SetOrvIIIMixParameterValuesAutoFader(bool startFade, unsigned mix, unsigned number, float value) {
    if (!InRange(mix, number)) return;
    // Only sets that touch a slot have to wait for the owning thread. With startFade false the
    // effect is applied at once on the calling thread.
    if (startFade && !IsParameterOwnerThread()) {
        Queue({mix, number, value, false, {}});
        return;
    }
    ApplyNow(startFade, mix, number, value);
}

int SetOrvIIIMixParameterValues(unsigned mix, unsigned number, float value) {
    SetOrvIIIMixParameterValuesAutoFader(true, mix, number, value);
    return 0;
}

int SetOrvIIIMixParameterValuesFromCue(unsigned mix, unsigned number, float value, const ONEORVANEIIICUEPARAMETER* entry) {
    if (!InRange(mix, number) || !entry) return 0;
    if (!IsParameterOwnerThread()) {
        // The entry is copied into the queue, so the caller's entry may go away before the render
        // task reaches it.
        Queue({mix, number, value, true, *entry});
        return 0;
    }
    ApplyFromCue(mix, number, value, entry);
    return 0;
}

void UpdateOrvVMixFades() {
    // Must come before the loop: a queued set that stops a fade then takes effect before that fade
    // is stepped again in this frame.
    DrainSetups();
    for (unsigned m = 0; m < static_cast<unsigned>(kMaxMixes); ++m) {
        ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(m));
        for (unsigned i = 0; i < static_cast<unsigned>(kMixParameterSlots); ++i) {
            ONE_PARAMETER& slot = s->parameterSlots[i];
            // A fade type of 0 means that nothing is running in this slot.
            if (slot.fadeType.load() != 0) UpdateOrvaneIIIAutoFades(&slot);
            const float v = slot.value.load();
            // Any difference, NaN included, counts as a change (NaN itself is not applied).
            if (v != slot.previousValue || v != v) {
                const bool wasNaN = slot.previousValue != slot.previousValue;
                // Stored before the value is applied, so an unchanged slot is applied once and not
                // on every frame. A first NaN restarts the counter; while the slot stays NaN,
                // wasNaN keeps it from being restarted, so the counter still runs down.
                slot.previousValue = v;
                if (v == v || !wasNaN) {
                    // Marks the slot as recently changed. The frame of the change skips the
                    // decrement through continue, so the counter reaches 0 after five further
                    // frames without a change.
                    slot.changeCounter = 5;
                    SetOrvIIIMixParameterValuesAutoFader(false, m, i + kFirstMixParameter, v);
                    continue;
                }
            }
            if (slot.changeCounter.load() > 0) slot.changeCounter.fetch_sub(1);
        }
    }
}

// Reads from where ApplyNow wrote, not from the slots, so values changed by other means are seen
// too. Numbers above 219, and gaps such as 206, answer false and leave *value untouched; a null
// value just asks whether the number can be read.
bool GetMixParametersForCueEdit(unsigned mix, unsigned number, float* value) {
    if (mix >= static_cast<unsigned>(kMaxMixes) || number < 100 || number > 219) return false;
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(mix));
    const int32_t window = 512 + static_cast<int32_t>(mix);
    float v = 0;
    bool has = true;
    bool found = false;
    for (const auto& w : kWindows) {
        if (number == w.top) v = MixHud().GetHUDPosition(w.output, window, 1), found = true;
        else if (number == w.left) v = MixHud().GetHUDPosition(w.output, window, 2), found = true;
        else if (w.width && number == w.width) v = MixHud().GetHUDPosition(w.output, window, 4), found = true;
        else if (w.height && number == w.height) v = MixHud().GetHUDPosition(w.output, window, 8), found = true;
        else if (number == w.enable) v = MixHud().GetIsMultiHUDScreenOn(w.output, window) ? 1.0f : 0.0f, found = true;
        // A window parameter was read from the HUD, so the ranges below are skipped.
        if (found) break;
    }
    if (!found) {
        if (number >= 104 && number <= 111) {
            const int k = static_cast<int>(number - 104) / 2;
            v = static_cast<float>((number % 2 == 0 ? MixCornerX(s, k) : MixCornerY(s, k))->load());
        } else if (number >= 130 && number <= 161) {
            v = GetBezierPointFromParameter(static_cast<int16_t>(mix), number);
        } else if (number >= 162 && number <= 193) {
            v = GetGammaPointFromParameter(static_cast<int16_t>(mix), number);
        } else if (number >= 201 && number <= 205) {
            v = MixColFXParam(s, static_cast<int>(number) - 200)->load();
        } else {
            switch (number) {
                case 112: v = static_cast<float>(s->drawMixCompositedLayersMode.load()); break;
                case 113: v = s->mixXOffsetPosition; break;
                case 114: v = s->mixYOffsetPosition; break;
                case 115: v = s->edgeBlendRightSize; break;
                case 116: v = s->edgeBlendLeftSize; break;
                case 117: v = s->edgeBlendTopSize; break;
                case 118: v = s->edgeBlendBottomSize; break;
                // A recall leaves no value of its own in the record, so the preset last recalled
                // to this mix is read back instead.
                case 119: v = static_cast<float>(GetLastBezierPresetRecalled(static_cast<int16_t>(mix))); break;
                case 194: v = (s->flags.load() & kMixFlagEdgeBlend) ? 1.0f : 0.0f; break;
                case 195: v = (s->flags.load() & kMixFlagEdgeBlendHUD) ? 1.0f : 0.0f; break;
                case 196: v = s->mixRawScale; break;
                case 197: v = s->mixRawAspectRatio; break;
                case 198: v = s->mixRawRotate; break;
                case 199: v = s->mixRawIntensity; break;
                case 200: v = s->mixColFX; break;
                case 211: v = s->mixRawTransparency; break;
                default: has = false; break;
            }
        }
    }
    if (has && value) *value = v;
    return has;
}

// Eight numbers per edge, two per point, x before y. For 175, i is 13: edge 1, point 2, and since
// 13 is odd its y.
void SetGammaPointFromParameter(int16_t mix, unsigned number, float value) {
    if (number >= 162 && number <= 193 && value == value) {
        const unsigned i = number - 162;
        ONE_GAMMA_SHADER* curve = GetCurrentEdgeBlendGammaShaderEdit(mix, static_cast<int16_t>(i / 8));
        if (curve) {
            const int point = static_cast<int>((i % 8) / 2);
            // The curve setter takes both coordinates, so the one that is not being changed is
            // read first and passed back as it was.
            float x = curve->points[0][point].x, y = curve->points[0][point].y;
            (i % 2 == 0 ? x : y) = value;
            SetGammaCurvePoint(curve, 0, point, x, y);
        }
    }
    // The edge textures are built from the curves, so without this request the picture would keep
    // the old blend.
    SetUpdatedEdgeBlendedGammaTextures();
}

// Uses the same split of the number as the setter. A missing curve or a number out of range reads
// as 0, which cannot be told from a real 0.
float GetGammaPointFromParameter(int16_t mix, unsigned number) {
    if (number < 162 || number > 193) return 0.0f;
    const unsigned i = number - 162;
    ONE_GAMMA_SHADER* curve = GetCurrentEdgeBlendGammaShaderEdit(mix, static_cast<int16_t>(i / 8));
    if (!curve) return 0.0f;
    const SPLINE_POINT& p = curve->points[0][(i % 8) / 2];
    return i % 2 == 0 ? p.x : p.y;
}

int GetPendingMixParameterSetups() {
    std::lock_guard<std::mutex> lock(gSetupLock);
    return static_cast<int>(gSetups.size());
}

}  // namespace orv
