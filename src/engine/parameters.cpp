/*
 * Brings parameter values from controllers, cues, DMX and a mimicked remote machine into the slots
 * of the layers, and reads them back in internal or controller scale. Each setter finds the
 * parameter's row, whose kind decides whether the value goes to a layer or is handed to the mixes,
 * the library folders or the exact-map control. Layer writes that set up a fade travel as a
 * SlotSetup: the owner thread applies it at once, other threads queue it until
 * DrainParameterSetups runs on the render task. Remote values and the cue's mix mask bypass that
 * route and are stored directly in the atomic slot.
 */
#include "engine/parameters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "core/logs.h"
#include "core/util.h"
#include "engine/autofade.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/play_modes.h"
#include "engine/seams.h"

namespace orv {
namespace {

// While this is false every thread counts as the owner and applies its set-ups directly. Once it
// is true, only a thread that has marked itself through tlIsRenderTask does.
std::atomic<bool> gRenderOwns{false};
thread_local bool tlIsRenderTask = false;

// Bad input is logged once per kind, never per call (DMX and remote input arrive every frame).
void ReportOnce(std::atomic<bool>& flag, const char* what, int32_t a, int32_t b) {
    // exchange returns the old flag, so when several threads fail together just one of them logs.
    // The flag is not cleared again, so later failures of that kind stay silent.
    if (!flag.exchange(true)) printToLog(kLogWrite, kLogStartup, 0, 0, "parameters: %s (%d, %d) refused", what, a, b);
}
std::atomic<bool> gSaidBadLayer{false}, gSaidBadParam{false}, gSaidNonFinite{false};

// Numbering starts at 1, so a SlotSetup whose op was left at 0 matches no case in Apply and does
// nothing.
enum SetupOp : uint8_t { kOpController = 1, kOpCue = 2, kOpDMX = 3 };

// One pending write to a layer slot. The op decides which fields count: value for a controller,
// entry for a cue, raw and sixteenBit for DMX. The cue entry is held as a copy, so the caller's
// entry need not outlive the call.
struct SlotSetup {
    uint8_t op = 0;
    uint8_t sixteenBit = 0;
    int16_t layer = 0;
    int32_t parameter = 0;
    float value = 0.0f;
    int32_t raw = 0;
    ONEORVANEIIICUEPARAMETER entry;
};

// Bounded multi-producer queue (one consumer: the render task). Each cell carries a sequence
// number that tells producers and the consumer whose turn it is.
class SetupQueue {
public:
    // A cell whose sequence equals a position is free for the producer of that position, so cell i
    // starts out free for position i.
    SetupQueue() {
        for (size_t i = 0; i < kSize; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    bool Push(const SlotSetup& s) {
        size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            // Positions keep growing and the mask turns them into cell numbers, so position 8193
            // lands in cell 1.
            Cell& c = cells_[pos & (kSize - 1)];
            const size_t seq = c.sequence.load(std::memory_order_acquire);
            // The signed difference tells the state of the cell: 0 means free for this position,
            // negative means it still holds an entry from one round earlier, positive means
            // another producer has already taken the position.
            const intptr_t diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
            if (diff == 0) {
                // Moving the tail claims the cell, so only the winner writes its data. A failed
                // exchange loads the current tail into pos and the loop tries again.
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    c.data = s;
                    // The data must be written before this release store, because the consumer
                    // takes the new sequence as its sign that the copy is complete. For position 0
                    // the sequence goes from 0 to 1.
                    c.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;  // full
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }
    // Must be called by one thread only, since head_ is a plain variable. It also returns false
    // when the next cell is claimed but not yet written, even if later cells are ready, so entries
    // come out in the order they were claimed.
    bool Pop(SlotSetup* out) {
        const size_t pos = head_;
        Cell& c = cells_[pos & (kSize - 1)];
        const size_t seq = c.sequence.load(std::memory_order_acquire);
        if (static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos + 1) < 0) return false;
        *out = c.data;
        // Frees the cell for the producer one full round later: after position 0 is read its
        // sequence is 8192, the next position that maps to cell 0. The data has to be copied out
        // before this.
        c.sequence.store(pos + kSize, std::memory_order_release);
        head_ = pos + 1;
        return true;
    }

private:
    // Must stay a power of two, because the cell number is taken with the mask kSize - 1.
    static constexpr size_t kSize = 8192;
    struct Cell {
        std::atomic<size_t> sequence{0};
        SlotSetup data;
    };
    std::array<Cell, kSize> cells_;
    std::atomic<size_t> tail_{0};
    size_t head_ = 0;  // consumer only
};

SetupQueue& Queue() {
    // Built on first use, which C++ makes safe between threads, so set-ups can be posted before
    // any other initialisation of the queue.
    static SetupQueue q;
    return q;
}

// Guards each layer's fadeEntry copies against cue-editor reads from other threads.
std::array<std::mutex, kMaxLayers> gFadeEntryLocks;

bool Finite(float f) { return std::isfinite(f); }

// Every input (HTTP, OSC, DMX, cues, presets, other machines) is held to the range of the internal
// scale that the parameter's row gives, so a value means the same whichever way it came:
// a web set of intensity 7 stores 1, as OSC's 300 always did. Mix select and its enable mask are
// sets of bits, one per mix (32 of them), not quantities, and pass unchanged.
float HoldToRange(const ONE_CONTROLLER_DEF* row, float v) {
    if (row->kind == kControllerKindLayer && (row->parameterNumber == 17 || row->parameterNumber == 18)) return v;
    // A row may run downwards, with internalMin above internalMax, and std::clamp needs its bounds
    // in order. A NaN would pass through the clamp unchanged, so callers with outside floats test
    // for it first.
    const float low = std::min(row->internalMin, row->internalMax);
    const float high = std::max(row->internalMin, row->internalMax);
    return std::clamp(v, low, high);
}

void Post(const SlotSetup& s) {
    // The render task drains the queue every frame (also while drawing is paused); a full queue
    // means it has stopped, so wait briefly rather than lose the set-up.
    for (int tries = 0; tries < 2000; ++tries) {
        // A full queue is tried up to 2000 times with a pause of at least 500 microseconds, so the
        // caller can be held for about a second or more. If the render task gives up ownership
        // meanwhile, waiting is pointless and the loop ends. After that the set-up is dropped and
        // logged.
        if (Queue().Push(s)) return;
        if (!gRenderOwns.load()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    static std::atomic<bool> said{false};
    ReportOnce(said, "parameter set-up queue full; set-up", s.layer, s.parameter);
}

void SetUpFade(ONEGLMOVIE* m, int32_t parameter, const ONEORVANEIIICUEPARAMETER* entry, float value, bool* armed) {
    ONE_PARAMETER& slot = m->parameters[static_cast<size_t>(parameter)];
    // Held while the fade is set up so that GetOrvIIICurrentFadeParametersForCueEdit cannot copy a
    // half-written entry. The mask keeps the index within 0 to 31.
    std::lock_guard<std::mutex> lock(gFadeEntryLocks[static_cast<size_t>(m->layerIndex & 31)]);
    const bool r = SetUpAutoFadingMove(&slot, entry, value);
    if (armed) *armed = r;
}

// DMX channel to slot; render task (or the owner before it runs).
void ApplyDMX(ONEGLMOVIE* m, int32_t layer, const ONE_CONTROLLER_DEF* row, bool sixteenBit, int32_t raw) {
    const int32_t parameter = row->parameterNumber;
    const float full = sixteenBit ? 65535.0f : 255.0f;
    ONE_PARAMETER& slot = m->parameters[static_cast<size_t>(parameter)];
    slot.rawInput.store(raw);
    // Linear first guess over the whole channel: on a row of 0..1, an 8-bit raw of 51 gives 0.2.
    // The cases below that need another value store again over this one.
    float v = fRescale(static_cast<float>(raw), 0.0f, full, row->internalMin, row->internalMax);
    slot.value.store(v);
    bool fade = false, smooth = false;
    float seconds = 0.0f;
    const EngineLayerOptionsSeam& options = EngineLayerOptions();
    switch (parameter) {
        case 7: {
            const float s = options.GetLayerIntensitySmoothness(layer);
            // Zero or a non-finite smoothness leaves fade false, so the intensity is set without a
            // timed fade.
            if (s != 0.0f && Finite(s)) {
                fade = true;
                seconds = s;
            }
            break;
        }
        case 2:
        case 3:
        case 4:
            // The middle of the 16-bit range has its own scale here, two turns each way. Raw 24576
            // is a quarter of the way from 16384 to 49152 and gives -360, while 32768 gives
            // exactly 0. Values outside 16383 to 49153 keep the row's scale, and so does every
            // 8-bit value, since those end at 255.
            if (raw == 16383) v = -720.0f;
            else if (raw == 32768) v = 0.0f;
            else if (raw == 49153) v = 720.0f;
            else if ((raw >= 16384 && raw <= 32767) || (raw >= 32769 && raw <= 49152))
                v = fRescale(static_cast<float>(raw), 16384.0f, 49152.0f, -720.0f, 720.0f);
            slot.value.store(v);
            smooth = true;
            break;
        case 14:
        case 15:
            // The exact middle of 0..65535 is 32767.5, which no channel value can hit. The values
            // around it are therefore pinned to 0 so that a centred control gives a true zero.
            if (raw == 32767 || raw == 32768 || raw == 32769) v = 0.0f;
            slot.value.store(v);
            smooth = true;
            break;
        case 5:
            smooth = true;
            break;
        case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
            // Bit 0 of the enables switches smoothing for parameters 19 to 26; bit 1, tested
            // below, does so for 32.
            smooth = (options.GetLayerMovementSmoothnessEnables(layer) & 1) != 0;
            break;
        case 32:
            smooth = (options.GetLayerMovementSmoothnessEnables(layer) & 2) != 0;
            break;
        case 30:
        case 31: {
            // The channel carries only the low 16 bits of the point; the upper word is taken from
            // slot 80 or 81 as it stands now. Raw 10 with an upper word of 2 gives 131082. A later
            // change of the upper word takes effect here at the next input for 30 or 31.
            const float upper = m->parameters[parameter == 30 ? 80 : 81].value.load();
            v = static_cast<float>(raw) + 65536.0f * static_cast<float>(TruncToInt32(upper));
            slot.value.store(v);
            break;
        }
        default:
            break;
    }
    // The in and out points' upper words can reach past the range; everything else is inside it.
    if (const float held = HoldToRange(row, v); held != v) {
        v = held;
        slot.value.store(v);
    }
    if (smooth) {
        float s = options.GetLayerMovementOverideSmoothness(layer);
        // Without a usable override the time comes from slot 33, at 0.04 seconds per unit: 25
        // gives 1 second.
        if (s == 0.0f || !Finite(s)) s = m->parameters[33].value.load() * 0.04f;
        fade = true;
        seconds = s;
    }
    if (fade) {
        // Smoothing is done by making up a cue entry that fades to the new value, so DMX uses the
        // same fade set-up as cues. Without smoothing the set-up gets no entry.
        ONEORVANEIIICUEPARAMETER e;
        e.parameterNumber = parameter;
        e.fadeType = kFadeTo;
        e.value = v;
        e.seconds = seconds;
        SetUpFade(m, parameter, &e, v, nullptr);
    } else {
        SetUpFade(m, parameter, nullptr, v, nullptr);
    }
}

void ApplyCue(ONEGLMOVIE* m, int32_t layer, int32_t parameter, const ONEORVANEIIICUEPARAMETER& e) {
    bool armed = false;
    SetUpFade(m, parameter, &e, e.value, &armed);
    // The slot takes the cue's value here only when the set-up returned true; otherwise this
    // function leaves the stored value alone.
    if (armed) m->parameters[static_cast<size_t>(parameter)].value.store(e.value);
    (void)layer;
}

void Apply(const SlotSetup& s) {
    // The layer is looked up again because a queued set-up runs later than the check made when it
    // was posted. If the layer is gone by then, the set-up is dropped.
    ONEGLMOVIE* m = GetGLMovie(s.layer);
    if (!m) return;
    switch (s.op) {
        case kOpController:
            m->parameters[static_cast<size_t>(s.parameter)].value.store(s.value);
            SetUpFade(m, s.parameter, nullptr, s.value, nullptr);
            break;
        case kOpCue:
            ApplyCue(m, s.layer, s.parameter, s.entry);
            break;
        case kOpDMX:
            // The set-up carries only the parameter number, so the row with its ranges is fetched
            // again here.
            if (const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(static_cast<uint32_t>(s.parameter)))
                ApplyDMX(m, s.layer, row, s.sixteenBit != 0, s.raw);
            break;
        default:
            break;
    }
}

void Dispatch(const SlotSetup& s) {
    // After a write from another thread the slot still holds its old value until the queue is
    // drained, so a caller cannot count on reading back what it has just set.
    if (IsParameterOwnerThread()) Apply(s);
    else Post(s);
}

// Layer record for a kind-0 write, with the slot index checked; logs bad input once.
ONEGLMOVIE* LayerFor(int32_t layer, int32_t parameter) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) {
        ReportOnce(gSaidBadLayer, "layer out of range", layer, parameter);
        return nullptr;
    }
    if (parameter < 0 || parameter >= kNumLayerParameters) {
        ReportOnce(gSaidBadParam, "layer parameter out of range", layer, parameter);
        return nullptr;
    }
    return m;
}

// A controller's value for a layer's slot, applied now on the owner thread or posted to it.
void DispatchControllerValue(int32_t layer, int32_t parameter, float value) {
    // Checked before the set-up is built, so a bad layer or parameter is reported once and does
    // not reach the queue.
    if (!LayerFor(layer, parameter)) return;
    SlotSetup s;
    s.op = kOpController;
    s.layer = static_cast<int16_t>(layer);
    s.parameter = parameter;
    s.value = value;
    Dispatch(s);
}

const ONE_CONTROLLER_DEF* RowFor(int32_t parameter) {
    // The log shows -1 for the layer because none is known here. The DMX and remote setters and
    // the readers look up their row themselves and fail without a message.
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row) ReportOnce(gSaidBadParam, "parameter without a row", -1, parameter);
    return row;
}

}  // namespace

// The render task has to mark its own thread when it takes ownership. Unmarked, it would post its
// writes to the queue that it alone empties, and with a full queue it would wait for itself.
bool IsParameterOwnerThread() { return !gRenderOwns.load(std::memory_order_acquire) || tlIsRenderTask; }
void SetRenderTaskOwnsParameters(bool owns) { gRenderOwns.store(owns, std::memory_order_release); }
void MarkCurrentThreadAsRenderTask(bool isRenderTask) { tlIsRenderTask = isRenderTask; }

void DrainParameterSetups() {
    // Set-ups run one after another in queue order, so of two writes to the same slot the later
    // one stands. Call it only from the queue's single consumer.
    SlotSetup s;
    while (Queue().Pop(&s)) Apply(s);
}

void SetOrvIIIParamFromController(int32_t index, int32_t parameter, int32_t controllerValue) {
    const ONE_CONTROLLER_DEF* row = RowFor(parameter);
    if (!row) return;
    // The program's own commands may go past the range (fast forward plays at speed 500); the
    // inputs that take outside values (OSC, control surfaces) hold them to it before they call.
    const float v = fRescale(static_cast<float>(controllerValue), static_cast<float>(row->controllerMin),
                             static_cast<float>(row->controllerMax), row->internalMin, row->internalMax);
    // The row's kind picks the receiver. An exact-map row ends in the default and is ignored here,
    // whereas the float version below passes it on.
    switch (row->kind) {
        case kControllerKindLayer: DispatchControllerValue(index, parameter, v); return;
        case kControllerKindMix: EngineOutputs().SetOrvIIIMixParameterValues(index, parameter, v); return;
        case kControllerKindFolder: EngineControl().SetOrvVLibraryFolderParameterValues(index, parameter, v); return;
        default: return;
    }
}

void SetOrvIIIParamFromControllerFloat(int32_t index, int32_t parameter, float internalValue) {
    const ONE_CONTROLLER_DEF* row = RowFor(parameter);
    if (!row) return;
    // Has to come before HoldToRange, whose clamp would let a NaN through into the slot.
    if (!Finite(internalValue)) {
        ReportOnce(gSaidNonFinite, "value not a finite number for parameter", index, parameter);
        return;
    }
    internalValue = HoldToRange(row, internalValue);
    switch (row->kind) {
        case kControllerKindLayer: DispatchControllerValue(index, parameter, internalValue); return;
        case kControllerKindMix: EngineOutputs().SetOrvIIIMixParameterValues(index, parameter, internalValue); return;
        case kControllerKindFolder:
            EngineControl().SetOrvVLibraryFolderParameterValues(index, parameter, internalValue);
            return;
        case kControllerKindExactMap:
            EngineControl().SetExactMapControllerFXFromParameter(index, parameter, internalValue);
            return;
        default: return;
    }
}

void SetOrvIIIParamFromCue(int32_t layer, const ONEORVANEIIICUEPARAMETER* given) {
    if (!given) return;
    const int32_t parameter = CueEntryParameter(*given);
    const ONE_CONTROLLER_DEF* row = RowFor(parameter);
    if (!row) return;
    if (!Finite(given->value) || !Finite(given->value2) || !Finite(given->seconds) || !Finite(given->option)) {
        ReportOnce(gSaidNonFinite, "cue entry with a value that is not a finite number", layer, parameter);
        return;
    }
    // Both values are ends of the fade (start and target, or the two ends of a wave).
    ONEORVANEIIICUEPARAMETER held = *given;
    // Only the copy is changed, so the caller's entry stays as given. The seconds and the option
    // are tested for being finite but are not held to a range.
    held.value = HoldToRange(row, held.value);
    held.value2 = HoldToRange(row, held.value2);
    const ONEORVANEIIICUEPARAMETER* entry = &held;
    // For a mix row the layer argument is the number of the mix.
    if (row->kind == kControllerKindMix) {
        EngineOutputs().SetOrvIIIMixParameterValuesFromCue(layer, parameter, entry->value, entry);
        return;
    }
    if (row->kind != kControllerKindLayer) return;
    ONEGLMOVIE* m = LayerFor(layer, parameter);
    if (!m) return;
    // The mask is stored at once, without queue or fade, so that an entry for 18 that follows in
    // the same cue already sees it.
    if (parameter == 17) {
        m->parameters[17].value.store(entry->value);
        return;
    }
    if (parameter == 18) {
        // Only mixes whose bit is set in the mask are touched. With mask 5 and bits 4, mix 0 is
        // switched off, mix 2 is switched on and the other 30 keep their state. The mask therefore
        // has to be set before the bits.
        const uint32_t bits = TruncToUInt32(entry->value);
        const uint32_t mask = TruncToUInt32(m->parameters[17].value.load());
        for (int mix = 0; mix < 32; ++mix) {
            if (mask & (1u << mix))
                SetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), static_cast<int16_t>(layer),
                                                  (bits >> mix) & 1u);
        }
        return;
    }
    SlotSetup s;
    s.op = kOpCue;
    s.layer = static_cast<int16_t>(layer);
    s.parameter = parameter;
    s.entry = *entry;
    Dispatch(s);
}

