/*
 * Keeps the state of the FX designer and applies its edits to the colour FX designs. A parameter
 * is addressed by one reference number, which is split into slot and key, checked, and resolved to
 * the field inside the design. The editing functions hold DesignLock while they check and change a
 * design, and return false when the target does not exist. Edits to the chain, its switches or
 * menu values also clear the built programs, while curve edits set up the gamma textures again
 * once the lock is released. The selection state lives apart in atomics that need no lock.
 */
#include "colourfx/designer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/logs.h"

namespace orv {

namespace {

std::atomic<int32_t> currentEditShaderFX{0};
std::atomic<int32_t> sourcePreviewLayer{0};
std::atomic<bool> mappingDisplayOn{false};
std::atomic<int16_t> currentCurveEditType{0};

PROGRAMMABLE_SHADER_INFO* Design(int32_t design) {
    return design >= 0 && design < kNumProgrammableShaders ? GetProgrammableShaderInfo(design) : nullptr;
}

void Refused(const char* what, long value) {
    printToLog(kLogWrite, kLogStartup, 0, 0, "FX designer - %s %ld refused", what, value);
}

// Clears the program flags; the lock is held by the caller.
void Rebuild(PROGRAMMABLE_SHADER_INFO* d) {
    d->programBuilt.fill(0);
    SetupShaderDisplayMasterEnables(d);
}

// The slot is dropped after decoding because a definition depends on the key alone: the same key
// in two slots has the same definition.
const SUBSHADER_PARAM_DEF* DefinitionOf(int32_t ref) {
    int slot = 0;
    int32_t key = 0;
    if (!DesignerParamFromRef(ref, &slot, &key)) return nullptr;
    return GetProgrammableShaderSubParamEditParam(key);
}

}  // namespace

int32_t GetCurrentEditShaderFX() { return currentEditShaderFX.load(); }
void SetCurrentEditShaderFX(int32_t index) {
    if (index < 0 || index >= kNumProgrammableShaders) {
        Refused("design", index);
        return;
    }
    currentEditShaderFX.store(index);
}
int32_t GetCurrentEditSourceLayer() { return sourcePreviewLayer.load(); }
void SetCurrentEditSourceLayer(int32_t index) {
    // Accepts layers 0 to 31. A value outside is logged and the earlier selection remains.
    if (index < 0 || index >= 32) {
        Refused("source layer", index);
        return;
    }
    sourcePreviewLayer.store(index);
}
bool GetDesignerMappingDisplayOn() { return mappingDisplayOn.load(); }
void ToggleDesignerMappingDisplay() { mappingDisplayOn.store(!mappingDisplayOn.load()); }
int16_t GetDesignerCurveEditType() { return currentCurveEditType.load(); }
void SetDesignerCurveEditType(int16_t curve) {
    if (curve >= 0 && curve <= 3) currentCurveEditType.store(curve);
}
void ResetDesignerState() {
    currentEditShaderFX.store(0);
    sourcePreviewLayer.store(0);
    mappingDisplayOn.store(false);
    currentCurveEditType.store(0);
}

// Packs slot and key into one number: slot 2 with key 15 gives 215. Global keys pass through
// unchanged and their slot is ignored, so they must lie above the slot references, and a slot key
// must stay below 100.
int32_t DesignerParamRef(int slot, int32_t key) { return key >= kFirstGlobalShaderKey ? key : slot * 100 + key; }

// The inverse of DesignerParamRef: 215 gives slot 2 and key 15, and a global reference gives slot
// 0. Numbers that fall between the last valid key and the next hundred are rejected. Either output
// may be null, and neither is touched on failure.
bool DesignerParamFromRef(int32_t ref, int* slot, int32_t* key) {
    int s = 0;
    int32_t k = ref;
    if (ref >= kFirstGlobalShaderKey) {
        if (ref >= kFirstGlobalShaderKey + kGlobalShaderParams) return false;
    } else {
        if (ref < 0 || ref >= kSubShaderSlots * 100) return false;
        s = ref / 100;
        k = ref % 100;
        if (k > kLastSubShaderKey) return false;
    }
    if (slot) *slot = s;
    if (key) *key = k;
    return true;
}

// Takes no lock itself. The pointer leads into the live design, so the caller should hold
// DesignLock for as long as it uses it, as the setters below do.
ONE_MAPPED_SHADER_PARAM* GetDesignerParam(int32_t design, int32_t ref) {
    int slot = 0;
    int32_t key = 0;
    PROGRAMMABLE_SHADER_INFO* d = Design(design);
    if (!d || !DesignerParamFromRef(ref, &slot, &key)) return nullptr;
    return GetMappedShaderParam(d, slot, key);
}

void RebuildDesignProgram(int32_t design) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    if (PROGRAMMABLE_SHADER_INFO* d = Design(design)) Rebuild(d);
}

bool SetDesignSlotKind(int32_t design, int slot, uint32_t kind) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    PROGRAMMABLE_SHADER_INFO* d = Design(design);
    if (!d || slot < 0 || slot >= kSubShaderSlots) return false;
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &n);
    // The kind must have a row in the table, since the XML writer stores a slot by that name and
    // skips kinds without one.
    if (!GetAtributeKeyFromValue(kinds, n, static_cast<int32_t>(kind))) {
        Refused("sub-shader kind", static_cast<long>(kind));
        return false;
    }
    d->subShaders[static_cast<size_t>(slot)].kind = kind;
    Rebuild(d);
    return true;
}

