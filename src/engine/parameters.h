// Setting and reading layer parameters by controller value, internal value, cue entry, DMX value
// and remote value; conversions between the scales; recent-change reports.
//
// Threads: every setter may be called from any thread. On the render task (or before it runs)
// a set-up is applied at once; from any other thread while the render task runs it is posted to
// a lock-free queue that the render task drains at the start of its next parameter step, so the
// slot's fade state has one writer and set-ups keep their order.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cue_parameter.h"

namespace orv {

void SetOrvIIIParamFromController(int32_t index, int32_t parameter, int32_t controllerValue);
void SetOrvIIIParamFromControllerFloat(int32_t index, int32_t parameter, float internalValue);
void SetOrvIIIParamFromCue(int32_t layer, const ONEORVANEIIICUEPARAMETER* entry);
void SetOrvIIIParamFromDMXInput(int32_t layer, int32_t parameter, bool sixteenBit, int32_t raw);
void SetOrvIIParamFromRemoteInput(int32_t layer, int32_t parameter, float value);
void GetDMXOrRemoteParameterInput();

float RescaleOrvIIIParamInCueControllerToInternal(int32_t parameter, int32_t controllerValue);
int32_t RescaleOrvIIIParamInCueInternalToController(int32_t parameter, float internalValue);

bool GetOrvIIIParamForController(int32_t index, int32_t parameter, int32_t* value, const char** shortName);
bool GetOrvIIIParamForCueEdit(int32_t layer, int32_t parameter, float* value, std::string* label);
bool GetOrvIIIParameterForPlugin(int32_t layer, int32_t parameter, float* value);
void GetOrvIIICurrentFadeParametersForCueEdit(int32_t layer, int32_t parameter, ONEORVANEIIICUEPARAMETER* destination);
bool OrvIIIGetGLParameterHasChanged(int32_t layer, int32_t parameter);

// Applies every set-up posted by other threads (render task, once per frame).
void DrainParameterSetups();
// True when the calling thread may touch fade state directly.
bool IsParameterOwnerThread();
// Render task start and end: from then on other threads post their set-ups.
void SetRenderTaskOwnsParameters(bool owns);
void MarkCurrentThreadAsRenderTask(bool isRenderTask);

}  // namespace orv