void SetOrvIIIParamFromDMXInput(int32_t layer, int32_t parameter, bool sixteenBit, int32_t raw) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row) return;
    // The width sets the top of the range, so a raw 300 becomes 255 on an 8-bit channel but stays
    // 300 on a 16-bit one.
    const int32_t full = sixteenBit ? 65535 : 255;
    // A channel value past its range is clamped to it.
    const int32_t clamped = raw < 0 ? 0 : raw > full ? full : raw;
    if (row->kind == kControllerKindExactMap) {
        EngineControl().SetExactMapControllerFXFromParameter(
            layer, parameter,
            HoldToRange(row, fRescale(static_cast<float>(clamped), 0.0f, static_cast<float>(full), row->internalMin, row->internalMax)));
        return;
    }
    if (row->kind != kControllerKindLayer) return;
    if (!LayerFor(layer, parameter)) return;
    SlotSetup s;
    s.op = kOpDMX;
    s.layer = static_cast<int16_t>(layer);
    s.parameter = parameter;
    s.sixteenBit = sixteenBit ? 1 : 0;
    s.raw = clamped;
    Dispatch(s);
}

void SetOrvIIParamFromRemoteInput(int32_t layer, int32_t parameter, float value) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    // Rows flagged as not from remote are skipped without a message, so the frame loop below can
    // offer every parameter.
    if (!row || row->kind != kControllerKindLayer || (row->flags & kControllerFlagNotFromRemote)) return;
    if (!Finite(value)) {
        ReportOnce(gSaidNonFinite, "remote value not a finite number", layer, parameter);
        return;
    }
    ONEGLMOVIE* m = LayerFor(layer, parameter);
    if (!m) return;
    // Stored directly on the calling thread with no fade set-up, unlike the other layer inputs;
    // the slot's value is atomic, so this needs no lock.
    m->parameters[static_cast<size_t>(parameter)].value.store(HoldToRange(row, value));
}