bool ToggleDesignParameterSwitch(int32_t design, int32_t ref) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    if (!p) return false;
    // Flips bit 0 and leaves the other enable bits alone. The same bit decides whether a global
    // parameter is written to the XML document.
    p->enableFlags ^= 1u;
    Rebuild(Design(design));
    return true;
}

bool SetDesignParameterMapTarget(int32_t design, int32_t ref, int32_t mapId) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    if (!p) return false;
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* targets = GetOrvaneParameterMapKeys(0, &n);
    // Even 0, which the XML code treats as unmapped, is accepted only when the table has a row for
    // it.
    if (!GetAtributeKeyFromValue(targets, n, mapId)) {
        Refused("map target", mapId);
        return false;
    }
    p->mapTarget = mapId;
    return true;
}

bool SetDesignParameterMenuValue(int32_t design, int32_t ref, int32_t value) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    const SUBSHADER_PARAM_DEF* def = DefinitionOf(ref);
    // Parameters without a menu are refused here; for the others the menu's own rows define the
    // permitted values.
    if (!p || !def || !def->menuKeys) return false;
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = def->menuKeys(0, &n);
    if (!GetAtributeKeyFromValue(rows, n, value)) {
        Refused("menu value", value);
        return false;
    }
    p->controllerValue = value;
    Rebuild(Design(design));
    return true;
}

bool SetDesignParameterColour(int32_t design, int32_t ref, uint32_t colour) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    if (!p) return false;
    // The lowest byte is forced to full, whatever the caller passes: 0x33669900 is stored as
    // 0x336699FF.
    p->controllerValue = static_cast<int32_t>(colour | 0xFFu);
    return true;
}

bool SetDesignParameterControllerValue(int32_t design, int32_t ref, double value) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    if (!p) return false;
    // Fractions are cut toward zero, so 12.9 becomes 12 and -3.7 becomes -3. NaN and the
    // infinities become 0 before the limits apply, and are logged like a value out of range.
    // Limiting happens in double, ahead of the cast, which would be undefined for a value that
    // does not fit.
    double v = std::isfinite(value) ? std::trunc(value) : 0.0;
    if (!std::isfinite(value) || v < kDesignerEditMin || v > kDesignerEditMax) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "FX designer - controller value %g clamped to %d..%d", value,
                   kDesignerEditMin, kDesignerEditMax);
        v = std::clamp<double>(v, kDesignerEditMin, kDesignerEditMax);
    }
    p->controllerValue = static_cast<int32_t>(v);
    return true;
}

bool SetDesignName(int32_t design, const char* text) {
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    PROGRAMMABLE_SHADER_INFO* d = Design(design);
    if (!d) return false;
    // Clearing first and copying at most size minus one bytes keeps the name terminated. A null
    // text leaves it empty.
    d->name.fill(0);
    if (text) std::strncpy(d->name.data(), text, d->name.size() - 1);
    return true;
}

bool ToggleDesignCurveMode(int32_t design) {
    {
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        PROGRAMMABLE_SHADER_INFO* d = Design(design);
        if (!d) return false;
        d->curveFlags ^= kCurvePerChannel;
    }
    SetUpCustomShaderGammaTextures();
    return true;
}

// Keeps x strictly between the neighbouring points so the curve stays in order: with neighbours at
// 64 and 128, x is held to 65..127. The first and last points have one neighbour and use 0 or 255
// on the open side. The caller provides the locking.
void LimitDesignCurvePoint(const PROGRAMMABLE_SHADER_INFO* d, int curve, int point, int* x, int* y) {
    if (!d || curve < 0 || curve >= kDesignCurves || point < 0 || point >= kDesignCurvePoints || !x || !y) return;
    const SPLINE_POINT* p = d->curvePoints[curve];
    int lo = 0, hi = 255;
    if (point > 0) lo = static_cast<int>(p[point - 1].x) + 1;
    if (point < kDesignCurvePoints - 1) hi = static_cast<int>(p[point + 1].x) - 1;
    int nx = *x;
    if (nx < lo) nx = lo;
    if (nx > hi) nx = hi;
    *x = std::clamp(nx, 0, 255);
    *y = std::clamp(*y, 0, 255);
}

bool MoveDesignCurvePoint(int32_t design, int curve, int point, int x, int y) {
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        PROGRAMMABLE_SHADER_INFO* d = Design(design);
        if (!d || curve < 0 || curve >= kDesignCurves || point < 0 || point >= kDesignCurvePoints) return false;
        LimitDesignCurvePoint(d, curve, point, &x, &y);
        SPLINE_POINT& p = d->curvePoints[curve][point];
        // Compared after limiting, so dragging a point against its neighbour counts as no change
        // and costs no texture setup. The function then returns false, as it does for a bad index.
        if (static_cast<float>(x) != p.x) p.x = static_cast<float>(x), changed = true;
        if (static_cast<float>(y) != p.y) p.y = static_cast<float>(y), changed = true;
        // Without this flag the XML writer would leave the curves out, even though they differ
        // from the default.
        if (changed) d->curveFlags |= kCurvePointsHoldData;
    }
    if (changed) SetUpCustomShaderGammaTextures();
    return changed;
}

}  // namespace orv
