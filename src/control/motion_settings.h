// Motion-control and stage-automation input settings: switches, the multicast address an
// automation system would be heard on and 15 input axes (construct, axis of it, general
// controller, four scaling values). There is no receiver: nothing opens the address or reads
// automation data, and the settings live in memory only, starting at their defaults every run.
// They are edited on the motion page of the inputs HUD; its click actions take the choice as
// argument.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"

namespace orv {

constexpr int kKinesysAxes = 15;

struct ONE_KINESYS_AXIS {
    uint8_t enabled = 0;
    int32_t constructID = 0;
    int32_t axisID = 0;
    int32_t generalController = 0;  // 0 none, else 2000 to 2099
    float scaling[4] = {0, 0, 0, 0};
};

uint8_t GetMotionControlOnOff();
uint8_t SetMotionControlOnOff(uint8_t on);
uint8_t GetKinesysOnOff();
uint8_t SetKinesysOnOff(uint8_t on);
uint8_t GetSendKinesysTestPackets();
uint8_t SetKinesysTestPackets(uint8_t on);
const char* GetKinesysIPAddress();
void SetKinesysIPAddress(const char* address);
// Axis n (0 to 14), or null.
ONE_KINESYS_AXIS* GetKinesysInputAxis(unsigned long n);

const PREFS_ATTRIBUTE_KEY_VALUE* GetKinesysConstructIDKeysAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetKinesysAxisIDKeysAutoInit(unsigned long flags, unsigned long* count);

// The motion page's click actions (ids 131329 to 131342) with the chosen or typed value: a
// pop-up choice is the chosen row's value, an editor's the accepted number. False when the id
// is not one of the page's, the axis is out of range or a number is outside its limits.
bool HUDClickMotionHUD(unsigned long clickId, long axis, double value);

// The remote-controller port's start-up hook: there is none. Answers 0.
int32_t WiiRemoteStartupRemotePorts(unsigned char flag);

// Everything back to its start values (tests; the program starts there).
void ResetMotionSettings();

}  // namespace orv