void GetDMXOrRemoteParameterInput() {
    int32_t machine = 0;
    const EngineControlSeam& control = EngineControl();
    // While another machine is mimicked, the local DMX steps do not run at all and the remote
    // values take their place.
    if (!control.getIsRemoteMimicing(&machine)) {
        RunFrameSteps(FramePhase::DMXInput);
        return;
    }
    // Every value is applied each frame, changed or not: the answer of the remote read says only
    // whether it changed lately (for the HUD), and a remote value that never changes (one that
    // was 0 from the start, say) must still reach this machine's layer.
    const int32_t layers = std::min<int32_t>(GetNumOrv3Layers(), kMaxLayers);
    for (int32_t layer = 0; layer < layers; ++layer) {
        // The play mode is read ahead of the other parameters because it decides whether the
        // remote frame number, 37, is taken over. If the read writes nothing it stays 0 and the
        // frame is skipped.
        float mode = 0.0f;
        control.OrvIIIGetRemoteGLParameter(machine, layer, 16, &mode);
        for (int32_t p = 0; p < kNumLayerParameters; ++p) {
            if (p == 39) continue;
            if (p == 37 && TruncToInt32(mode) < 2) continue;
            // NaN marks "nothing was written". If the remote read gives no value, the test below
            // skips the slot, where a start value of 0 would overwrite it.
            float v = std::numeric_limits<float>::quiet_NaN();
            control.OrvIIIGetRemoteGLParameter(machine, layer, p, &v);
            if (std::isfinite(v)) SetOrvIIParamFromRemoteInput(layer, p, v);
        }
    }
}

