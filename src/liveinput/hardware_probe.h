// The start-up hardware probe (kernel architecture, frame-grabber cards on the PCI bus, and for
// the log only Thunderbolt devices and cameras) and the stubs of the SDI support: the SDI outputs
// panel kind, which registers and does nothing, and the table of SDI input types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/attrkeys.h"

namespace orv {

constexpr short kSDIOutputPanelCode = 5142;

void GetAppHardwareResources();
// The parsers of the probes' answers.
void checkForKernelMode(const char* text);
void checkForActiveSiliconCards(const char* text);
void checkForThunderbolt(const char* text);
void checkForCameras(const char* text);
// The kernel mode code (0 unknown, 1 "i386", 2 "x86_64"); its text into `text` (256 bytes).
int32_t GetKernelMode(char* text);
int32_t haveWeGotPhoenixCard();
const char* haveWeGotPhoenixCardString();
short MakeDecklinkSDKOutputControlWindow();
void InitDecklinkOutputDevice();
const PREFS_ATTRIBUTE_KEY_VALUE* GetDecklinkInputTypeKeysAutoInit(unsigned long flags, unsigned long* count);
// Back to the values before any probe (tests).
void ResetHardwareProbeForTest();

}  // namespace orv
