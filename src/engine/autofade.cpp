/*
 * Moves a parameter slot over time. SetUpAutoFadingMove turns a cue entry into working state in
 * the slot, and each call of UpdateOrvaneIIIAutoFades advances that state by one frame. The fade
 * types share fields with different meanings, so both functions must change together: fadeTo is an
 * end value for some types and half the swing for others. Times become frame counts at set-up, so
 * a later change of the update rate does not alter a running fade's steps.
 */
#include "engine/autofade.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/util.h"
#include "engine/render.h"

namespace orv {
namespace {

// One full turn in 6280 samples, about 1000 per radian. It is built on the first call and only
// read afterwards.
const std::vector<float>& SineTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(6280);
        for (int j = 0; j < 6280; ++j) t[static_cast<size_t>(j)] = static_cast<float>(std::sin(6.283185307 * j / 6280.0));
        return t;
    }();
    return table;
}

// Frames a time in seconds lasts at the current update rate.
float FramesFor(float seconds) { return seconds * getGLUpdateFramesPerSecond(); }

// Float to int truncation that never overflows (NaN and huge values give 0 or the limit).
int32_t TruncFrames(float f) {
    // Only NaN differs from itself. The limits below matter because converting a float outside the
    // int range is undefined in C++; 2147483520 is the largest float below 2^31.
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return 2147483647;
    if (f <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(f);
}

// The factor is 1/65535, so the low 16 bits map to 0 up to about 1, both ends included.
float RandomUnit() { return static_cast<float>(Rand1(0) & 0xFFFF) * 1.5259021896696422e-05f; }

// The last step of a timed fade: the slot shows its target and stops moving.
void LandOnTarget(ONE_PARAMETER* slot) {
    slot->fadeValue = slot->fadeTarget;
    slot->value.store(slot->fadeValue);
    slot->fadeStep = 0.0f;
}

}  // namespace

float sigmoid(float x) { return 1.0f / (std::exp(-x) + 1.0f); }

// The factor is 6280 / 2π, which turns radians into a table index: π/2 gives 1570, where the sine
// is 1. An infinite or NaN angle uses index 0.
float sinLookup(float x) {
    const double product = static_cast<double>(x) * 999.4930426456702;
    int64_t i = 0;
    if (std::isfinite(product)) {
        // Wraps like a 32-bit integer conversion would, then into the table.
        const double wrapped = std::fmod(product, 4294967296.0);
        i = static_cast<int64_t>(wrapped);
    }
    i %= 6280;
    // The remainder keeps the sign of a negative angle: -π/2 gives -1570, which becomes 4710,
    // where the sine is -1.
    if (i < 0) i += 6280;
    return SineTable()[static_cast<size_t>(i)];
}

float cosineLookup(float x) { return sinLookup(x + 1.57079632675f); }

// A type without a name gives null, so callers must check before printing.
const char* GetFadeTypeName(int32_t type) {
    switch (type) {
        case 0: return "Off";
        case 1: return "Snap";
        case 2: return "Fade To";
        case 3: return "Snap Fade";
        case 20: return "Snap Wait Snap";
        case 21: return "Wait Snap";
        case 4: return "Sine";
        case 5: return "Cosine";
        case 6: return "Random";
        case 7: return "Flip";
        case 8: return "Flicker";
        case 30: return "Sine Fade";
        case 52: return "Auto Fade";
        case 100: return "Fade repeat";
        default: return nullptr;
    }
}