float RescaleOrvIIIParamInCueControllerToInternal(int32_t parameter, int32_t controllerValue) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row) return 0.0f;
    // The result is neither held to the range nor tested for being finite: a controller value past
    // the row's end gives an internal value past its end.
    return fRescale(static_cast<float>(controllerValue), static_cast<float>(row->controllerMin),
                    static_cast<float>(row->controllerMax), row->internalMin, row->internalMax);
}

int32_t RescaleOrvIIIParamInCueInternalToController(int32_t parameter, float internalValue) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row || !Finite(internalValue)) return 0;
    const float c = fRescale(internalValue, row->internalMin, row->internalMax, static_cast<float>(row->controllerMin),
                             static_cast<float>(row->controllerMax));
    if (!Finite(c)) return 0;
    // Converting a float that does not fit into an int is undefined, so both ends are pinned.
    // 2147483520 is the largest float below 2 to the power 31, and anything from there up gives
    // the largest int.
    if (c >= 2147483520.0f) return 2147483647;
    if (c <= -2147483648.0f) return -2147483647 - 1;
    // The fraction is dropped, so a trip there and back can lose part of a step: on a row of 0..1
    // to 0..255, 0.5 gives 127, which comes back as about 0.498.
    return static_cast<int32_t>(c);
}

bool GetOrvIIIParamForController(int32_t index, int32_t parameter, int32_t* value, const char** shortName) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row) return false;
    if (row->kind == kControllerKindLayer) {
        // For a layer row the short name is set before the layer is checked, so it can be filled
        // even when the call returns false. Mix rows leave it untouched. Both outputs may be null.
        if (shortName) *shortName = row->shortName;
        if (value) {
            ONEGLMOVIE* m = GetGLMovie(index);
            if (!m || parameter >= kNumLayerParameters) return false;
            *value = RescaleOrvIIIParamInCueInternalToController(parameter, m->parameters[static_cast<size_t>(parameter)].value.load());
        }
        return true;
    }
    if (row->kind == kControllerKindMix) {
        float v = 0.0f;
        if (!EngineOutputs().GetMixParametersForCueEdit(index, parameter, &v)) return false;
        if (value) *value = RescaleOrvIIIParamInCueInternalToController(parameter, v);
        return true;
    }
    return false;
}

bool GetOrvIIIParamForCueEdit(int32_t layer, int32_t parameter, float* value, std::string* label) {
    const ONE_CONTROLLER_DEF* row = parameter >= 0 ? GetControllerFromParameter(static_cast<uint32_t>(parameter)) : nullptr;
    if (!row) return false;
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (label) {
        const EngineLayerOptionsSeam& options = EngineLayerOptions();
        // Colour FX parameters 8, 9 and 10 take their labels from the FX now chosen in slot 11 and
        // are passed on as 0, 1 and 2. Without a layer they fall back to the row's long name.
        if ((parameter == 8 || parameter == 9 || parameter == 10) && m) {
            const int32_t fx = RescaleOrvIIIParamInCueInternalToController(11, m->parameters[11].value.load());
            char text[256] = {};
            options.GetColourFXParameterLabel(fx, parameter - 8, text, sizeof text);
            *label = text;
        } else if ((parameter == 35 || parameter == 36) && m) {
            char text[256] = {};
            // Parameters 35 and 36 are asked for as 5 and 6. The current values of both go along
            // with the FX id, and an empty answer gives "fx 1" or "fx 2".
            options.GetGeometryFXParameterLabel(TruncToInt32(m->parameters[13].value.load()), parameter == 35 ? 5 : 6,
                                                TruncToInt32(m->parameters[35].value.load()),
                                                TruncToInt32(m->parameters[36].value.load()), text, sizeof text);
            *label = text[0] ? text : (parameter == 35 ? "fx 1" : "fx 2");
        } else if (parameter != 79) {
            *label = row->longName;
        }
    }
    if (value) {
        if (row->kind == kControllerKindMix) {
            EngineOutputs().GetMixParametersForCueEdit(layer, parameter, value);
        } else if (row->kind == kControllerKindLayer && m) {
            // Three parameters do not come from their slot: 16 asks for the layer's play mode, 18
            // is put together from the output enables and 79 is the movie's frame count. If the
            // layer is missing, *value is left as it was although the function returns true.
            if (parameter == 16) {
                *value = GetPlayModeForLayer(layer);
            } else if (parameter == 18) {
                // One bit per mix, so a layer enabled on mixes 0 and 3 gives 9.
                uint32_t bits = 0;
                for (int mix = 0; mix < 32; ++mix)
                    if (GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), static_cast<int16_t>(layer))) bits |= 1u << mix;
                *value = static_cast<float>(bits);
            } else if (parameter == 79) {
                *value = static_cast<float>(m->frameCount.load());
            } else if (parameter < kNumLayerParameters) {
                *value = m->parameters[static_cast<size_t>(parameter)].value.load();
            }
        }
    }
    return true;
}