// Answers false, leaving the slot untouched, for a null slot or an entry of type off. Without an
// entry it stops the running fade and takes the value at once. The value argument otherwise counts
// only for snap and fade-to; the other types use the entry's own two values.
bool SetUpAutoFadingMove(ONE_PARAMETER* slot, const ONEORVANEIIICUEPARAMETER* entry, float value) {
    if (!slot) return false;
    if (!entry) {
        slot->fadeEntry.fadeType = 0;
        slot->fadeType.store(0);
        slot->fadeTarget = value;
        slot->fadeValue = value;
        slot->fadeStep = 0.0f;
        return true;
    }
    const int32_t type = entry->fadeType;
    if (type == kFadeOff) return false;
    slot->fadeEntry = *entry;
    slot->fadeType.store(type);
    const float F = FramesFor(entry->seconds);
    const float a = entry->value, b = entry->value2;
    auto fadeTo = [slot, F] {
        if (slot->fadeValue == slot->fadeTarget) {
            slot->fadeStep = 0.0f;
            return;
        }
        const float span = slot->fadeTarget - slot->fadeValue;
        // From 0 to 10 in 2 seconds at 60 frames per second, F is 120 and the step about 0.083.
        // The start is the slot's current fadeValue, so a new fade-to continues from wherever the
        // last move left it.
        float step = (F > 0.0f && std::isfinite(F)) ? span / F : span;
        // A time of 0 (or one that overflows the division) takes the whole span in one step, so the
        // first step lands exactly on the target without dividing by zero.
        if (!std::isfinite(step) || step == 0.0f) step = span;
        slot->fadeStep = step;
    };
    switch (type) {
        case kFadeSnap:
            slot->fadeTarget = slot->fadeValue = value;
            slot->fadeStep = 0.0f;
            break;
        case kFadeTo:
            slot->fadeTarget = value;
            fadeTo();
            break;
        case kFadeSnapFade:
            slot->fadeTarget = b;
            slot->fadeValue = a;
            fadeTo();
            break;
        case kFadeSine:
        case kFadeCosine:
            slot->fadePhase = 0.0f;
            slot->fadeStep = (F != 0.0f && std::isfinite(F)) ? 6.283185307f / F : 0.0f;
            slot->fadeFrom = a;
            // Half the swing; the centre is fadeFrom minus this. Values 10 and 2 give 4 around a
            // centre of 6, so the sine starts at 6 and the cosine at 10, and one cycle takes the
            // entry's time.
            slot->fadeTo = (a - b) / 2.0f;
            break;
        case kFadeRandom:
        case kFadeFlip:
        case kFadeFlicker: {
            slot->fadeFrom = a;
            slot->fadeTo = b;
            const int32_t hold = TruncFrames(F);
            // holdFrames is 16 bits wide, so longer holds are cut to 32767. The counter starts at
            // 0, which makes the first update choose a value immediately.
            slot->holdFrames = static_cast<int16_t>(hold < 0 ? 0 : hold > 32767 ? 32767 : hold);
            slot->holdCounter = 0;
            break;
        }
        case kFadeSnapWaitSnap:
            slot->fadeValue = a;
            slot->fadeTarget = b;
            // The step is only a flag here: any non-zero value means the wait is still running,
            // and stepsLeft does the counting.
            slot->fadeStep = 1.0f;
            slot->stepsLeft = TruncFrames(F);
            break;
        case kFadeWaitSnap:
            slot->fadeTarget = a;
            slot->fadeStep = 1.0f;
            slot->stepsLeft = TruncFrames(F);
            break;
        case kFadeSineFade:
            slot->stepsLeft = TruncFrames(F);
            slot->fadePhase = 0.0f;
            slot->fadeSeconds = entry->seconds;
            slot->fadeStep = (F != 0.0f && std::isfinite(F)) ? 1.0f / F : 0.0f;
            slot->fadeFrom = a;
            slot->fadeTo = (a - b) / 2.0f;
            slot->fadeShape = entry->option;
            slot->fadeTarget = b;
            break;
        case kFadeAuto50:
        case kFadeAuto51:
        case kFadeAuto:
            // These types only have their settings stored; UpdateOrvaneIIIAutoFades has no case
            // for them.
            slot->fadeSeconds = entry->seconds;
            slot->fadeOption = entry->option;
            break;
        case kFadeRepeat:
            slot->fadePhase = 0.0f;
            slot->repeatCount = 0;
            slot->fadeSeconds = entry->seconds;
            slot->repeatPeriod = TruncFrames(entry->seconds * getGLUpdateFramesPerSecond());
            slot->fadeFrom = a;
            slot->fadeTo = b;
            break;
        default:
            break;  // stored, so the slot counts as fading, but nothing moves
    }
    return true;
}