bool GetOrvIIIParameterForPlugin(int32_t layer, int32_t parameter, float* value) {
    if (parameter < 0) return false;
    ONEGLMOVIE* m = GetGLMovie(layer);
    // The return value says only that the number lies within the layer slots. With a missing layer
    // or a parameter without a row, *value keeps what the caller put there, so it should be set
    // beforehand.
    if (m && value && parameter < kNumLayerParameters && GetControllerFromParameter(static_cast<uint32_t>(parameter)))
        *value = m->parameters[static_cast<size_t>(parameter)].value.load();
    return parameter < kNumLayerParameters;
}

void GetOrvIIICurrentFadeParametersForCueEdit(int32_t layer, int32_t parameter, ONEORVANEIIICUEPARAMETER* destination) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m || !destination || parameter < 0 || parameter >= kNumLayerParameters) return;
    // The same lock that SetUpFade holds, so the copy is a whole entry. When a check above fails,
    // the destination is not written.
    std::lock_guard<std::mutex> lock(gFadeEntryLocks[static_cast<size_t>(layer)]);
    *destination = m->parameters[static_cast<size_t>(parameter)].fadeEntry;
}

bool OrvIIIGetGLParameterHasChanged(int32_t layer, int32_t parameter) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m || parameter < 0 || parameter >= kNumLayerParameters) return false;
    // Reading does not reset the counter, so asking twice gives the same answer until other code
    // changes it.
    return m->parameters[static_cast<size_t>(parameter)].changeCounter.load() != 0;
}

}  // namespace orv