void UpdateOrvaneIIIAutoFades(ONE_PARAMETER* slot) {
    if (!slot) return;
    switch (slot->fadeEntry.fadeType) {
        case kFadeTo:
        case kFadeSnapFade: {
            if (slot->fadeStep == 0.0f) {
                slot->fadeValue = slot->fadeTarget;
                return;
            }
            const float n = slot->fadeValue + slot->fadeStep;
            // The test depends on the direction of travel and catches the step that would pass the
            // target, so rounding in the added steps cannot overshoot it.
            if ((slot->fadeStep > 0.0f && n >= slot->fadeTarget) || (slot->fadeStep < 0.0f && n <= slot->fadeTarget)) {
                slot->fadeValue = slot->fadeTarget;
                slot->fadeStep = 0.0f;
            } else {
                slot->fadeValue = n;
            }
            slot->value.store(slot->fadeValue);
            return;
        }
        case kFadeSine:
        case kFadeCosine: {
            const float s = slot->fadeEntry.fadeType == kFadeSine ? sinLookup(slot->fadePhase) : cosineLookup(slot->fadePhase);
            slot->fadeValue = slot->fadeTo * s + (slot->fadeFrom - slot->fadeTo);
            slot->fadePhase += slot->fadeStep;
            slot->value.store(slot->fadeValue);
            return;
        }
        case kFadeRandom:
            if (slot->holdCounter > 0) {
                --slot->holdCounter;
            } else {
                slot->fadeValue = slot->fadeFrom + (slot->fadeTo - slot->fadeFrom) * RandomUnit();
                // The update that picks a value does not count down, so with holdFrames at 120
                // each value lasts 121 updates.
                slot->holdCounter = slot->holdFrames;
            }
            slot->value.store(slot->fadeValue);
            return;
        case kFadeFlip:
        case kFadeFlicker:
            if (slot->holdCounter > 0) {
                --slot->holdCounter;
            } else {
                // Flip changes sides each time the hold ends, while flicker does so only about
                // half the time. A slot that is on neither value goes to fadeFrom first.
                if (slot->fadeEntry.fadeType == kFadeFlip || RandomUnit() > 0.5f)
                    slot->fadeValue = slot->fadeValue != slot->fadeFrom ? slot->fadeFrom : slot->fadeTo;
                slot->holdCounter = slot->holdFrames;
            }
            slot->value.store(slot->fadeValue);
            return;
        case kFadeSnapWaitSnap:
        case kFadeWaitSnap:
            if (slot->fadeStep == 0.0f) return;
            if (slot->stepsLeft > 0) {
                --slot->stepsLeft;
                slot->value.store(slot->fadeValue);
            } else {
                LandOnTarget(slot);
            }
            return;
        case kFadeSineFade: {
            if (slot->fadeStep == 0.0f) return;
            if (slot->stepsLeft > 0) {
                --slot->stepsLeft;
                const float t = slot->fadePhase;
                const float from = slot->fadeFrom, to = slot->fadeTarget;
                switch (TruncToInt32(slot->fadeShape)) {
                    case 0: slot->fadeValue = fRescale(t, 0.0f, 1.0f, from, to); break;
                    // The cosine runs from 1 to -1 over half a turn. From 8 to 0 fadeTo is 4, so
                    // the value is 8 at t = 0 and about 4 at t = 0.5.
                    case 1: slot->fadeValue = slot->fadeTo * cosineLookup(3.1415926535f * t) + (slot->fadeFrom - slot->fadeTo); break;
                    // The curve covers only about 0.0025 to 0.9975 at -6 and 6, so it does not
                    // quite reach either end; LandOnTarget closes the last gap.
                    case 2: slot->fadeValue = fRescale(sigmoid(fRescale(t, 0.0f, 1.0f, -6.0f, 6.0f)), 0.0f, 1.0f, from, to); break;
                    case 3: slot->fadeValue = fRescale(t * t * (3.0f - 2.0f * t), 0.0f, 1.0f, from, to); break;
                    default: break;
                }
                slot->fadePhase += slot->fadeStep;
                slot->value.store(slot->fadeValue);
            } else {
                LandOnTarget(slot);
            }
            return;
        }
        case kFadeRepeat: {
            // A period below one frame would divide by zero: such a fade stays on its first value.
            const int32_t period = slot->repeatPeriod;
            // With a period of 4, m runs 0, 1, 2, 3 and then 0 again, so it stays below the period
            // and the ramp restarts just before its end value.
            const int32_t m = period > 0 ? slot->repeatCount % period : 0;
            slot->fadeValue = period > 0 ? fRescale(static_cast<float>(m), 0.0f, static_cast<float>(period), slot->fadeFrom, slot->fadeTo)
                                         : slot->fadeFrom;
            if (slot->repeatCount < 2147483647) ++slot->repeatCount;
            else slot->repeatCount = period > 0 ? (slot->repeatCount % period) + 1 : 0;
            slot->value.store(slot->fadeValue);
            return;
        }
        default:
            return;
    }
}

}  // namespace orv
